#!/usr/bin/env bash
# Builds the reference editing program with gfortran and regenerates the
# fixture tables in tests/report/data/.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
gfortran -O0 -o "$work/edit_fields" "$here/edit_fields.f90"
mkdir -p "$root/tests/report/data"
python3 "$here/make_fixtures.py" "$work/edit_fields" "$root/tests/report/data"
