#!/usr/bin/env python3
"""A suite of 11 pairs from records, as an engineer makes one: the shipped
pairs as recorded and copies of them matched to an ASCE/SEI 7-16 target
(one to a Eurocode 8 target), listed in a table of sets; `suite
from-records --scale`, `suite check --rule asce7-16 --scaled`, `suite
scale` by the factor the check names, the check again, and the suite's
page in headless Chromium (page_in_browser.py).

Usage: records_suite_in_browser.py KIT RECORDS_DIR WORKDIR
Exit status 0 pass, 1 fail, 77 skipped (no browser, and CI is not set).
"""
import os
import pathlib
import re
import shutil
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent


def main():
    kit = os.path.abspath(sys.argv[1])
    records, work = pathlib.Path(sys.argv[2]).resolve(), pathlib.Path(sys.argv[3]).resolve()
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    failures = []

    def step(arguments, status=0):
        done = subprocess.run([kit] + arguments, capture_output=True, text=True, cwd=work)
        if done.returncode != status:
            failures.append("%s: status %d, not %d: %s" % (" ".join(arguments[:2]), done.returncode, status,
                                                          done.stderr.strip()))
        return done

    # The target, from 0.06 s so that records at 0.02-0.025 s are taken as
    # recorded; the copies are matched to quicker decks of the same spectra.
    asce = ["target", "asce7-16", "--sds", "1.0", "--sd1", "0.6", "--tl", "8", "--t-min", "0.06"]
    step(asce + ["-o", "asce.deck"])
    step(asce + ["--periods", "20", "--states", "1", "-o", "quick.deck"])
    step(["target", "ec8", "--type", "1", "--ground", "C", "--ag", "0.25g", "--t-min", "0.06", "--periods", "20",
          "--states", "1", "-o", "ec8.deck"])
    pairs = {
        "RSN175": ["RSN175_IMPVALL.H_H-E12140.AT2", "RSN175_IMPVALL.H_H-E12230.AT2"],
        "RSN8883": ["RSN8883_14383980_13849090.AT2", "RSN8883_14383980_13849360.AT2"],
        "CAT": ["A-CAT090.AT2.smc", "A-CAT180.AT2.smc"],
        "KNG007": ["KNG007_EW_Y.txt", "KNG007_NS_X.txt"],
    }
    rows = ["set,component,file,record component,unit"]
    for name, files in pairs.items():
        rows += ["%s,H1,%s,," % (name, records / files[0]), "%s,H2,%s,," % (name, records / files[1])]
        step(["match"] + [str(records / f) for f in files] + ["--target", "quick.deck", "--out", "m-" + name,
                                                             "--formats", "at2", "--no-page"])
        copies = [next((work / ("m-" + name) / h).glob("*.AT2")) for h in ("h1", "h2")]
        rows += ["%s matched,H1,%s,," % (name, copies[0]), "%s matched,H2,%s,," % (name, copies[1])]
    bbp = records / "accel_ts.bbp"
    rows += ["BBP,H1,%s,NS,cm/s2" % bbp, "BBP,H2,%s,EW,cm/s2" % bbp]
    for component in ("NS", "EW"):
        step(["match", str(bbp), "--component", component, "--unit", "cm/s2", "--target", "quick.deck", "--out",
              "m-bbp-" + component, "--formats", "at2", "--no-page"])
    rows += ["BBP matched,H1,%s,," % next((work / "m-bbp-NS").glob("*.AT2")),
             "BBP matched,H2,%s,," % next((work / "m-bbp-EW").glob("*.AT2"))]
    step(["match", str(records / pairs["RSN175"][0]), str(records / pairs["RSN175"][1]), "--target", "ec8.deck",
          "--out", "m-ec8", "--formats", "at2", "--no-page"])
    rows += ["RSN175 matched EC8,H1,%s,," % next((work / "m-ec8" / "h1").glob("*.AT2")),
             "RSN175 matched EC8,H2,%s,," % next((work / "m-ec8" / "h2").glob("*.AT2"))]
    (work / "sets.csv").write_text("\n".join(rows) + "\n")
    if failures:
        print("\n".join("FAIL: " + f for f in failures))
        return 1

    made = step(["suite", "from-records", "--sets", "sets.csv", "--target", "asce.deck", "--out", "suite",
                 "--scale"])
    if "Suite suite: 11 sets of records, as recorded" not in made.stdout:
        failures.append("from-records: " + made.stdout[-200:])
    checked = step(["suite", "check", "suite", "--rule", "asce7-16", "--scaled", "--period-range", "0.2", "2"], status=1)
    factor = re.search(r"scale every motion by ([0-9.]+) to pass", checked.stdout)
    if not factor or "PASS     at least 11 sets" not in checked.stdout:
        failures.append("the first check names no factor: " + checked.stdout)
        print("\n".join("FAIL: " + f for f in failures))
        return 1
    step(["suite", "scale", "suite", "--factor", factor.group(1)])
    again = step(["suite", "check", "suite", "--rule", "asce7-16", "--scaled", "--period-range", "0.2", "2"])
    if "Verdict: PASS" not in again.stdout:
        failures.append("the scaled suite does not pass: " + again.stdout)
    records_csv = (work / "suite" / "check" / "records.csv").read_text()
    if records_csv.count("as recorded") != 22 or "KNG007_NS_X.txt, as recorded" not in records_csv:
        failures.append("the table of records does not name the records: " + records_csv[:300])
    # A record as recorded keeps its own peak: no warning that it misses the
    # deck's PGA_TARGET.
    if "PGA_TARGET" in records_csv:
        failures.append("a record as recorded is warned of PGA_TARGET: " + records_csv[:300])
    browser = subprocess.run([sys.executable, str(HERE / "page_in_browser.py"), kit, str(work / "suite"), "-",
                              str(work / "page")], capture_output=True, text=True)
    print(browser.stdout.strip())
    if browser.returncode == 77:
        return 77
    if browser.returncode != 0:
        failures.append("the page in the browser: " + browser.stdout + browser.stderr)
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
