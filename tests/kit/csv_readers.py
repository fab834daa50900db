#!/usr/bin/env python3
"""Every CSV the companion writes, read as analysts read them: with
pandas.read_csv(path) and numpy.genfromtxt(path, delimiter=",", names=True)
and nothing else set. Each must give the columns named by the header row
(the first line), no row lost or added, and for every field the value the
file holds: exactly the double of Python's float() of its text from
NumPy and from pandas' round-trip parser; pandas' default parser, which
keeps 12 to 16 significant digits, to 1 part in 10^12.

Usage: csv_readers.py KIT SOURCE_DIR WORKDIR
Exit status 0 pass, 1 fail, 77 skipped (no pandas, and CI is not set).
"""
import csv
import math
import os
import pathlib
import shutil
import subprocess
import sys

SKIP = 77

SMALL_DECK = (
    "CSV TEST DECK\nunit\nm\nperiods\n0.05 2.0 0 0 0\nenvelope\n2 0.3 1.0 2.0\n"
    "power a0 alpha beta\n2.0 1.0 0.5 0.1\ntime step, pga\n0.01 3.0\ngravity\n9.81\nseed etc\n"
    "12345 2 2 1 30 3\ndamping\n0.05 0.1\nstates\n1 0.1\ntype\n0\npoints\n0.05 8.0\n0.5 8.0\n2.0 2.0\n"
)


def run(kit, *arguments, ok=(0, 1)):
    done = subprocess.run([kit, *arguments], capture_output=True, text=True)
    if done.returncode not in ok:
        raise SystemExit(f"FAIL: {' '.join(arguments)}: status {done.returncode}: {done.stderr}")
    return done


def make_files(kit, source, work):
    """Runs the commands that write CSVs; returns every CSV written."""
    example = source / "examples" / "design-spectrum.deck"
    run(kit, "run", str(example), "--out", str(work / "run"))
    run(kit, "spectra", str(work / "run"), "--per-decade", "20", "--damping", "0", "0.05", "1",
        "-o", str(work / "fine.csv"))
    (work / "ec8.csv").write_text(run(kit, "target", "ec8", "--type", "1", "--ground", "C", "--ag", "0.25g",
                                      "--print").stdout)
    deck = work / "suite.deck"
    deck.write_text(SMALL_DECK)
    run(kit, "suite", "run", str(deck), "--members", "2", "--out", str(work / "single"))
    for rule in (["--rule", "ec8", "--T1", "0.5"], ["--rule", "single"]):
        run(kit, "suite", "check", str(work / "single"), *rule)
    run(kit, "suite", "run", str(deck), "--members", "2", "--components", "2", "--out", str(work / "pairs"))
    for rule in (["--rule", "asce7-16", "--period-range", "0.1", "1.5"], ["--rule", "independence"]):
        run(kit, "suite", "check", str(work / "pairs"), *rule)
    run(kit, "suite", "export", str(work / "pairs"), "--to", str(work / "export"), "--formats", "csv", "spectra")
    return sorted(p for p in work.rglob("*.csv") if "/members/" not in str(p)) + \
        sorted((work / "single" / "members").rglob("*.csv"))[:2]


def number(text):
    try:
        return float(text)
    except ValueError:
        return None


def check_file(path, failures):
    import numpy as np
    import pandas as pd
    with open(path, newline="", encoding="utf-8") as handle:
        rows = list(csv.reader(handle))
    header, data = rows[0], rows[1:]
    name = str(path)
    if not data:
        failures.append(f"{name}: no rows")
        return
    if any(len(row) != len(header) for row in data):
        failures.append(f"{name}: rows of another length than the header")
        return
    numeric = [all(number(row[k]) is not None for row in data) for k in range(len(header))]

    # pandas, every default; then with its round-trip parser, the exact
    # values (its default parser keeps 12 to 16 significant digits, so a
    # 17-digit value may come back changed in its last digits:
    # pandas' rounding, not the file's).
    for options, relative in (({}, 1e-12), ({"float_precision": "round_trip"}, 0.0)):
        frame = pd.read_csv(path, **options)
        if list(frame.columns) != header:
            failures.append(f"{name}: pandas columns {list(frame.columns)[:4]}..., the header {header[:4]}...")
            return
        if frame.shape != (len(data), len(header)):
            failures.append(f"{name}: pandas reads {frame.shape}, the file holds {(len(data), len(header))}")
            return
        for k, column in enumerate(header):
            for i, row in enumerate(data):
                value = frame.iloc[i, k]
                if not numeric[k]:
                    continue
                exact = float(row[k])
                if not (abs(float(value) - exact) <= relative * abs(exact) or
                        (math.isnan(exact) and math.isnan(float(value)))):
                    failures.append(f"{name}: pandas {options} row {i + 1} {column}: {value!r}, the file {row[k]}")
                    return
    for k, column in enumerate(header):
        for i, row in enumerate(data):
            value = frame.iloc[i, k]
            if numeric[k]:
                continue
            elif row[k] == "":
                if not (isinstance(value, float) and math.isnan(value)):
                    failures.append(f"{name}: pandas row {i + 1} {column}: {value!r} for an empty field")
                    return
            elif str(value) != row[k]:
                failures.append(f"{name}: pandas row {i + 1} {column}: {value!r}, the file {row[k]!r}")
                return

    # numpy: the names from the header row, the values of every row.
    text_columns = not all(numeric)
    table = np.genfromtxt(path, delimiter=",", names=True, **({"dtype": None, "encoding": "utf-8"}
                                                               if text_columns else {}))
    table = np.atleast_1d(table)
    names = table.dtype.names
    if names is None or len(names) != len(header) or len(set(names)) != len(names):
        failures.append(f"{name}: numpy names {names} for the header {header}")
        return
    if any(n.endswith("_1") for n in names):
        failures.append(f"{name}: numpy made two names the same: {names}")
        return
    if len(table) != len(data):
        failures.append(f"{name}: numpy reads {len(table)} rows, the file holds {len(data)}")
        return
    for k, column in enumerate(names):
        if not numeric[k]:
            continue
        for i, row in enumerate(data):
            value = float(table[column][i])
            if not (value == float(row[k]) or (math.isnan(value) and math.isnan(float(row[k])))):
                failures.append(f"{name}: numpy row {i + 1} {column}: {value!r}, the file {row[k]}")
                return


def main():
    kit, source, work = sys.argv[1], pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3])
    try:
        import numpy  # noqa: F401
        import pandas  # noqa: F401
    except ImportError as missing:
        print(f"{missing}: this test needs NumPy and pandas for {sys.executable}")
        return 1 if os.environ.get("CI") == "true" else SKIP
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    files = make_files(kit, source, work)
    kinds = {p.name.split(".", 1)[-1] if p.name.count(".") > 1 else p.name for p in files}
    failures = []
    for path in files:
        check_file(path, failures)
    for failure in failures:
        print("FAIL:", failure)
    if not failures:
        print(f"{len(files)} CSV files read by pandas and numpy as written ({', '.join(sorted(kinds))})")
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
