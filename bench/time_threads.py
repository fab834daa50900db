#!/usr/bin/env python3
"""One run on many cores: whole-process timings of the program with its own
choice of threads against one thread, in interleaved pairs.

    bench/time_threads.py [--build DIR] [--runs N] [--conditions C,...]
                          [--threads T,...] [DECK ...]

For every deck and condition the configurations take turns run by run: one
thread (SYNTHOSEIS_THREADS=1), the default (the variable unset) and each
count of --threads, so that a change in the machine's load falls on all of
them alike. Printed per configuration: the median wall-clock and CPU time
(user + system) and the median over the rounds of its ratio to the
one-thread run of the same round (speed-up = one thread's wall time over
its own; CPU ratio = its CPU time over one thread's). Every run's report,
standard error and exit status must be the one-thread run's.

Conditions:
  machine  the machine as it is
  free4    the processors 0-3 alone (taskset), standing for four free cores
  cores2   the processors 0 and 1 alone (taskset -c 0,1)
  cores1   processor 0 alone (taskset -c 0)
  hogs     one CPU-bound process per processor running beside the program

The machine's load average is printed with `uptime` before each condition:
other work on the machine skews the figures, so run this on a quiet one.
Default decks: the example, bench/decks/long-record.deck,
bench/decks/largest-record.deck and bench/decks/periods-300.deck.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_DECKS = [
    os.path.join(SOURCE, "examples", "design-spectrum.deck"),
    os.path.join(SOURCE, "bench", "decks", "long-record.deck"),
    os.path.join(SOURCE, "bench", "decks", "largest-record.deck"),
    os.path.join(SOURCE, "bench", "decks", "periods-300.deck"),
]
PROCESSORS = {"free4": "0-3", "cores2": "0,1", "cores1": "0"}


def run_once(program, threads, deck, processors, scratch, name):
    """Runs the program once; returns (wall, cpu) and keeps its outputs."""
    env = dict(os.environ)
    if threads:
        env["SYNTHOSEIS_THREADS"] = threads
    else:
        env.pop("SYNTHOSEIS_THREADS", None)
    argv = [program]
    if processors:
        argv = ["/usr/bin/taskset", "-c", processors, program]
    paths = {part: os.path.join(scratch, f"{name}.{part}") for part in ("out", "err")}
    with open(deck, "rb") as stdin, open(paths["out"], "wb") as stdout, \
            open(paths["err"], "wb") as stderr:
        actions = [(os.POSIX_SPAWN_DUP2, stdin.fileno(), 0),
                   (os.POSIX_SPAWN_DUP2, stdout.fileno(), 1),
                   (os.POSIX_SPAWN_DUP2, stderr.fileno(), 2)]
        start = time.perf_counter()
        pid = os.posix_spawn(argv[0], argv, env, file_actions=actions)
        _, status, usage = os.wait4(pid, 0)
        wall = time.perf_counter() - start
    with open(os.path.join(scratch, f"{name}.status"), "w") as f:
        f.write(f"{os.waitstatus_to_exitcode(status)}\n")
    return wall, usage.ru_utime + usage.ru_stime


def same_outcome(scratch, a, b):
    for part in ("out", "err", "status"):
        with open(os.path.join(scratch, f"{a}.{part}"), "rb") as x, \
                open(os.path.join(scratch, f"{b}.{part}"), "rb") as y:
            if x.read() != y.read():
                return False
    return True


def start_hogs():
    count = len(os.sched_getaffinity(0))
    return [subprocess.Popen(["yes"], stdout=subprocess.DEVNULL) for _ in range(count)]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(SOURCE, "build"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--conditions", default="machine,free4,cores2,hogs")
    parser.add_argument("--threads", default="", help="fixed thread counts to time as well")
    parser.add_argument("decks", nargs="*")
    args = parser.parse_args()
    program = os.path.join(args.build, "synthoseis")
    decks = args.decks or DEFAULT_DECKS
    configurations = [("1 thread", "1"), ("default", "")]
    configurations += [(f"{t} threads", t) for t in args.threads.split(",") if t]

    failed = False
    with tempfile.TemporaryDirectory() as scratch:
        for deck in decks:
            for condition in args.conditions.split(","):
                processors = PROCESSORS.get(condition)
                hogs = start_hogs() if condition == "hogs" else []
                try:
                    if hogs:
                        time.sleep(0.5)
                    uptime = subprocess.run(["uptime"], capture_output=True, text=True).stdout
                    print(f"{os.path.basename(deck)}, {condition}: {uptime.strip()}", flush=True)
                    walls = {name: [] for name, _ in configurations}
                    cpus = {name: [] for name, _ in configurations}
                    for _ in range(args.runs):
                        for index, (name, threads) in enumerate(configurations):
                            wall, cpu = run_once(program, threads, deck, processors, scratch,
                                                 f"c{index}")
                            walls[name].append(wall)
                            cpus[name].append(cpu)
                            if index > 0 and not same_outcome(scratch, "c0", f"c{index}"):
                                print(f"  {name}: outcome differs from one thread's", flush=True)
                                failed = True
                    base_wall, base_cpu = walls["1 thread"], cpus["1 thread"]
                    for name, _ in configurations:
                        speedup = statistics.median(b / w for b, w in zip(base_wall, walls[name]))
                        cpu_ratio = statistics.median(c / b for b, c in zip(base_cpu, cpus[name]))
                        print(f"  {name:10s} wall {statistics.median(walls[name]):8.3f} s  "
                              f"cpu {statistics.median(cpus[name]):8.3f} s  "
                              f"speed-up {speedup:5.2f}  cpu ratio {cpu_ratio:5.2f}", flush=True)
                finally:
                    for hog in hogs:
                        hog.kill()
                        hog.wait()
    print("outcomes identical: " + ("NO" if failed else "yes"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
