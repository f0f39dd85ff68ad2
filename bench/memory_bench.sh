#!/usr/bin/env bash
# The engine's peak resident memory under xboard's memory command: "memory N" and "cores T"
# (in both orders), then a search of a few seconds, run under /usr/bin/time for the peak. N
# megabytes are to bound every hash table, the helpers' included, so the peak should stay
# near N plus the program's own few megabytes whatever T is; UCI's Threads, by contrast, gives
# every thread a pawn hash of Phash megabytes (shown for comparison).
# Usage: bench/memory_bench.sh [ENGINE [SECONDS]]   (build/velmo and 3 unless given)
set -euo pipefail
engine=$(realpath "${1:-build/velmo}")
seconds=${2:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# peak LABEL INPUT: the peak resident memory of a session with that input, in megabytes.
peak() {
  local label=$1 input=$2
  rm -f "$work/velmo.cfg"
  printf '%b' "$input" >"$work/input"
  (cd "$work" && /usr/bin/time -f "%M" -o "$work/time" "$engine" <"$work/input" >/dev/null)
  printf '%-40s peak %5d MB\n' "$label" $(($(cat "$work/time") / 1024))
}

echo "peak resident memory of $engine, searches of $seconds s"
for memory in 64 256; do
  for cores in 1 4 32; do
    peak "xboard memory $memory, then cores $cores" \
      "xboard\nprotover 2\nmemory $memory\ncores $cores\nnew\nst $seconds\ngo\nquit\n"
    [ "$cores" = 1 ] || peak "xboard cores $cores, then memory $memory" \
      "xboard\nprotover 2\ncores $cores\nmemory $memory\nnew\nst $seconds\ngo\nquit\n"
  done
done
for threads in 1 32; do
  peak "uci Hash 64, Phash 4, Threads $threads" \
    "uci\nsetoption name Hash value 64\nsetoption name Threads value $threads\nposition startpos\ngo movetime $((seconds * 1000))\nquit\n"
done
