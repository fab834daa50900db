#!/usr/bin/env bash
# Whole-process timing of the companion's commands on the largest record
# (100,001 samples, 5 damping ratios): synthoseis alone beside
# `synthoseis-kit run` (the same run in process, plus its report, exports,
# page and run.json), then explain, export of every format, spectra at 100
# periods per decade and the page, from the report and from the run folder,
# each RUNS times in turn; prints every time, the median of each command,
# the companion's extra work for the files (run less synthoseis alone) and
# the page size. The report is made once with synthoseis and kept in the
# build directory.
#
#   bench/time_kit.sh [BUILD_DIR] [RUNS]
#
# Targets: the page under 1.5 MB; every command but the fine spectra under
# 0.3 s; `run` at most 0.3 s longer than synthoseis alone. The difference
# of two medians of a 7-second run moves by some 0.2 s from one measurement
# to the next: the companion's part alone (every file made and written from
# the run in memory) is BM_RunFilesOfTheLargestRecord in the benchmark
# program (bench/run_files_bench.cpp). Other work on the machine skews the
# figures (the load average is printed first).
set -euo pipefail

source_dir="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${1:-$source_dir/build}"
runs="${2:-5}"
kit="$build_dir/synthoseis-kit"
deck="$source_dir/bench/decks/largest-record.deck"
work="$build_dir/bench-kit"
report="$work/largest-record.txt"
mkdir -p "$work"

if [ ! -s "$report" ] || ! tail -1 "$report" | grep -q '^\*\{80\}$'; then
  echo "making the report of $deck once (about half a minute)"
  "$build_dir/synthoseis" < "$deck" > "$report.tmp"
  mv "$report.tmp" "$report"
fi

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
commands=(
  "synthoseis alone|$build_dir/synthoseis < $deck > $work/alone.txt"
  "run (all files)|$kit run $deck --out $work/run"
  "explain|$kit explain $deck"
  "export (all formats)|$kit export $deck $report --to $work/export"
  "spectra 100/decade|$kit spectra $deck $report -o $work/fine.csv"
  "page|$kit page $deck $report -o $work/page.html"
  "export from run folder|$kit export $work/run --to $work/export-run"
  "page from run folder|$kit page $work/run -o $work/page-run.html"
)
declare -A times
for ((run = 1; run <= runs; run++)); do
  for entry in "${commands[@]}"; do
    name="${entry%%|*}"
    command="${entry#*|}"
    start=$(date +%s%N)
    bash -c "$command" > /dev/null || true
    end=$(date +%s%N)
    times[$name]+="$(( (end - start) / 1000000 )) "
  done
done

median() { tr ' ' '\n' | grep -v '^$' | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
printf '%-22s %10s   %s\n' command "median ms" "all runs (ms)"
for entry in "${commands[@]}"; do
  name="${entry%%|*}"
  printf '%-22s %10s   %s\n' "$name" "$(echo "${times[$name]}" | median)" "${times[$name]}"
done
echo "page size: $(stat -c %s "$work/page.html") bytes"
alone=$(echo "${times[synthoseis alone]}" | median)
with_files=$(echo "${times[run (all files)]}" | median)
echo "run less synthoseis alone: $((with_files - alone)) ms (medians)"
