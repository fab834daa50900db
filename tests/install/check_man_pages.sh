#!/bin/sh
# The manual pages as man shows them: groff reads them without a warning,
# and every command of the program is in its page, with its usage line.
# The commands are found here from the programs' --help texts, apart from
# the generator that made the pages.
# Usage: check_man_pages.sh MAN_DIR PROGRAM_DIR
# Exit status 77 (skipped) when groff is missing, except under CI=true.
set -eu
man_dir=$1
program_dir=$2

if ! command -v groff > /dev/null; then
  echo "groff is missing: sudo apt-get install groff-base" >&2
  [ "${CI:-}" = true ] && exit 1
  exit 77
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0

# The names listed under "Subcommands:" in a help text.
subcommands() {
  awk '/^Subcommands:$/ { inside = 1; next } inside && /^  [^ ]/ { print $1; next } { inside = 0 }'
}

# Every command path of a program: "" then each subcommand, depth first.
commands() {
  program=$1
  shift
  echo "$*"
  "$program_dir/$program" "$@" --help | subcommands | while read -r sub; do
    commands "$program" "$@" "$sub"
  done
}

for program in synthoseis synthoseis-kit; do
  page=$man_dir/$program.1
  if ! groff -man -Tutf8 -ww -z "$page" 2> "$scratch/warnings" || [ -s "$scratch/warnings" ]; then
    echo "$page: groff warns:" >&2
    cat "$scratch/warnings" >&2
    status=1
  fi
  # As text, lines joined, spaces collapsed: the usage line may be split.
  groff -man -Tascii -P-cbou "$page" 2> /dev/null | tr -s ' \n' '  ' > "$scratch/text"
  commands "$program" > "$scratch/commands"
  while read -r command; do
    # shellcheck disable=SC2086 # a command path is words
    usage=$("$program_dir/$program" $command --help | sed -n 's/^Usage: [^ ]*//p' | head -n 1)
    if ! grep -qF -- "$program$usage" "$scratch/text"; then
      echo "$page: no usage line '$program$usage'" >&2
      status=1
    fi
  done < "$scratch/commands"
done
exit $status
