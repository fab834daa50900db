#!/bin/sh
# The Debian package as a user meets it. Builds it from a finished build
# (cpack -G DEB), installs it with apt-get when run as root (otherwise
# unpacks it into a scratch prefix), runs the programs found on PATH on the
# installed example deck and on a suite of two members, and, as root,
# removes the package and checks that none of its files stayed behind.
# Usage: tools/check-package.sh [BUILD_DIR]
set -eu
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build}" && pwd)
scratch=$(mktemp -d)
installed=no

fail() {
  echo "check-package: $*" >&2
  exit 1
}

finish() {
  status=$?
  if [ "$installed" = yes ]; then
    apt-get remove -y -o DPkg::Lock::Timeout=600 synthoseis > /dev/null 2>&1 || status=1
  fi
  rm -rf "$scratch"
  exit $status
}
trap finish EXIT

rm -f "$build"/synthoseis_*.deb
(cd "$build" && cpack -G DEB > "$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$build"/synthoseis_*.deb)
version=$(cat "$build/version.txt")
echo "Package: $deb"
dpkg-deb --field "$deb" Depends | grep -q 'libc6' || fail "the package declares no dependency on the C library"

if [ "$(id -u)" = 0 ]; then
  installed=yes
  apt-get install -y -o DPkg::Lock::Timeout=600 "$deb" > "$scratch/apt.log" 2>&1 ||
    { cat "$scratch/apt.log" >&2; fail "apt-get install failed"; }
  prefix=/usr
else
  echo "Not root: the package is unpacked into a scratch prefix instead of installed"
  dpkg-deb -x "$deb" "$scratch/root"
  prefix=$scratch/root/usr
  PATH=$prefix/bin:$PATH
fi
docdir=$prefix/share/doc/synthoseis
deck=$docdir/examples/design-spectrum.deck

for program in synthoseis synthoseis-kit; do
  [ "$(command -v $program)" = "$prefix/bin/$program" ] || fail "$program on PATH is $(command -v $program)"
  [ "$($program --version)" = "$program $version" ] || fail "$program --version: $($program --version)"
  [ -f "$prefix/share/man/man1/$program.1" ] || fail "no manual page for $program"
done

cd "$scratch"
synthoseis < "$deck" > report.txt 2> stderr.txt || fail "synthoseis ended with status $?"
[ ! -s stderr.txt ] || fail "synthoseis wrote on standard error: $(cat stderr.txt)"
cmp -s report.txt "$source_dir/tests/decks/example-design-spectrum/report.txt" ||
  fail "the installed program's report differs from the example's"

synthoseis-kit suite run "$deck" --members 2 --out suite || fail "suite run ended with status $?"
for member in suite/members/member-0000 suite/members/member-0001; do
  grep -q '"outcome": "done"' "$member/status.json" || fail "$member is not done"
done
echo "Installed programs ran from PATH: the example deck and a suite of 2 members"

if [ "$installed" = yes ]; then
  installed=no
  apt-get remove -y -o DPkg::Lock::Timeout=600 synthoseis > "$scratch/apt.log" 2>&1 ||
    { cat "$scratch/apt.log" >&2; fail "apt-get remove failed"; }
  if [ "$(dpkg-query -W -f '${Status}' synthoseis 2> /dev/null)" = "install ok installed" ]; then
    fail "the package is still installed after apt-get remove"
  fi
  dpkg-deb -c "$deb" | awk '{ print substr($6, 2) }' | while read -r path; do
    if [ -f "$path" ]; then fail "$path stayed after apt-get remove"; fi
  done
  echo "Package removed: none of its files stayed"
fi
