#!/usr/bin/env bash
# Whole-process timings side by side in one run: the program with one and
# with two threads (SYNTHOSEIS_THREADS), the program as it was at an
# earlier commit, and the reference build (the scalar response spectrum).
# Every deck is run on the machine as it is ("idle") and again with one
# CPU-bound process running beside it ("busy"); within a condition the
# programs take turns run by run, so that a change in the machine's load
# falls on all of them alike. Printed: the median wall-clock time and the
# median CPU time (user + system) of each program, and the ratios that
# matter: two threads against one, the program against the reference build
# and against the earlier program. The reports of all programs (standard
# output, standard error, exit status) are checked to be identical.
#
#   bench/time_runs.sh [--build DIR] [--before PROGRAM | --before-commit COMMIT]
#                      [--runs N] [--reference-runs N] [DECK...]
#
# --build           build directory with synthoseis and synthoseis_reference
#                   (default: build)
# --before          the earlier program to compare with, already built
# --before-commit   build the earlier program from this commit in a
#                   temporary directory outside the source tree (default:
#                   008515d, the program before the worker and PGA changes)
# --runs            runs of each program per deck and condition (default 5)
# --reference-runs  runs of the reference build, which is slow (default 1)
# DECK...           default: the example deck, bench/decks/long-record.deck,
#                   bench/decks/pga-dominated.deck, bench/decks/stop-at-once.deck
#
# Other work on the machine skews the figures: the load average is printed
# with every condition; take medians over several runs.
set -euo pipefail

source_dir="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$source_dir/build"
before=""
before_commit="008515d"
runs=5
reference_runs=1
decks=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build_dir="$2"; shift 2 ;;
    --before) before="$2"; shift 2 ;;
    --before-commit) before_commit="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --reference-runs) reference_runs="$2"; shift 2 ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -*) echo "unknown option $1 (see --help)" >&2; exit 2 ;;
    *) decks+=("$1"); shift ;;
  esac
done
if [ ${#decks[@]} -eq 0 ]; then
  decks=("$source_dir/examples/design-spectrum.deck" "$source_dir/bench/decks/long-record.deck"
         "$source_dir/bench/decks/pga-dominated.deck" "$source_dir/bench/decks/stop-at-once.deck")
fi

program="$build_dir/synthoseis"
reference="$build_dir/synthoseis_reference"
for p in "$program" "$reference"; do
  if [ ! -x "$p" ]; then
    echo "missing $p: build the targets synthoseis and synthoseis_reference first" >&2
    exit 2
  fi
done

scratch="$(mktemp -d)"
hog=""
cleanup() {
  if [ -n "$hog" ]; then kill "$hog" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

if [ -z "$before" ]; then
  echo "building the program of commit $before_commit in $scratch/before ..."
  mkdir -p "$scratch/before/src"
  git -C "$source_dir" archive "$before_commit" | tar -x -C "$scratch/before/src"
  cmake -S "$scratch/before/src" -B "$scratch/before/build" -DCMAKE_BUILD_TYPE=Release \
    -DSYNTHOSEIS_BUILD_TESTS=OFF -DSYNTHOSEIS_BUILD_BENCH=OFF > "$scratch/before/log" 2>&1
  cmake --build "$scratch/before/build" -j2 --target synthoseis >> "$scratch/before/log" 2>&1
  before="$scratch/before/build/synthoseis"
fi

# The programs compared: name, executable, SYNTHOSEIS_THREADS ("" leaves
# it unset: the earlier program and the reference build do not read it).
names=(threads1 threads2 before reference)
executables=("$program" "$program" "$before" "$reference")
settings=(1 2 "" "")

# One run: its outputs kept under the given name, "wall cpu" printed. The
# program is started and timed by time_one.py, without a shell around it,
# so that even a run of a few milliseconds is timed alone.
time_run() {
  local executable="$1" setting="$2" deck="$3" name="$4"
  python3 "$source_dir/bench/time_one.py" "$executable" "$setting" "$deck" \
    "$scratch/$name.out" "$scratch/$name.err" "$scratch/$name.status"
}

median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }

failed=0
for deck in "${decks[@]}"; do
  for condition in idle busy; do
    if [ "$condition" = busy ]; then
      yes > /dev/null &
      hog=$!
      sleep 0.2
    fi
    echo "deck $(basename "$deck"), $condition (load average $(cut -d' ' -f1-3 /proc/loadavg))"
    for name in "${names[@]}"; do : > "$scratch/$name.wall"; : > "$scratch/$name.cpu"; done
    for ((run = 1; run <= runs; ++run)); do
      for i in "${!names[@]}"; do
        name="${names[$i]}"
        if [ "$name" = reference ] && [ "$run" -gt "$reference_runs" ]; then continue; fi
        read -r wall cpu < <(time_run "${executables[$i]}" "${settings[$i]}" "$deck" "$name")
        echo "$wall" >> "$scratch/$name.wall"
        echo "$cpu" >> "$scratch/$name.cpu"
        for part in out err status; do
          if ! cmp -s "$scratch/threads1.$part" "$scratch/$name.$part"; then
            echo "  run $run: $name differs from threads1 in $part" >&2
            failed=1
          fi
        done
      done
    done
    declare -A wall_median cpu_median
    for name in "${names[@]}"; do
      wall_median[$name]=$(median < "$scratch/$name.wall")
      cpu_median[$name]=$(median < "$scratch/$name.cpu")
      printf '  %-10s wall %8.4f s  cpu %8.4f s  (runs: %s)\n' "$name" "${wall_median[$name]}" \
        "${cpu_median[$name]}" "$(tr '\n' ' ' < "$scratch/$name.wall")"
    done
    printf '  threads2/threads1: wall %s, cpu %s\n' \
      "$(ratio "${wall_median[threads2]}" "${wall_median[threads1]}")" \
      "$(ratio "${cpu_median[threads2]}" "${cpu_median[threads1]}")"
    printf '  threads2/reference wall %s; before/threads2 wall %s, before/threads1 wall %s\n' \
      "$(ratio "${wall_median[threads2]}" "${wall_median[reference]}")" \
      "$(ratio "${wall_median[before]}" "${wall_median[threads2]}")" \
      "$(ratio "${wall_median[before]}" "${wall_median[threads1]}")"
    if [ -n "$hog" ]; then kill "$hog"; wait "$hog" 2>/dev/null || true; hog=""; fi
  done
done
echo "reports identical: $([ $failed -eq 0 ] && echo yes || echo NO)"
exit $failed
