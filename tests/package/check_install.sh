#!/usr/bin/env bash
# make install with DESTDIR and PREFIX into a scratch folder: checks the list of files it
# installs, that the man pages read without warnings, and, with the staged tree moved to
# PREFIX, that the installed engine runs and reads the installed book and tables in a folder
# that has none of its own, and a book of the working folder's own before them (the scripted
# sessions of tests/package). The build folder's install prefix is put back afterwards.
#
# Usage: tests/package/check_install.sh [BUILD]   (default build; needs scid-data and python3)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
scratch=$(mktemp -d -t velmo-install.XXXXXX)
old_prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
cleanup() {
  [ -z "$old_prefix" ] || cmake "$build" -DCMAKE_INSTALL_PREFIX="$old_prefix" >/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# The engine looks for its data under the prefix it was installed for, so the prefix is a
# folder of the scratch one, and the staged tree goes there once its list is checked.
prefix=$scratch/velmo
make install BUILD="$build" DESTDIR="$scratch/root" PREFIX="$prefix" >"$scratch/log" 2>&1 || {
  cat "$scratch/log"
  exit 1
}
installed="bin/velmo
bin/velmo-book
bin/velmo-tbgen
share/doc/velmo/README.md
share/doc/velmo/changelog.gz
share/doc/velmo/copyright
share/games/velmo/KBK.ftb
share/games/velmo/KBK.ftw
share/games/velmo/KNK.ftb
share/games/velmo/KNK.ftw
share/games/velmo/KPK.ftb
share/games/velmo/KPK.ftw
share/games/velmo/KQK.ftb
share/games/velmo/KQK.ftw
share/games/velmo/KRK.ftb
share/games/velmo/KRK.ftw
share/games/velmo/book.bk
share/man/man6/velmo-book.6.gz
share/man/man6/velmo-tbgen.6.gz
share/man/man6/velmo.6.gz"
expected=$(echo "$installed" | sed "s|^|.$prefix/|")
got=$(cd "$scratch/root" && find . -type f -o -type l | LC_ALL=C sort)
if [ "$got" != "$expected" ]; then
  echo "make install put there:" >&2
  echo "$got" >&2
  exit 1
fi
for page in "$scratch/root$prefix"/share/man/man6/*.6.gz; do
  MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null | (! grep .)
done
mv "$scratch/root$prefix" "$prefix"
mkdir "$scratch/empty"
answer=$(cd "$scratch/empty" && printf 'perft 2\nquit\n' | "$prefix/bin/velmo")
[[ "$answer" == "Depth-2  400 nodes"* ]] || {
  echo "the installed engine answered: $answer" >&2
  exit 1
}
python3 tests/windows/run_transcripts.py --runner "" "$prefix/bin/velmo" tests/package
echo "make install: the $(echo "$installed" | wc -l) files in place, the man pages clean," \
  "the engine runs and reads its data"
