#!/usr/bin/env bash
# Search speed with endgame tables out of reach, beside the same searches with no tables at
# all; the node rates should match, since a probe of tables that are not there must not cost
# file look-ups at every node. The table folder holds KQK and KRK only (the presence test
# passes). A KRK search (depth 14) after "uci" has set the path back to the working folder,
# which holds none; a KRKN search (depth 12) with the folder set by the option, which lacks
# that ending (this search does use the KRK table once the knight is taken, which costs a
# little of its own).
# Usage: bench/table_path_bench.sh [velmo binary] [velmo-tbgen binary] [runs]
set -euo pipefail
engine=$(realpath "${1:-build/velmo}")
generator=$(realpath "${2:-build/velmo-tbgen}")
runs=${3:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$generator" --out "$work/with/tables" KQK KRK >/dev/null
mkdir -p "$work/without"
# Whole settings files (longer than 110 bytes), which every version reads as they stand.
comment='; the folder of the endgame tables, and sizes for a search of a few seconds'
printf 'HashSize=1048576\r\nPSize=262144\r\nResign=0\r\nEGTB_path=tables\r\n%s\r\n' "$comment" \
  >"$work/with/velmo.cfg"
printf 'HashSize=1048576\r\nPSize=262144\r\nResign=0\r\nEGTB_path=\\\r\n%s\r\n' "$comment" \
  >"$work/without/velmo.cfg"
printf 'uci\nposition fen 8/8/8/4k3/8/8/8/R3K3 w - - 0 1\ngo depth 14\nquit\n' >"$work/krk"
printf 'uci\nsetoption name velmoegtbpath value tables\nposition fen %s\ngo depth 12\nquit\n' \
  8/8/8/4k3/8/2n5/8/R3K3 w - - 0 1 >"$work/krkn"

# The median node rate of the last iteration over the runs.
rate() {
  (cd "$work/$1" && for _ in $(seq "$runs"); do
    "$engine" <"$work/$2" | grep -o 'nps [0-9]*' | tail -n 1 | cut -d' ' -f2
  done) | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

printf 'KRK, path reset by "uci"       %9d nodes/s\n' "$(rate with krk)"
printf 'KRK, no tables                  %9d nodes/s\n' "$(rate without krk)"
printf 'KRKN, its table missing         %9d nodes/s\n' "$(rate with krkn)"
printf 'KRKN, no tables                 %9d nodes/s\n' "$(rate without krkn)"
