# Sourced by the tools that run the whole-run deck cases (tests/decks/*/):
# expected_case DIR RUN INTO writes the case's expected outcome into INTO
# as the files out, err and status, beside a run's in RUN: a missing
# stderr.txt means nothing on standard error, a missing status means 0; a
# report.head pins only the beginning of the report, so the run's report
# is cut to it.
expected_case() {
  local dir="$1" run="$2" into="$3"
  mkdir -p "$into"
  if [ -f "$dir/report.txt" ]; then
    cp "$dir/report.txt" "$into/out"
  else
    cp "$dir/report.head" "$into/out"
    head -c "$(stat -c %s "$dir/report.head")" "$run/out" > "$run/out.head"
    mv "$run/out.head" "$run/out"
  fi
  if [ -f "$dir/stderr.txt" ]; then cp "$dir/stderr.txt" "$into/err"; else : > "$into/err"; fi
  if [ -f "$dir/status" ]; then tr -d '[:space:]' < "$dir/status" > "$into/status"; echo >> "$into/status"
  else echo 0 > "$into/status"; fi
}
