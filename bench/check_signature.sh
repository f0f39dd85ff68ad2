#!/usr/bin/env bash
# Runs the search bench and compares its total node count with the signature kept in
# bench/signature: a change that should leave the search alone must leave the count too.
# A change that means to alter the search writes the new count into the file with it.
# Usage: bench/check_signature.sh [velmo-search-bench binary]
#        bench/check_signature.sh RUNNER... BINARY   (such as: wine velmo-search-bench.exe)
set -euo pipefail
bench=("${@:-build/velmo-search-bench}")
expected=$(tr -d '[:space:]' <"$(dirname "$0")/signature")
got=$("${bench[@]}" | awk '/^total nodes/ { print $3 }')
if [ "$got" != "$expected" ]; then
  echo "search signature: $got nodes, expected $expected (bench/signature)" >&2
  exit 1
fi
echo "search signature: $got nodes, as expected"
