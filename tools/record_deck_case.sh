#!/usr/bin/env bash
# Records what the built program does on a case's deck: report.txt (or
# report.head with --head N lines), stderr.txt and status. Read the result
# against the expected behaviour before committing it.
set -euo pipefail
usage() { echo "usage: $0 [--head LINES] tests/decks/<case>" >&2; exit 2; }
head_lines=""
if [ "${1:-}" = "--head" ]; then head_lines="$2"; shift 2; fi
[ $# -eq 1 ] || usage
dir="$1"
top=$(cd "$(dirname "$0")/.." && pwd)
program="${SYNTHOSEIS_PROGRAM:-$top/build/synthoseis}"
[ -f "$dir/input.deck" ] || { echo "no $dir/input.deck" >&2; exit 2; }
set +e
"$program" < "$dir/input.deck" > "$dir/.out" 2> "$dir/stderr.txt"
status=$?
set -e
rm -f "$dir/report.txt" "$dir/report.head" "$dir/status"
if [ -n "$head_lines" ]; then
  head -n "$head_lines" "$dir/.out" > "$dir/report.head"
  rm -f "$dir/.out"
else
  mv "$dir/.out" "$dir/report.txt"
fi
[ -s "$dir/stderr.txt" ] || rm -f "$dir/stderr.txt"
[ "$status" -eq 0 ] || echo "$status" > "$dir/status"
echo "recorded $dir (exit status $status)"
