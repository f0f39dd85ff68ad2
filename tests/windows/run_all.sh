#!/usr/bin/env bash
# The Windows build's checks under wine: the platform module's calls (input through a Linux
# pipe and through a Windows pipe), the table generator's files against those of the Linux
# build, the book builder's book against the Linux one, the scripted sessions of tests/cli,
# tests/cli_tables and tests/windows/cli with their input through a Linux pipe, a Windows pipe
# and a file, and the search signature. Needs Debian's wine and python3.
#
# Usage: tests/windows/run_all.sh [WINDOWS_BUILD [LINUX_BUILD]]  (default build-windows, build)
# WINEPREFIX, when set, names the wine prefix to use; otherwise a scratch one is made (its
# first start takes a while).
set -euo pipefail
cd "$(dirname "$0")/../.."
win=$(realpath "${1:-build-windows}")
native=$(realpath -m "${2:-build}")
scratch=$(mktemp -d -t velmo-windows.XXXXXX)
export WINEPREFIX=${WINEPREFIX:-$scratch/prefix}
# No console noise, and no offer to install wine's .NET and HTML runtimes into a new prefix.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap cleanup EXIT

step() { echo "-- $*"; }

step "wine prefix ($WINEPREFIX)"
(cd "$scratch" && wine "$win/velmo.exe" </dev/null >/dev/null 2>&1) || true

step "platform checks, input through a Linux pipe"
python3 tests/windows/check_platform.py "$win/velmo-platform-check.exe"
step "platform checks, input through a Windows pipe"
python3 tests/windows/check_platform.py --runner "wine $win/velmo-pipe-relay.exe" \
  "$win/velmo-platform-check.exe"

step "table generator: the tables of the tests"
mkdir "$scratch/tables"
if ! (cd "$scratch" && wine "$win/velmo-tbgen.exe" --out tables KQK KRK KPK KQKR KBNK KPKN \
  >tbgen.log 2>&1); then
  cat "$scratch/tbgen.log"
  exit 1
fi
tail -n 1 "$scratch/tbgen.log"
if [ -d "$native/tests/tables" ]; then
  files=0
  for file in "$native/tests/tables"/*; do
    cmp "$file" "$scratch/tables/${file##*/}"
    files=$((files + 1))
  done
  [ "$(ls "$scratch/tables" | wc -l)" -eq "$files" ] || {
    echo "velmo-tbgen.exe wrote other files than the Linux build" >&2
    exit 1
  }
  echo "the same $files files as $native/tests/tables"
else
  echo "no Linux tables in $native/tests/tables to compare with"
fi

step "book builder"
wine "$win/velmo-book.exe" --plies 16 -o "$scratch/book.bk" tests/windows/games.pgn \
  >"$scratch/book.log" 2>&1 || {
  cat "$scratch/book.log"
  exit 1
}
if [ -x "$native/velmo-book" ]; then
  "$native/velmo-book" --plies 16 -o "$scratch/linux.bk" tests/windows/games.pgn >/dev/null 2>&1
  cmp "$scratch/book.bk" "$scratch/linux.bk"
  echo "the same book as $native/velmo-book"
else
  echo "no Linux velmo-book in $native to compare with"
fi

transcripts=(tests/cli tests/cli_tables tests/windows/cli)
step "scripted sessions, input through a Linux pipe"
python3 tests/windows/run_transcripts.py --tables "$scratch/tables" "$win/velmo.exe" \
  "${transcripts[@]}"
step "scripted sessions, input through a Windows pipe"
python3 tests/windows/run_transcripts.py --tables "$scratch/tables" \
  --runner "wine $win/velmo-pipe-relay.exe" "$win/velmo.exe" "${transcripts[@]}"
step "scripted sessions, input from a file"
python3 tests/windows/run_transcripts.py --tables "$scratch/tables" --file-input \
  "$win/velmo.exe" "${transcripts[@]}"

step "search signature"
bench/check_signature.sh wine "$win/velmo-search-bench.exe"
