#!/usr/bin/env bash
# Members per minute of an 11-member suite of the example deck: one member
# at a time on every core (--jobs 1) against two members at a time with
# one thread each (--jobs 2), side by side in one run, alternating, so that
# both see the same load of a shared machine. Prints each round and the
# medians.
#
#   bench/suite_throughput.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
build=${1:-build}
rounds=${2:-3}
members=11
kit="$build/synthoseis-kit"
deck="$(dirname "$0")/../examples/design-spectrum.deck"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

one_suite() {  # jobs -> seconds
  local jobs=$1 start end
  rm -rf "$work/suite"
  start=$(date +%s.%N)
  "$kit" suite run "$deck" --members "$members" --out "$work/suite" --jobs "$jobs" > /dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

declare -a one two
for ((r = 1; r <= rounds; r++)); do
  a=$(one_suite 1)
  b=$(one_suite 2)
  one+=("$a")
  two+=("$b")
  printf 'round %d: --jobs 1 %.1f s (%.2f members/min), --jobs 2 %.1f s (%.2f members/min)\n' \
    "$r" "$a" "$(echo "$members * 60 / $a" | bc -l)" "$b" "$(echo "$members * 60 / $b" | bc -l)"
done

median() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }
m1=$(median "${one[@]}")
m2=$(median "${two[@]}")
printf 'median: --jobs 1 (all threads) %.1f s = %.2f members/min; --jobs 2 (one thread each) %.1f s = %.2f members/min; ratio %.2f\n' \
  "$m1" "$(echo "$members * 60 / $m1" | bc -l)" "$m2" "$(echo "$members * 60 / $m2" | bc -l)" "$(echo "$m1 / $m2" | bc -l)"
