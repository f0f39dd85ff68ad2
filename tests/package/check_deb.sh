#!/usr/bin/env bash
# Installs the Debian package with dpkg, checks what it put where, runs the installed engine
# on the scripted sessions of tests/package (with its book and tables, in folders that have
# none of their own, and with a book of the working folder's own) and of tests/cli (which
# expect an engine without data: the installed data is set aside meanwhile), runs its tools
# once, and removes the package again. Refuses to run where a velmo package is installed
# already.
#
# Usage: tests/package/check_deb.sh build-package/velmo_VERSION_amd64.deb   (as root)
set -euo pipefail
cd "$(dirname "$0")/../.."
deb=$(realpath "$1")
if dpkg -s velmo >/dev/null 2>&1; then
  echo "a velmo package is installed already; this check installs and removes its own" >&2
  exit 1
fi
scratch=$(mktemp -d -t velmo-package.XXXXXX)
data=/usr/share/games/velmo
cleanup() {
  [ ! -d "$scratch/data" ] || mv "$scratch/data" "$data"
  dpkg -r velmo >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap cleanup EXIT

dpkg -i "$deb"
expected="/usr/games/velmo
/usr/games/velmo-book
/usr/games/velmo-tbgen
/usr/share/doc/velmo/README.md
/usr/share/doc/velmo/changelog.gz
/usr/share/doc/velmo/copyright
/usr/share/games/velmo/KBK.ftb
/usr/share/games/velmo/KBK.ftw
/usr/share/games/velmo/KNK.ftb
/usr/share/games/velmo/KNK.ftw
/usr/share/games/velmo/KPK.ftb
/usr/share/games/velmo/KPK.ftw
/usr/share/games/velmo/KQK.ftb
/usr/share/games/velmo/KQK.ftw
/usr/share/games/velmo/KRK.ftb
/usr/share/games/velmo/KRK.ftw
/usr/share/games/velmo/book.bk
/usr/share/man/man6/velmo-book.6.gz
/usr/share/man/man6/velmo-tbgen.6.gz
/usr/share/man/man6/velmo.6.gz"
files=$(dpkg -L velmo | while read -r path; do [ -d "$path" ] || echo "$path"; done | LC_ALL=C sort)
if [ "$files" != "$expected" ]; then
  echo "the package holds:" >&2
  echo "$files" >&2
  exit 1
fi
for page in velmo velmo-book velmo-tbgen; do
  man -w "$page" >/dev/null
  MANWIDTH=80 man --warnings 6 "$page" 2>&1 >/dev/null | (! grep .)
done
echo "the files and man pages are in place"

python3 tests/windows/run_transcripts.py --runner "" /usr/games/velmo tests/package
mv "$data" "$scratch/data"
python3 tests/windows/run_transcripts.py --runner "" /usr/games/velmo tests/cli
mv "$scratch/data" "$data"
(cd "$scratch" && /usr/games/velmo-tbgen --out tables KQK >/dev/null && [ -s tables/KQK.ftw ])
/usr/games/velmo-book --plies 8 -o "$scratch/book.bk" tests/windows/games.pgn 2>/dev/null
[ -s "$scratch/book.bk" ]
echo "the installed tools work"

dpkg -r velmo
[ ! -e /usr/games/velmo ]
echo "removed"
