#!/usr/bin/env bash
# Builds the deck reader's fuzz target with clang's libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer. Usage: fuzz/build.sh [output directory]
# (default: build-fuzz at the top of the tree).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$top/build-fuzz}"
mkdir -p "$out"
clang++ -std=c++20 -O1 -g -ffp-contract=off -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I "$top/src" \
  "$top/fuzz/deck_reader_fuzz.cpp" \
  "$top/src/driver/list_input.cpp" \
  "$top/src/driver/deck_reader.cpp" \
  "$top/src/driver/stop.cpp" \
  "$top"/src/report/*.cpp \
  -o "$out/deck_reader_fuzz"
echo "built $out/deck_reader_fuzz"
