#!/bin/sh
# Runs the example deck with the built programs and writes, under
# BUILD/example/: the report, the exported motion files and the report
# page; prints a short summary instead of the report itself.
# Usage: tools/run-example.sh BUILD_DIR
set -eu
build=${1:-build}
deck=examples/design-spectrum.deck
out=$build/example
mkdir -p "$out"

start=$(date +%s.%N)
"$build/synthoseis" < "$deck" > "$out/report.txt" 2> "$out/stderr.txt"
end=$(date +%s.%N)
# A stop also exits 0: it is told from a normal end by its STOP line.
if grep -q '^STOP ' "$out/stderr.txt"; then
  echo "The run stopped: $(grep '^STOP ' "$out/stderr.txt")"
  echo "Report so far: $out/report.txt"
  exit 1
fi

"$build/synthoseis-kit" export "$deck" "$out/report.txt" --to "$out" --name design-spectrum > "$out/exported.txt"
"$build/synthoseis-kit" page "$deck" "$out/report.txt" -o "$out/report.html"

echo "Example run of $deck ($(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.1f", e - s }') s)"
grep -E 'PEAK GROUND ACCELERATION \(FINAL\)|EQUIVALENT DIFFERENCE \(BEST OF PHASE 2\)|SIGNIFICANT DURATION' "$out/report.txt" |
  sed 's/^ */  /; s/ *$//'
echo "Report:  $out/report.txt"
echo "Page:    $out/report.html"
echo "Motion:"
sed 's/^/  /' "$out/exported.txt"
