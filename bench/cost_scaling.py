#!/usr/bin/env python3
"""How a run's cost grows with its deck: the example deck on one thread,
and variants of it with twice (and four times) the samples, the spectrum
periods, the motions, the iterations and the optimization states.

    bench/cost_scaling.py [--build DIR] [--runs N]

Each variant changes one value of the example deck; the runs take turns
round by round, one thread each (SYNTHOSEIS_THREADS=1), so that the
figures are the program's work alone. Printed per variant: the median
wall-clock time, its ratio to the example's, the exponent that ratio
gives for the factor changed (log ratio / log factor), and the number of
Phase 2 sweeps the report shows (the sweeps a deck needs change with it,
and Phase 2's cost with them). The machine's load average comes first.
"""
import argparse
import math
import os
import statistics
import subprocess
import sys
import tempfile
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EXAMPLE = os.path.join(SOURCE, "examples", "design-spectrum.deck")

# Deck line (0-based) and the values on it, as the example writes them.
DURATION_LINE = 6      # envelope type, rise, plateau, duration
COUNTS_LINE = 14       # seed, damping ratios, iterations, motions, periods, target points
STATES_LINE = 18       # optimization states, improvement threshold


def variant(lines, line, field, factor, as_int):
    out = list(lines)
    values = out[line].split()
    value = float(values[field]) * factor
    values[field] = str(int(round(value))) if as_int else repr(value)
    out[line] = " ".join(values)
    return out


def variants(lines):
    # The record's duration: rise and plateau grow with it, so that the
    # motion keeps its shape; samples = duration / step + 1.
    def longer(factor):
        out = list(lines)
        values = out[DURATION_LINE].split()
        for field in (1, 2, 3):
            values[field] = repr(float(values[field]) * factor)
        out[DURATION_LINE] = " ".join(values)
        return out
    return [
        ("example", 1.0, lines),
        ("samples x2", 2.0, longer(2.0)),
        ("samples x4", 4.0, longer(4.0)),
        ("periods x2", 2.0, variant(lines, COUNTS_LINE, 4, 2.0, True)),
        ("periods x4", 4.0, variant(lines, COUNTS_LINE, 4, 4.0, True)),
        ("motions x2", 2.0, variant(lines, COUNTS_LINE, 3, 2.0, True)),
        ("iterations x2", 2.0, variant(lines, COUNTS_LINE, 2, 2.0, True)),
        ("states 3 to 5", 5.0 / 3.0, variant(lines, STATES_LINE, 0, 5.0 / 3.0, True)),
    ]


def run(program, deck_path):
    env = dict(os.environ, SYNTHOSEIS_THREADS="1")
    start = time.perf_counter()
    result = subprocess.run([program], stdin=open(deck_path, "rb"), capture_output=True, env=env)
    wall = time.perf_counter() - start
    if result.returncode != 0 or result.stderr:
        raise SystemExit(f"{deck_path}: status {result.returncode}: {result.stderr.decode()}")
    return wall, result.stdout.decode().count("RESULTS FOR SWEEP OF STATE")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(SOURCE, "build"))
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    program = os.path.join(args.build, "synthoseis")
    with open(EXAMPLE) as f:
        lines = f.read().splitlines()
    print(subprocess.run(["uptime"], capture_output=True, text=True).stdout.strip(), flush=True)
    with tempfile.TemporaryDirectory() as scratch:
        decks = []
        for name, factor, deck_lines in variants(lines):
            path = os.path.join(scratch, name.replace(" ", "_") + ".deck")
            with open(path, "w") as f:
                f.write("\n".join(deck_lines) + "\n")
            decks.append((name, factor, path))
        walls = {name: [] for name, _, _ in decks}
        sweeps = {}
        for _ in range(args.runs):
            for name, _, path in decks:
                wall, count = run(program, path)
                walls[name].append(wall)
                sweeps[name] = count
        base = statistics.median(walls["example"])
        for name, factor, _ in decks:
            median = statistics.median(walls[name])
            ratio = median / base
            exponent = math.log(ratio) / math.log(factor) if factor != 1.0 else 1.0
            print(f"  {name:14s} {median:8.3f} s  x{ratio:5.2f}  exponent {exponent:4.2f}  "
                  f"sweeps {sweeps[name]}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
