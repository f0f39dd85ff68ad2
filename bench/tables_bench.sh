#!/usr/bin/env bash
# Endgame-table generation: wall time of the three-man tables and of the whole set, and the
# peak resident memory of the generator (the solved endings live in memory shared with the
# worker processes, which the generator's own figure includes). Goals: the whole set within
# 10 minutes on all cores and 4 GB; the three-man tables in a few seconds.
set -euo pipefail
generator=${1:-build/velmo-tbgen}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

run() {
  local label=$1
  shift
  /usr/bin/time -f "%e %M" -o "$out/time" "$generator" --out "$out/tables" "$@" >/dev/null
  read -r seconds kilobytes <"$out/time"
  printf '%-22s %7.1f s   peak memory %6d MB\n' "$label" "$seconds" $((kilobytes / 1024))
}

echo "table generation on $(nproc) cores"
run "three-man tables" KQK KRK KPK
rm -rf "$out/tables"
run "every table" --all
printf '%-22s %7s     %6s MB on disk\n' "" "" "$(du -sm "$out/tables" | cut -f1)"
run "check of every table" --check --all
