#!/usr/bin/env bash
# make install with DESTDIR and PREFIX into a scratch folder: checks the list of files it
# installs, that the man pages read without warnings, and that the installed engine runs.
#
# Usage: tests/package/check_install.sh [BUILD]   (default build)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
scratch=$(mktemp -d -t velmo-install.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

make install BUILD="$build" DESTDIR="$scratch/root" PREFIX=/opt/velmo >"$scratch/log" 2>&1 || {
  cat "$scratch/log"
  exit 1
}
expected="./opt/velmo/bin/velmo
./opt/velmo/bin/velmo-book
./opt/velmo/bin/velmo-tbgen
./opt/velmo/share/doc/velmo/README.md
./opt/velmo/share/doc/velmo/changelog.gz
./opt/velmo/share/doc/velmo/copyright
./opt/velmo/share/man/man6/velmo-book.6.gz
./opt/velmo/share/man/man6/velmo-tbgen.6.gz
./opt/velmo/share/man/man6/velmo.6.gz"
got=$(cd "$scratch/root" && find . -type f -o -type l | sort)
if [ "$got" != "$expected" ]; then
  echo "make install put there:" >&2
  echo "$got" >&2
  exit 1
fi
for page in "$scratch"/root/opt/velmo/share/man/man6/*.6.gz; do
  MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null | (! grep .)
done
answer=$(cd "$scratch" && printf 'perft 2\nquit\n' | root/opt/velmo/bin/velmo)
[[ "$answer" == "Depth-2  400 nodes"* ]] || {
  echo "the installed engine answered: $answer" >&2
  exit 1
}
echo "make install: the $(echo "$expected" | wc -l) files in place, the man pages clean, the engine runs"
