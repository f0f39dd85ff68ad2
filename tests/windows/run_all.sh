#!/usr/bin/env bash
# The Windows build's checks: the DLLs the programs need (the system's alone), and under wine
# the platform module's calls (input through a Linux pipe and through a Windows pipe), the
# engine's end when its output pipe closes under long work, the
# table generator's files against those of the Linux build, the book builder's book against
# the Linux one, the scripted sessions of tests/cli, tests/cli_tables and tests/windows/cli
# with their input through a Linux pipe, a Windows pipe and a file, the search signature, and
# the zip of make package-zip with its text files and data.
# Needs Debian's mingw-w64 binutils, wine and python3.
#
# Usage: tests/windows/run_all.sh [WINDOWS_BUILD [LINUX_BUILD]]  (default build-windows, build)
# WINEPREFIX, when set, names the wine prefix to use; otherwise a scratch one is made (its
# first start takes a while).
set -euo pipefail
cd "$(dirname "$0")/../.."
win=$(realpath "${1:-build-windows}")
native=$(realpath -m "${2:-build}")
scratch=$(mktemp -d -t velmo-windows.XXXXXX)
own_prefix=$([ -z "${WINEPREFIX:-}" ] && echo 1 || true)
export WINEPREFIX=${WINEPREFIX:-$scratch/prefix}
# No console noise, and no offer to install wine's .NET and HTML runtimes into a new prefix.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
generator=
cleanup() {
  [ -z "$generator" ] || kill "$generator" 2>/dev/null || true
  # The wine server of a prefix made here goes with it.
  [ -z "$own_prefix" ] || wineserver -k >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap cleanup EXIT

step() { echo "-- $*"; }

# Wine now and then fails to start a program (see tests/windows/run_transcripts.py): it ends
# with status 1 before the program has written anything, and under WINEDEBUG=-all says
# nothing. Such a start is tried once more, with a line on this script's output (fd 3,
# whatever the command's own output goes to) that says so. A run that wrote anything, or
# ended otherwise, counts as it is.
exec 3>&1
# not_started STATUS FILE...: whether a run with that status and output files ended so.
not_started() {
  (($1 == 1)) || return 1
  shift
  local file
  for file; do [ ! -s "$file" ] || return 1; done
}
# retrying PROGRAM: says that the program is started once more, and why.
retrying() {
  echo "retry ${1##*/}: the program never started (exit status 1, no output and nothing on" \
    "standard error: wine did not start it)" >&3
}
# started COMMAND...: runs the command, once more if its program never started; its output
# and errors come out when it has ended. Exported for bench/check_signature.sh, which runs the
# bench by it.
started() {
  local output errors status=0 program
  output=$(mktemp -t velmo-windows-output.XXXXXX)
  errors=$(mktemp -t velmo-windows-errors.XXXXXX)
  "$@" >"$output" 2>"$errors" || status=$?
  if not_started "$status" "$output" "$errors"; then
    for program; do [[ $program != *.exe ]] || break; done
    retrying "$program"
    status=0
    "$@" >"$output" 2>"$errors" || status=$?
  fi
  cat "$output"
  cat "$errors" >&2
  rm -f "$output" "$errors"
  return "$status"
}
export -f not_started retrying started

step "the programs need no DLLs but the system's"
for program in velmo velmo-book velmo-tbgen; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$win/$program.exe" | awk '/DLL Name:/ { print $3 }')
  echo "$program.exe:" $dlls
  if echo "$dlls" | grep -qviE '^(kernel32|msvcrt)\.dll$'; then
    echo "$program.exe needs a DLL that Windows does not have" >&2
    exit 1
  fi
done

step "wine prefix ($WINEPREFIX)"
(cd "$scratch" && wine "$win/velmo.exe" </dev/null >/dev/null 2>&1) || true

# The table generator runs in one process on Windows, for a minute or so: it works while the
# checks after it run.
tbgen=(wine "$win/velmo-tbgen.exe" --out "$scratch/tables" KQK KRK KPK KQKR KBNK KPKN)
"${tbgen[@]}" >"$scratch/tbgen.log" 2>&1 &
generator=$!

step "platform checks, input through a Linux pipe"
python3 tests/windows/check_platform.py "$win/velmo-platform-check.exe"
step "platform checks, input through a Windows pipe"
python3 tests/windows/check_platform.py --runner "wine $win/velmo-pipe-relay.exe" \
  "$win/velmo-platform-check.exe"

step "a GUI that dies: the output closed under long work ends the engine"
python3 tests/windows/check_output_gone.py "$win/velmo-pipe-relay.exe" "$win/velmo.exe"

step "book builder"
started wine "$win/velmo-book.exe" --plies 16 -o "$scratch/book.bk" tests/windows/games.pgn \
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

step "search signature"
bench/check_signature.sh started wine "$win/velmo-search-bench.exe"

step "table generator: the tables of the tests"
status=0
wait "$generator" || status=$?
generator=
if not_started "$status" "$scratch/tbgen.log"; then
  retrying velmo-tbgen.exe
  status=0
  "${tbgen[@]}" >"$scratch/tbgen.log" 2>&1 || status=$?
fi
if ((status)); then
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


# The zip of make package-zip: its text files with CR LF line ends; unpacked, the book and the
# tables beside the programs, read by the engine in a folder that has none of its own, and a
# book of that folder's own before them (the scripted sessions of tests/package).
zip=$(ls "$win"/velmo-*-windows-x64.zip 2>/dev/null | head -n 1 || true)
step "the zip's text files and data"
if [ -n "$zip" ]; then
  python3 tests/windows/check_zip_texts.py "$zip"
  python3 -m zipfile -e "$zip" "$scratch/zip"
  unpacked=$(echo "$scratch"/zip/velmo-*)
  for file in book.bk {KQK,KRK,KPK,KBK,KNK}.{ftw,ftb}; do
    [ -s "$unpacked/$file" ] || {
      echo "the zip has no $file beside velmo.exe" >&2
      exit 1
    }
  done
  python3 tests/windows/run_transcripts.py "$unpacked/velmo.exe" tests/package
else
  echo "no zip in $win to check (make package-zip)"
fi
