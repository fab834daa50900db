#!/usr/bin/env bash
# Runs every whole-run deck case (tests/decks/*/input.deck) through two
# builds of the program and requires, case by case, the same report, the
# same standard error and the same exit status from both, and both equal to
# the case's expected files. Usage:
#   tools/compare_builds.sh FIRST_PROGRAM SECOND_PROGRAM
# Exit status 0 when every case agrees, 1 when any differs, 2 on bad usage.
set -uo pipefail
[ $# -eq 2 ] || { echo "usage: $0 FIRST_PROGRAM SECOND_PROGRAM" >&2; exit 2; }
first="$1"
second="$2"
for program in "$first" "$second"; do
  [ -x "$program" ] || { echo "$0: not an executable: $program" >&2; exit 2; }
done
top=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Runs a program on a deck; leaves out, err and status in the given folder.
run_case() {
  local program="$1" deck="$2" into="$3"
  mkdir -p "$into"
  "$program" < "$deck" > "$into/out" 2> "$into/err"
  echo $? > "$into/status"
}

source "$top/tools/deck_case_expected.sh"

cases=0
failures=0
for deck in "$top"/tests/decks/*/input.deck; do
  dir=$(dirname "$deck")
  name=$(basename "$dir")
  cases=$((cases + 1))
  run_case "$first" "$deck" "$scratch/$name/first"
  run_case "$second" "$deck" "$scratch/$name/second"
  differs=""
  for part in out err status; do
    cmp -s "$scratch/$name/first/$part" "$scratch/$name/second/$part" || differs+=" $part"
  done
  if [ -n "$differs" ]; then
    echo "DIFFERS $name: the two builds disagree on:$differs"
    for part in $differs; do
      diff "$scratch/$name/first/$part" "$scratch/$name/second/$part" | head -n 8
    done
    failures=$((failures + 1))
    continue
  fi
  expected_case "$dir" "$scratch/$name/first" "$scratch/$name/expected"
  for part in out err status; do
    cmp -s "$scratch/$name/expected/$part" "$scratch/$name/first/$part" || differs+=" $part"
  done
  if [ -n "$differs" ]; then
    echo "DIFFERS $name: both builds agree but differ from the expected:$differs"
    failures=$((failures + 1))
  fi
done
echo "$cases deck cases, $failures differing ($first vs $second)"
[ "$failures" -eq 0 ]
