#!/usr/bin/env python3
"""Runs one program once on one deck and prints "wall cpu" in seconds.

    time_one.py EXECUTABLE THREADS DECK OUT ERR STATUS

THREADS is the value of SYNTHOSEIS_THREADS, or "" to leave it unset. The
program is started directly (posix_spawn) and waited for with wait4, so
that the wall-clock time covers the program alone, not a shell around it,
and the CPU time (user + system) is the program's own. Its standard output,
standard error and exit status go to OUT, ERR and STATUS.
"""
import os
import sys
import time


def main():
    executable, threads, deck, out, err, status_file = sys.argv[1:7]
    env = dict(os.environ)
    if threads:
        env["SYNTHOSEIS_THREADS"] = threads
    else:
        env.pop("SYNTHOSEIS_THREADS", None)
    with open(deck, "rb") as stdin, open(out, "wb") as stdout, open(err, "wb") as stderr:
        actions = [(os.POSIX_SPAWN_DUP2, stdin.fileno(), 0),
                   (os.POSIX_SPAWN_DUP2, stdout.fileno(), 1),
                   (os.POSIX_SPAWN_DUP2, stderr.fileno(), 2)]
        start = time.perf_counter()
        pid = os.posix_spawn(executable, [executable], env, file_actions=actions)
        _, status, usage = os.wait4(pid, 0)
        wall = time.perf_counter() - start
    with open(status_file, "w") as f:
        f.write(f"{os.waitstatus_to_exitcode(status)}\n")
    print(f"{wall:.4f} {usage.ru_utime + usage.ru_stime:.4f}")


if __name__ == "__main__":
    main()
