#!/usr/bin/env bash
# Runs every whole-run deck case (tests/decks/*/input.deck) with each given
# thread count (SYNTHOSEIS_THREADS) and pinned to one processor (taskset
# -c 0, the thread setting left unset), each build given, and requires the
# case's expected report, standard error and exit status every time. Usage:
#   tools/check_thread_counts.sh [--threads 1,2,4,8,15] PROGRAM...
# (default PROGRAM: build/synthoseis and build/synthoseis_reference).
# Exit status 0 when every run agrees, 1 when any differs, 2 on bad usage.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
threads="1,2,4,8,15"
if [ "${1:-}" = "--threads" ]; then threads="$2"; shift 2; fi
programs=("$@")
[ ${#programs[@]} -gt 0 ] || programs=("$top/build/synthoseis" "$top/build/synthoseis_reference")
for program in "${programs[@]}"; do
  [ -x "$program" ] || { echo "$0: not an executable: $program" >&2; exit 2; }
done
command -v taskset > /dev/null || { echo "$0: taskset is needed" >&2; exit 2; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

source "$top/tools/deck_case_expected.sh"

runs=0
failures=0
IFS=, read -r -a counts <<< "$threads"
for program in "${programs[@]}"; do
  for deck in "$top"/tests/decks/*/input.deck; do
    dir=$(dirname "$deck")
    name=$(basename "$dir")
    for setting in "${counts[@]}" one-processor; do
      run="$scratch/run"
      rm -rf "$run" "$scratch/expected"
      mkdir -p "$run"
      if [ "$setting" = one-processor ]; then
        env -u SYNTHOSEIS_THREADS taskset -c 0 "$program" < "$deck" > "$run/out" 2> "$run/err"
      else
        SYNTHOSEIS_THREADS="$setting" "$program" < "$deck" > "$run/out" 2> "$run/err"
      fi
      echo $? > "$run/status"
      expected_case "$dir" "$run" "$scratch/expected"
      runs=$((runs + 1))
      differs=""
      for part in out err status; do
        cmp -s "$scratch/expected/$part" "$run/$part" || differs+=" $part"
      done
      if [ -n "$differs" ]; then
        echo "DIFFERS $(basename "$program") $name ($setting):$differs"
        failures=$((failures + 1))
      fi
    done
  done
done
echo "$runs runs of $(ls -d "$top"/tests/decks/*/ | wc -l) cases, $failures differing"
[ $failures -eq 0 ]
