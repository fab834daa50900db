#!/usr/bin/env python3
"""The files the companion writes, against the ones it wrote before its move
into layers.

    files_before_after.py record  KIT_PROGRAM SOURCE_DIR   (once, on the old tree; again when
                                                            the files change on purpose)
    files_before_after.py compare KIT_PROGRAM SOURCE_DIR SCRATCH

Every case below runs synthoseis-kit as a user does: `run` on every deck case
and on the example and largest decks, `export`, `page` and `spectra` from a
deck and its report, `explain` on every deck case, `target` for each code
and refusal, and a suite of single motions and one of pairs with their
checks, pages and scaling. `record` keeps each file it writes (and each
command's standard output, error and status): whole when it is small, as
its SHA-256 when it is large (the check's
JSON and records.csv are kept whole). `compare` makes them again and compares.

Before comparing, what differs from one build to another is written the
same way in both: the version, the scratch folder, the companion's path,
and a suite's fingerprint (a SHA-256 of files that name the version).
The measure keys renamed to one scheme are mapped back to their former
names (KEY_RENAMES); the files that hold them are compared as data where
the renaming also reorders them (the check's JSON, records.csv), and a
suite page's table of records is put back in its former order of columns
(the measure table gives D5-95 before D5-75).
"""
import csv
import hashlib
import io
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent
DATA = HERE / "data"
WHOLE_LIMIT = 8 * 1024

# Measure keys of run.json: (former, current).
KEY_RENAMES = [
    ("pga", "PGA"),
    ("pga_time", "PGA time"),
    ("pga_before_scaling", "PGA before scaling"),
    ("pga_before_scaling_time", "PGA before scaling time"),
    ("pgv", "PGV"),
    ("pgd", "PGD"),
    ("pfa", "PFA"),
    ("pfa_period", "PFA period"),
    ("arias", "Arias"),
    ("id_plus", "ID+"),
    ("id_minus", "ID-"),
    ("cav", "CAV"),
    ("housner", "Housner"),
    ("d5_95", "D5-95"),
    ("d5_75", "D5-75"),
]
# records.csv columns: former header -> current header, for the measures.
RECORD_COLUMN_RENAMES = {"Arias intensity": "Arias"}

SUITE_DECK = (
    "SUITE TEST DECK\nunit\nm\nperiods\n0.05 2.0 0 0 0\nenvelope\n2 0.3 1.0 2.0\n"
    "power a0 alpha beta\n2.0 1.0 0.5 0.1\ntime step, pga\n0.01 3.0\ngravity\n9.81\nseed etc\n"
    "12345 2 2 1 30 3\ndamping\n0.05 0.1\nstates\n1 0.1\ntype\n0\npoints\n0.05 8.0\n0.5 8.0\n2.0 2.0\n"
)
TABLE_CSV = ("period [s],Sa [g]\n0,0.2875\n0.05,0.3953125\n0.2,0.71875\n0.6,0.71875\n1.0,0.43125\n"
             "2.0,0.215625\n4.0,0.05390625\n")

TARGETS = [
    ("ec8-type1", "ec8 --type 1 --ground C --ag 0.25g"),
    ("ec8-agr", "ec8 --type 2 --ground D --agr 2.0 --importance 1.2 --damping 7% --length-unit cm"),
    ("ec8-vertical", "ec8 --type 2 --ground B --ag 2.0 --vertical --damping 0.05"),
    ("ec8-national", "ec8 --type 1 --ground C --ag 0.25g --soil-factor 1.2 --tb 0.1 --tc 0.5 --td 2.5 --t-max 3"),
    ("ec8-short-plateau", "ec8 --type 1 --ground A --ag 0.1g --plateau 5 --dt 0.005 --seed 7 --motions 2"),
    ("ec8-beyond", "ec8 --type 1 --ground C --ag 0.25g --t-max 6"),
    ("ec8-print", "ec8 --type 1 --ground C --ag 0.25g --print"),
    ("asce", "asce7-16 --sds 1.0 --sd1 0.6 --tl 8"),
    ("asce-mce", "asce7-16 --sds 1.0 --sd1 0.6 --tl 8 --mce --length-unit ft"),
    ("asce-10s", "asce7-16 --sds 1.0 --sd1 0.6 --tl 8 --t-max 10 --duration 30"),
    ("asce-print", "asce7-16 --sds 1.0 --sd1 0.6 --tl 8 --print"),
    ("table", "table --csv target.csv --unit g --kind sa"),
    ("table-psv", "table --csv target.csv --unit m/s --kind psv --pga 2.8m/s2"),
    ("table-print", "table --csv target.csv --unit g --print"),
    ("bad-ground", "ec8 --type 1 --ground F --ag 0.25g"),
    ("bad-tl", "asce7-16 --sds 1.0 --sd1 0.6 --tl 0.5"),
    ("bad-code", "nzs1170 --sds 1"),
    ("bad-other-code", "ec8 --type 1 --ground C --ag 0.25g --sds 1.0"),
    ("bad-unit", "ec8 --type 1 --ground C --ag 0.25gal"),
    ("bad-duration", "ec8 --type 1 --ground C --ag 0.25g --duration 11"),
    ("bad-table-range", "table --csv target.csv --unit g --t-min 0.1"),
    ("bad-missing-type", "ec8 --ground C --ag 0.25g"),
]


class Runner:
    """Runs the companion in a scratch folder and collects what it writes."""

    def __init__(self, kit, source, scratch):
        self.kit = str(pathlib.Path(kit).resolve())
        self.source = pathlib.Path(source).resolve()
        self.scratch = pathlib.Path(scratch).resolve()
        self.version = subprocess.run([self.kit, "--version"], capture_output=True, text=True,
                                      check=True).stdout.split()[-1]
        self.outputs = {}  # name -> bytes

    def normal(self, data):
        for old, new in ((self.version, "@VERSION@"), (str(self.scratch), "@SCRATCH@"), (self.kit, "@KIT@"),
                         (str(self.source), "@SOURCE@")):
            data = data.replace(old.encode(), new.encode())
        # A suite's fingerprint is a SHA-256 of its files, which name the
        # version that wrote them; so are the SHA-256 of the files a
        # provenance record, a check or a page lists, and a check's seal.
        data = re.sub(rb'(fingerprint"?:? ?"?)[0-9a-f]{64}', rb"\1@FINGERPRINT@", data)
        data = re.sub(rb'("holds": "[^"]*",\s*"sha256": ")[0-9a-f]{64}', rb"\1@SHA256@", data)
        data = re.sub(rb'("sha256":"|"seal":"|<td>)[0-9a-f]{64}', rb"\1@SHA256@", data)
        return data

    def command(self, name, arguments, cwd=None):
        done = subprocess.run([self.kit] + arguments, capture_output=True, cwd=cwd or self.scratch)
        self.outputs[name + "/stdout"] = self.normal(done.stdout)
        self.outputs[name + "/stderr"] = self.normal(done.stderr)
        self.outputs[name + "/status"] = str(done.returncode).encode() + b"\n"

    def folder(self, name, folder):
        for path in sorted(pathlib.Path(folder).rglob("*")):
            if path.is_file():
                self.outputs[name + "/" + path.relative_to(folder).as_posix()] = self.normal(path.read_bytes())

    def file(self, name, path):
        self.outputs[name] = self.normal(pathlib.Path(path).read_bytes())


def run_cases(runner):
    s, src = runner.scratch, runner.source
    decks = sorted((src / "tests" / "decks").glob("*/input.deck"))
    for deck in decks:
        case = deck.parent.name
        runner.command("explain/" + case, ["explain", str(deck)])
        out = s / "decks" / case
        runner.command("run/" + case, ["run", str(deck), "--out", str(out)])
        runner.folder("run/" + case + "/files", out)

    example = src / "examples" / "design-spectrum.deck"
    out = s / "example"
    runner.command("example/run", ["run", str(example), "--out", str(out)])
    runner.folder("example/files", out)
    report = out / "report.txt"
    runner.command("example/export-report", ["export", str(example), str(report), "--to", str(s / "from-report")])
    runner.folder("example/from-report", s / "from-report")
    runner.command("example/page-report", ["page", str(example), str(report), "-o", str(s / "from-report.html")])
    runner.file("example/from-report.html", s / "from-report.html")
    runner.command("example/spectra-folder", ["spectra", str(out), "--per-decade", "20", "--damping", "0.05", "0.1"])
    runner.command("example/spectra-report", ["spectra", str(example), str(report), "--periods", "30"])
    runner.command("example/export-some", ["export", str(out), "--to", str(s / "some"), "--formats", "at2",
                                           "opensees", "--name", "motion"])
    runner.folder("example/some", s / "some")

    largest = src / "bench" / "decks" / "largest-record.deck"
    runner.command("largest/run", ["run", str(largest), "--out", str(s / "largest")])
    runner.folder("largest/files", s / "largest")

    (s / "target.csv").write_text(TABLE_CSV)
    for name, arguments in TARGETS:
        runner.command("target/" + name, ["target"] + arguments.split())
    runner.command("target/ec8-file", ["target"] + TARGETS[0][1].split() + ["-o", "ec8.deck"])
    runner.file("target/ec8.deck", s / "ec8.deck")
    runner.command("target/ec8-run", ["run", "ec8.deck", "--out", str(s / "ec8-run"), "--formats", "json"])
    runner.folder("target/ec8-run", s / "ec8-run")
    runner.command("target/ec8-explain", ["explain", "ec8.deck"])

    (s / "suite.deck").write_text(SUITE_DECK)
    single = s / "single"
    runner.command("suite/single-run", ["suite", "run", "suite.deck", "--members", "3", "--out", str(single),
                                        "--jobs", "2"])
    runner.command("suite/single-check-ec8", ["suite", "check", str(single), "--rule", "ec8", "--T1", "0.5"])
    runner.command("suite/single-page", ["page", str(single), "-o", str(s / "single.html")])
    runner.file("suite/single.html", s / "single.html")
    runner.command("suite/single-check-single", ["suite", "check", str(single), "--rule", "single"])
    runner.command("suite/single-check-mean", ["suite", "check", str(single), "--rule", "mean", "--ratio", "1.2",
                                               "--from", "0.1", "--to", "1"])
    runner.command("suite/single-scale", ["suite", "scale", str(single), "--factor", "1.25"])
    runner.command("suite/single-check-scaled", ["suite", "check", str(single), "--rule", "ec8", "--T1", "0.5"])
    runner.command("suite/single-check-misplaced", ["suite", "check", str(single), "--rule", "ec8", "--T1", "0.5",
                                                    "--lower", "0.8"])
    runner.folder("suite/single", single)
    pairs = s / "pairs"
    runner.command("suite/pairs-run", ["suite", "run", "suite.deck", "--members", "2", "--components", "2",
                                       "--out", str(pairs), "--jobs", "2"])
    runner.command("suite/pairs-check-asce", ["suite", "check", str(pairs), "--rule", "asce7-16",
                                              "--period-range", "0.1", "1.5"])
    runner.command("suite/pairs-check-independence", ["suite", "check", str(pairs), "--rule", "independence"])
    runner.command("suite/pairs-page", ["page", str(pairs), "-o", str(s / "pairs.html")])
    runner.file("suite/pairs.html", s / "pairs.html")
    runner.command("suite/pairs-slurm", ["suite", "slurm", "suite.deck", "--members", "4", "--out",
                                         str(s / "cluster"), "--rule", "ec8", "--T1", "0.4", "--programs", "/opt/kit"])
    runner.folder("suite/pairs", pairs)
    runner.folder("suite/cluster", s / "cluster")


# --- The renamed keys, mapped back --------------------------------------------

def former_run_json(data):
    """A run.json of today with its measure keys and format version as they were."""
    text = data.decode()
    start = text.find('"measures": {')
    end = text.find("}", start)
    if start < 0:
        return data
    block = text[start:end]
    for old, new in KEY_RENAMES:
        block = block.replace('"' + new + '": ', '"' + old + '": ')
    text = text[:start] + block + text[end:]
    text = text.replace('"format_version": 2,', '"format_version": 1,', 1)
    return text.encode()


def former_check_json(data):
    value = json.loads(data)
    names = {new: old for old, new in KEY_RENAMES}
    for record in value.get("records", []):
        for key in list(record):
            if key in names:
                record[names[key]] = record.pop(key)
    return value


def former_records_csv(data):
    rows = list(csv.reader(io.StringIO(data.decode())))
    header = []
    for name in rows[0]:
        label, _, unit = name.partition(" [")
        label = {new: old for old, new in RECORD_COLUMN_RENAMES.items()}.get(label, label)
        header.append(label + (" [" + unit if unit else ""))
    return [dict(zip(header, row)) for row in rows[1:]]


def former_suite_page(data):
    """A suite page of today with its table of records in the former order
    of columns: the measures follow the measure table now, which gives
    D5-95 before D5-75."""
    text = data.decode()
    start = text.find('<table class="records">')
    if start < 0:
        return data
    end = text.find("</table>", start)
    table = text[start:end]
    rows = table.split("</tr>")
    header = re.findall(r"<th>(.*?)</th>", rows[0])
    if "D5-95 [s]" not in header:
        return data
    first, second = header.index("D5-95 [s]"), header.index("D5-75 [s]")
    fixed = []
    for row in rows:
        cells = re.findall(r"<t([hd])>(.*?)</t\1>", row)
        if len(cells) != len(header):
            fixed.append(row)
            continue
        cells[first], cells[second] = cells[second], cells[first]
        prefix = row[:re.search(r"<t[hd]>", row).start()]
        fixed.append(prefix + "".join(f"<t{tag}>{value}</t{tag}>" for tag, value in cells))
    return (text[:start] + "</tr>".join(fixed) + text[end:]).encode()


def kind(name):
    base = name.rsplit("/", 1)[-1]
    if base == "run.json":
        return "run.json"
    if name.startswith("suite/") and base.endswith(".html"):
        return "suite page"
    if name.split("/")[-2:-1] == ["check"] and base.endswith(".json"):
        return "check.json"
    if base == "records.csv":
        return "records.csv"
    return "bytes"


def digest(data):
    return hashlib.sha256(data).hexdigest()


def record(kit, source):
    scratch = pathlib.Path("/tmp") / ("synthoseis-before-" + str(os.getpid()))
    shutil.rmtree(scratch, ignore_errors=True)
    scratch.mkdir()
    try:
        runner = Runner(kit, source, scratch)
        run_cases(runner)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    shutil.rmtree(DATA, ignore_errors=True)
    lines = []
    for name, data in sorted(runner.outputs.items()):
        # Kept as compare() maps what it makes: the measure keys by their
        # former names (a record made on a tree that names them anew).
        how = kind(name)
        if how == "run.json":
            data = former_run_json(data)
        elif how == "suite page":
            data = former_suite_page(data)
        elif how == "check.json":
            data = json.dumps(former_check_json(data)).encode()
        # The check's JSON and records.csv are compared as data: kept whole.
        if len(data) <= WHOLE_LIMIT or kind(name) in ("check.json", "records.csv"):
            path = DATA / "whole" / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(data)
            lines.append("whole " + name)
        else:
            lines.append(digest(data) + " " + name)
    (DATA / "index.txt").write_text("\n".join(lines) + "\n")
    print(f"recorded {len(lines)} outputs")


def first_difference(expected, actual):
    a, b = expected.split(b"\n"), actual.split(b"\n")
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return f"line {i + 1}: before {x[:200]!r}, now {y[:200]!r}"
    return f"{len(a)} lines before, {len(b)} now"


def compare(kit, source, scratch):
    scratch = pathlib.Path(scratch)
    shutil.rmtree(scratch, ignore_errors=True)
    scratch.mkdir(parents=True)
    runner = Runner(kit, source, scratch)
    run_cases(runner)
    failures = []
    recorded = set()
    for line in (DATA / "index.txt").read_text().splitlines():
        stored, name = line.split(" ", 1)
        recorded.add(name)
        if name not in runner.outputs:
            failures.append(f"{name}: no longer written")
            continue
        now = runner.outputs[name]
        how = kind(name)
        if how == "run.json":
            now = former_run_json(now)
        if how == "suite page":
            now = former_suite_page(now)
        if stored == "whole":
            before = (DATA / "whole" / name).read_bytes()
            if how == "check.json":
                same = json.loads(before) == former_check_json(now)
            elif how == "records.csv":
                same = former_records_csv(before) == former_records_csv(now)
            else:
                same = before == now
            if not same:
                failures.append(f"{name}: {first_difference(before, now)}")
        elif digest(now) != stored:
            failures.append(f"{name}: SHA-256 {digest(now)}, before {stored}")
    for name in sorted(set(runner.outputs) - recorded):
        failures.append(f"{name}: written now, not before")
    if failures:
        print(f"{len(failures)} of {len(recorded)} outputs differ from before:")
        for failure in failures:
            print("  " + failure)
        return 1
    shutil.rmtree(scratch, ignore_errors=True)
    print(f"{len(recorded)} outputs as before")
    return 0


if __name__ == "__main__":
    if len(sys.argv) >= 4 and sys.argv[1] == "record":
        record(sys.argv[2], sys.argv[3])
    elif len(sys.argv) >= 5 and sys.argv[1] == "compare":
        sys.exit(compare(sys.argv[2], sys.argv[3], sys.argv[4]))
    else:
        sys.exit(__doc__)
