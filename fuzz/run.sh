#!/usr/bin/env bash
# Runs every fuzz target for SECONDS seconds each (default 60) on a copy of its seed corpus,
# building them first in BUILD_DIR (default build-fuzz, clang) when needed. New corpus entries
# stay in a scratch folder that is removed afterwards; crash, timeout and out-of-memory inputs
# are kept in BUILD_DIR/fuzz-findings (or $FUZZ_FINDINGS). Exits non-zero when any target
# found anything.
#   usage: fuzz/run.sh [SECONDS_PER_TARGET] [BUILD_DIR]
set -euo pipefail
seconds=${1:-60}
build=${2:-build-fuzz}
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
targets=(fuzz_dispatch fuzz_fen fuzz_epd fuzz_config fuzz_book fuzz_tables fuzz_listen)

if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -DVELMO_FUZZ=ON -DVELMO_TESTS=OFF \
    -DVELMO_NATIVE=OFF -DCMAKE_BUILD_TYPE=Debug
fi
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

findings=${FUZZ_FINDINGS:-$build/fuzz-findings}
mkdir -p "$findings"
findings=$(cd "$findings" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/velmo-fuzz-run.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
# The targets' working folders go to the scratch folder too, so that one left behind by a
# crash goes with it.
mkdir -p "$scratch/work"

export ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=32:abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

status=0
for target in "${targets[@]}"; do
  cp -r "fuzz/corpus/$target" "$scratch/$target"
  log="$scratch/$target.log"
  options=()
  dict="fuzz/${target#fuzz_}.dict"
  [ "$target" = fuzz_listen ] && dict=fuzz/dispatch.dict  # the same command words
  [ -f "$dict" ] && options+=(-dict="$dict")
  echo "== $target: ${seconds}s"
  if ! TMPDIR="$scratch/work" "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -max_len=4096 -print_final_stats=1 \
    -artifact_prefix="$findings/$target-" "${options[@]}" "$scratch/$target" >"$log" 2>&1; then
    status=1
    echo "$target FOUND A FAULT; its log:"
    grep -v '^#' "$log" | tail -n 60
  fi
  # The closing status line: coverage, features, corpus and speed.
  grep -E '^#[0-9]+.*(DONE|pulse|NEW|REDUCE)' "$log" | tail -n 1 || true
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$log" || true
done

if compgen -G "$findings/*" >/dev/null; then
  status=1
  echo "fuzz findings kept in $findings:"
  ls -l "$findings"
fi
if ((status)); then
  echo "fuzz: FAILED"
else
  echo "fuzz: every target ran ${seconds}s without a finding"
fi
exit "$status"
