#!/usr/bin/env bash
# Paired runs of two builds of a benchmark program: A and B run in turn, each pair's rate
# ratio is taken, and the medians are printed. Pairing keeps the ratio meaningful while the
# machine's speed drifts. The rate is the last figure before "Mnps" or after "nps" on the
# program's total line.
# Usage: bench/compare.sh RUNS PROGRAM_A PROGRAM_B [ARGUMENTS...]
set -euo pipefail
runs=$1 a=$2 b=$3
shift 3
rate() {
  "$@" | awk '/^total/ { for (i = 1; i <= NF; i++) { if ($i == "nps") r = $(i + 1); if ($i == "Mnps") r = $(i - 1) * 1e6 } } END { print r }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ra=() rb=() ratios=()
for ((i = 0; i < runs; i++)); do
  x=$(rate "$a" "$@")
  y=$(rate "$b" "$@")
  ra+=("$x") rb+=("$y")
  ratios+=("$(awk -v x="$x" -v y="$y" 'BEGIN { printf "%.4f", x / y }')")
  echo "run $((i + 1)): A $x B $y A/B ${ratios[-1]}"
done
echo "median A $(printf '%s\n' "${ra[@]}" | median) nps, B $(printf '%s\n' "${rb[@]}" | median) nps, A/B $(printf '%s\n' "${ratios[@]}" | median)"
