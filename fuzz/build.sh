#!/usr/bin/env bash
# Builds the fuzz targets (deck_reader_fuzz, whole_run_fuzz, report_pairing_fuzz, record_readers_fuzz) with clang's
# libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer, through the
# project's CMake option. Usage: fuzz/build.sh [build directory]
# (default: build-fuzz at the top of the tree).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$top/build-fuzz}"
CC=clang CXX=clang++ cmake -S "$top" -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSYNTHOSEIS_BUILD_FUZZ=ON -DSYNTHOSEIS_BUILD_TESTS=OFF -DSYNTHOSEIS_BUILD_BENCH=OFF > /dev/null
cmake --build "$out" -j "${JOBS:-2}" --target deck_reader_fuzz whole_run_fuzz report_pairing_fuzz record_readers_fuzz
echo "built $out/deck_reader_fuzz, $out/whole_run_fuzz, $out/report_pairing_fuzz and $out/record_readers_fuzz"
