#!/usr/bin/env python3
"""What Python adds to a run: a deck (the example deck by default) through
synthoseis.run against the same run of the companion's library timed in
C++ alone (kit::run_in_process in a loop, no Python object made, the same
library in the same process), one run of each in turn, the order swapped
every time, so that both see the machine alike. Prints both medians, their
ratio and the overhead; the target is an overhead under 5 %.

Usage: /usr/bin/python3 bench/python_overhead.py [BUILD_DIR] [--runs N] [--deck DECK]
BUILD_DIR holds python/synthoseis*.so (default: build). SYNTHOSEIS_THREADS
applies to both sides alike; SYNTHOSEIS_THREADS=1 gives steadier figures
on a busy machine.
"""
import argparse
import pathlib
import statistics
import sys
import time

SOURCE = pathlib.Path(__file__).resolve().parents[1]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", nargs="?", default=str(SOURCE / "build"))
    parser.add_argument("--runs", type=int, default=15, help="runs of each side (default 15)")
    parser.add_argument("--deck", default=str(SOURCE / "examples" / "design-spectrum.deck"))
    options = parser.parse_args()
    sys.path.insert(0, str(pathlib.Path(options.build, "python")))
    import synthoseis

    deck = pathlib.Path(options.deck).read_text()
    # One of each first, unmeasured: the spectrum's helper threads start and
    # the pages of both paths are touched.
    synthoseis.run(deck)
    synthoseis._time_companion_runs(deck, 1)

    python_seconds, companion_seconds = [], []
    for i in range(options.runs):
        for side in ((0, 1) if i % 2 == 0 else (1, 0)):
            if side == 0:
                start = time.perf_counter()
                run = synthoseis.run(deck)
                python_seconds.append(time.perf_counter() - start)
                assert run.has_motion or run.stopped
            else:
                companion_seconds.extend(synthoseis._time_companion_runs(deck, 1))

    python_median = statistics.median(python_seconds)
    companion_median = statistics.median(companion_seconds)
    ratio = python_median / companion_median
    print(f"deck: {options.deck} ({options.runs} runs of each, interleaved)")
    print(f"companion's in-process run (C++):  median {companion_median * 1000:9.2f} ms "
          f"(min {min(companion_seconds) * 1000:.2f}, max {max(companion_seconds) * 1000:.2f})")
    print(f"synthoseis.run (Python):           median {python_median * 1000:9.2f} ms "
          f"(min {min(python_seconds) * 1000:.2f}, max {max(python_seconds) * 1000:.2f})")
    print(f"ratio Python / C++: {ratio:.4f}  overhead {100 * (ratio - 1):+.2f} % "
          f"({'within' if ratio < 1.05 else 'ABOVE'} the 5 % target)")


if __name__ == "__main__":
    main()
