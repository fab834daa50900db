#!/usr/bin/env bash
# Whole-process timing of the program against its reference build (the
# same program with the scalar response spectrum), side by side in one
# run: each deck is run alternately by both executables, the wall-clock
# times of every run are printed with their medians and the speed-up, and
# the two reports (standard output, standard error, exit status) are
# checked to be identical.
#
#   bench/time_decks.sh [BUILD_DIR] [RUNS] [DECK...]
#
# Defaults: build directory "build", 5 runs, examples/design-spectrum.deck.
# Other work on the machine skews the figures: run it on a quiet machine
# (the load average is printed first).
set -euo pipefail

source_dir="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${1:-$source_dir/build}"
runs="${2:-5}"
shift $(( $# > 2 ? 2 : $# ))
decks=("$@")
if [ ${#decks[@]} -eq 0 ]; then decks=("$source_dir/examples/design-spectrum.deck"); fi

fast="$build_dir/synthoseis"
reference="$build_dir/synthoseis_reference"
for program in "$fast" "$reference"; do
  if [ ! -x "$program" ]; then
    echo "missing $program: build the targets synthoseis and synthoseis_reference first" >&2
    exit 1
  fi
done

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"

# Wall-clock seconds of one run; its outputs are kept under the given name.
time_run() {
  local program="$1" deck="$2" name="$3"
  local start end status
  start=$(date +%s.%N)
  set +e
  "$program" < "$deck" > "$scratch/$name.out" 2> "$scratch/$name.err"
  status=$?
  set -e
  end=$(date +%s.%N)
  echo "$status" > "$scratch/$name.status"
  awk -v start="$start" -v end="$end" 'BEGIN { print end - start }'
}

median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

failed=0
for deck in "${decks[@]}"; do
  echo "deck: $deck"
  fast_times=()
  reference_times=()
  for ((run = 1; run <= runs; ++run)); do
    fast_times+=("$(time_run "$fast" "$deck" fast)")
    reference_times+=("$(time_run "$reference" "$deck" reference)")
    for part in out err status; do
      if ! cmp -s "$scratch/fast.$part" "$scratch/reference.$part"; then
        echo "  run $run: the two builds differ in $part" >&2
        failed=1
      fi
    done
  done
  fast_median=$(printf '%s\n' "${fast_times[@]}" | median)
  reference_median=$(printf '%s\n' "${reference_times[@]}" | median)
  printf '  fast      (s): %s  median %.3f\n' "$(printf '%.3f ' "${fast_times[@]}")" "$fast_median"
  printf '  reference (s): %s  median %.3f\n' "$(printf '%.3f ' "${reference_times[@]}")" \
    "$reference_median"
  printf '  speed-up: %.2fx; reports identical: %s\n' \
    "$(awk -v r="$reference_median" -v f="$fast_median" 'BEGIN { print r / f }')" \
    "$([ $failed -eq 0 ] && echo yes || echo NO)"
done
exit $failed
