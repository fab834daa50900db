#!/usr/bin/env python3
"""Records what gfortran's list-directed READ makes of doubtful value lines.

Reads cases.txt, builds a small Fortran program (probe.f90) with one READ
statement per item signature, runs it once per case with the case's input on
standard input, and writes the fixture file read by the deck reader's tests.

A case may carry an `expect` line: the deck reader's rules differ from
gfortran 12 there (semicolons, a real written as a bare point, a lone carriage
return, the last line of the deck without its line feed, a comma after blank
lines at the start of a read, a repeat count that is not a plain unsigned
integer); the fixture then keeps both results and the
reason. Without it the expected result is gfortran's.

Usage: generate.py [cases.txt] [output]   (needs gfortran on PATH)
"""
import os
import pathlib
import struct
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
DEFAULT_OUTPUT = HERE.parent.parent / "tests" / "driver" / "data" / "list_input_cases.txt"

REAL_SENTINEL = "-7.77d77"
INT_SENTINEL = "-777777"


def unescape(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            n = text[i + 1]
            if n == "n":
                out.append("\n"); i += 2; continue
            if n == "r":
                out.append("\r"); i += 2; continue
            if n == "t":
                out.append("\t"); i += 2; continue
            if n == "\\":
                out.append("\\"); i += 2; continue
            if n == "s":          # a blank, where a trailing blank must show
                out.append(" "); i += 2; continue
        out.append(c)
        i += 1
    return "".join(out)


def escape(text):
    out = []
    for c in text:
        if c == "\\":
            out.append("\\\\")
        elif c == "\n":
            out.append("\\n")
        elif c == "\r":
            out.append("\\r")
        elif c == "\t":
            out.append("\\t")
        elif c == " ":
            out.append("\\s")
        else:
            out.append(c)
    return "".join(out)


def read_cases(path):
    cases, current = [], None
    for raw in path.read_text().splitlines():
        if not raw.strip() or raw.lstrip().startswith("#"):
            continue
        key, _, value = raw.partition(":")
        key, value = key.strip(), value.strip()
        if key == "case":
            current = {"name": value}
            cases.append(current)
        elif key in ("types", "input", "expect", "why"):
            current[key] = value
        else:
            raise SystemExit(f"unknown key {key!r} in {raw!r}")
    for case in cases:
        case.setdefault("types", "")
        if case["types"] == "-":
            case["types"] = ""
        if "input" not in case:
            raise SystemExit(f"case {case['name']} has no input")
        if ("expect" in case) != ("why" in case):
            raise SystemExit(f"case {case['name']}: expect and why go together")
    return cases


def fortran_program(signatures):
    lines = [
        "program probe",
        "  implicit none",
        "  real(8) :: r(40)",
        "  integer :: k(40), ios, i",
        "  character(len=400) :: msg, line",
        "  character(len=64) :: sig",
        "  call get_command_argument(1, sig)",
        f"  r = {REAL_SENTINEL}; k = {INT_SENTINEL}; msg = ''; ios = 0",
        "  select case (trim(sig))",
    ]
    for sig in sorted(signatures):
        items = ", ".join(("k" if t == "I" else "r") + f"({i + 1})" for i, t in enumerate(sig))
        label = sig if sig else "-"
        lines.append(f"  case ('{label}')")
        lines.append(f"    read (*, *, iostat=ios, iomsg=msg) {items}")
    lines += [
        "  case default",
        "    stop 3",
        "  end select",
        "  if (ios /= 0) then",
        "    write (*, '(A,A)') 'error ', trim(msg)",
        "    stop",
        "  end if",
        "  write (*, '(A)', advance='no') 'ok'",
        "  do i = 1, len_trim(sig)",
        "    if (sig(i:i) == 'I') then",
        f"      if (k(i) == {INT_SENTINEL}) then",
        "        write (*, '(A)', advance='no') ' -'",
        "      else",
        "        write (*, '(1X,I0)', advance='no') k(i)",
        "      end if",
        "    else if (sig(i:i) == 'R') then",
        f"      if (r(i) == {REAL_SENTINEL}) then",
        "        write (*, '(A)', advance='no') ' -'",
        "      else",
        "        write (*, '(1X,A,Z16.16)', advance='no') '0x', transfer(r(i), 0_8)",
        "      end if",
        "    end if",
        "  end do",
        "  read (*, '(A)', iostat=ios) line",
        "  if (ios /= 0) then",
        "    write (*, '(A)') ' next EOF'",
        "  else",
        "    write (*, '(A,A,A)') ' next [', trim(line), ']'",
        "  end if",
        "end program probe",
    ]
    return "\n".join(lines) + "\n"


def normalise_probe_output(text, types):
    """gfortran's output line -> the fixture's result text."""
    text = text.rstrip("\n")
    if text.startswith("error "):
        return text
    body, marker, rest = text.partition(" next ")
    if not marker:
        raise SystemExit(f"unexpected probe output {text!r}")
    if rest == "EOF":
        nxt = "EOF"
    else:
        nxt = "[" + escape(rest[1:-1]) + "]"
    fields = body.split()
    if len(fields) != len(types) + 1:
        raise SystemExit(f"unexpected probe output {text!r}")
    return " ".join(fields + ["next", nxt])


def canonical_expect(text, types):
    """A hand-written expected result, with reals in decimal, -> fixture text."""
    if text.startswith("error "):
        return text
    fields = text.split()
    if fields[0] != "ok" or "next" not in fields:
        raise SystemExit(f"bad expect {text!r}")
    at = fields.index("next")
    values, nxt = fields[1:at], " ".join(fields[at + 1:])
    if len(values) != len(types):
        raise SystemExit(f"expect {text!r} has {len(values)} values for {types}")
    out = ["ok"]
    for kind, value in zip(types, values):
        if value == "-" or kind == "I":
            out.append(value)
        elif value.startswith("0x"):
            out.append(value.upper().replace("0X", "0x"))
        else:
            bits = struct.unpack("<Q", struct.pack("<d", float(value)))[0]
            out.append(f"0x{bits:016X}")
    return " ".join(out + ["next", nxt])


def main():
    cases_path = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else HERE / "cases.txt"
    output = pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else DEFAULT_OUTPUT
    cases = read_cases(cases_path)
    version = subprocess.run(["gfortran", "--version"], capture_output=True, text=True,
                             check=True).stdout.splitlines()[0]
    with tempfile.TemporaryDirectory() as work:
        source = pathlib.Path(work) / "probe.f90"
        program = pathlib.Path(work) / "probe"
        source.write_text(fortran_program({c["types"] for c in cases}))
        subprocess.run(["gfortran", "-O0", "-o", str(program), str(source)], check=True)
        out = [
            "# What gfortran's list-directed READ makes of doubtful value lines, and",
            "# what the deck reader must make of them.",
            f"# Generated by tools/list_input_fixtures/generate.py with {version}.",
            "# Do not edit: change tools/list_input_fixtures/cases.txt and regenerate.",
            "#",
            "# Per case: types (I integer, R real, one letter per item; '-' for a read",
            "# of no item), input (escapes \\n \\r \\t \\\\ and \\s for a blank), the",
            "# gfortran result and the expected one: 'ok', one field per item ('-'",
            "# unchanged, an integer, or the bits of a real), then 'next' and the",
            "# following line read whole ([text] or EOF); or 'error' and the message.",
            "",
        ]
        differing = 0
        for case in cases:
            label = case["types"] if case["types"] else "-"
            run = subprocess.run([str(program), label], input=unescape(case["input"]).encode("latin-1"),
                                 capture_output=True, check=True)
            got = normalise_probe_output(run.stdout.decode("latin-1"), case["types"])
            expect = canonical_expect(case["expect"], case["types"]) if "expect" in case else got
            if "expect" in case and expect == got:
                raise SystemExit(f"case {case['name']}: expect equals gfortran's result; drop it")
            out.append(f"case {case['name']}")
            out.append(f"types {label}")
            out.append(f"input {case['input']}")
            out.append(f"gfortran {got}")
            out.append(f"expect {expect}")
            if "why" in case:
                differing += 1
                out.append(f"why {case['why']}")
            out.append("")
        output.parent.mkdir(parents=True, exist_ok=True)
        output.write_text("\n".join(out))
    print(f"{len(cases)} cases ({differing} differing from gfortran) -> {output}")


if __name__ == "__main__":
    main()
