#!/usr/bin/env bash
# Every figure of one run on many cores, in one go, for a quiet machine:
#   1. the micro-benchmarks: the hand-over of a job to a sleeping and to a
#      watching worker, a Phase 2 sweep at 1 to 8 threads, and one
#      spectrum shared between 1 to 15 threads (bench/threads_bench.cpp,
#      bench/spect_bench.cpp);
#   2. whole runs of the example deck, bench/decks/long-record.deck,
#      bench/decks/largest-record.deck and bench/decks/periods-300.deck,
#      the program's own choice of threads against one thread in
#      interleaved pairs: on the machine as it is, on four processors, on
#      two (taskset -c 0,1) and beside one CPU-bound process per processor
#      (bench/time_threads.py);
#   3. how the cost of a run grows with its deck (bench/cost_scaling.py).
# The load average is printed before each part. Usage:
#   bench/threads_figures.sh [--build DIR] [--runs N]
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$source_dir/build"
runs=5
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build_dir="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown argument $1 (see --help)" >&2; exit 2 ;;
  esac
done
for program in "$build_dir/synthoseis" "$build_dir/bench/synthoseis_bench"; do
  [ -x "$program" ] || { echo "missing $program: build with make build (Google Benchmark installed)" >&2; exit 2; }
done

echo "== micro-benchmarks ($(uptime))"
"$build_dir/bench/synthoseis_bench" --benchmark_filter='BM_HandOver|BM_Phase2Sweep|BM_SpectShared' \
  --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
echo "== whole runs"
python3 "$source_dir/bench/time_threads.py" --build "$build_dir" --runs "$runs"
echo "== cost against the deck"
python3 "$source_dir/bench/cost_scaling.py" --build "$build_dir" --runs 3
