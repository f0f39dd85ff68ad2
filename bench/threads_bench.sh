#!/usr/bin/env bash
# The node rate of the search threads: the search bench's positions searched for a fixed time
# each (MS, 1000 unless given) on 1, 2, 4 and 8 threads (or the counts given after it), each
# rate with its ratio to one thread's. Run it on as many free cores as the largest count.
# Usage: bench/threads_bench.sh BENCH_PROGRAM [MS [COUNTS...]]
set -euo pipefail
program=$1
ms=${2:-1000}
shift $(($# >= 2 ? 2 : 1))
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1 2 4 8)
one=
for n in "${counts[@]}"; do
  rate=$("$program" --threads "$n" --movetime "$ms" | awk '/^total/ { print $NF }')
  [ -n "$one" ] || one=$rate
  awk -v n="$n" -v r="$rate" -v one="$one" 'BEGIN { printf "threads %d nps %.0f ratio %.2f\n", n, r, r / one }'
done
