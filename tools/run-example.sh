#!/bin/sh
# Runs the example deck with `synthoseis-kit run` and writes, under
# BUILD/example/: the report (byte for byte the one synthoseis writes), the
# exported motion files, the report page and run.json; prints a short
# summary instead of the report itself.
# Usage: tools/run-example.sh BUILD_DIR
set -eu
build=${1:-build}
deck=examples/design-spectrum.deck
out=$build/example
mkdir -p "$out"

start=$(date +%s.%N)
"$build/synthoseis-kit" run "$deck" --out "$out" > "$out/written.txt" 2> "$out/stderr.txt"
end=$(date +%s.%N)
# A stop also exits 0: it is told from a normal end by its STOP line.
if grep -q '^STOP ' "$out/stderr.txt"; then
  echo "The run stopped: $(grep '^STOP ' "$out/stderr.txt")"
  echo "Report so far: $out/report.txt"
  exit 1
fi

echo "Example run of $deck ($(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.1f", e - s }') s)"
grep -E 'PEAK GROUND ACCELERATION \(FINAL\)|EQUIVALENT DIFFERENCE \(BEST OF PHASE 2\)|SIGNIFICANT DURATION' "$out/report.txt" |
  sed 's/^ */  /; s/ *$//'
echo "Report:  $out/report.txt"
echo "Page:    $out/design-spectrum.html"
echo "Run:     $out/run.json (the whole run at full precision)"
echo "Motion:"
grep -v -E 'report.txt|run.json|\.html$' "$out/written.txt" | sed 's/^/  /'
