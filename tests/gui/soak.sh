#!/usr/bin/env bash
# A long soak of Velmo under xboard (match mode, under a virtual X display), in two pairings:
#   xb:  Velmo speaking xboard against fairymax, 10 seconds and 0.1 seconds a move;
#   uci: Velmo speaking UCI through polyglot against Velmo speaking xboard, 40 moves in 15
#        seconds (polyglot passes on no increment below a second).
# GAMES (default 200) is the total, half for each pairing. Each pairing is cut into matches of
# at most five games, and SOAK_JOBS of them (default 8: each keeps about one core busy) run
# side by side, a new one starting whenever one ends; every match has its own engine folders
# and HOME, the engines swap places from one match to the next and xboard alternates the
# colours within a match (the final positions are kept beside the games). Afterwards
# soak_report.py reads the saved games, xboard's debug files, polyglot's logs and the
# engines' exit statuses and prints a table;
# the run fails on an illegal or refused move, a crash, a time forfeit or a false claim by
# Velmo, or a game fewer than asked. The working folder is kept when it fails (or when
# SOAK_KEEP=1).
# usage: tests/gui/soak.sh [GAMES] [path/to/velmo]   (4 games: about a minute)
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
games=${1:-200}
velmo=$(realpath "${2:-build/velmo}")
slots=${SOAK_JOBS:-8}
export PATH="$PATH:/usr/games"

[[ $games =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [GAMES] [path/to/velmo]" >&2; exit 2; }
. "$here/lib.sh"
gui_need_tools xboard Xvfb fairymax polyglot python3 timeout
[[ -x "$velmo" ]] || { echo "FAIL: no engine at $velmo" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/velmo-soak.XXXXXX")
status=1
trap gui_cleanup EXIT
trap 'exit 130' INT TERM

# The clock of each pairing, and the longest a game may take on it (both clocks run down
# over the 100 moves after which xboard adjudicates a draw), plus room for a loaded machine.
declare -A clock=([xb]="-tc 0:10 -inc 0.1" [uci]="-mps 40 -tc 0:15")
declare -A game_limit=([xb]=60 [uci]=90)

# engine_args first|second NAME DIR: xboard's options for one engine of a match.
engine_args() {
  local f=${1:0:1} name=$2 dir=$3
  mkdir -p "$dir"
  case $name in
    Velmo-xb) args+=("-${f}cp" "$here/engine.sh $velmo") ;;
    Velmo-uci) args+=("-${f}cp" "$here/engine.sh $velmo" "-${f}UCI") ;;
    fairymax) args+=("-${f}cp" "$here/fairymax.sh") ;;  # xboard kills it: no status to keep
  esac
  args+=("-${f}d" "$dir" "-${f}n" "$name")
}

# match NAME PAIRING GAMES FIRST SECOND: one xboard match in the background.
match() {
  local name=$1 pairing=$2 count=$3 first=$4 second=$5
  local dir="$work/$name"
  mkdir -p "$dir/home"
  args=()
  engine_args first "$first" "$dir/first"
  engine_args second "$second" "$dir/second"
  # shellcheck disable=SC2206  # the clock is a list of options
  args+=(${clock[$pairing]})
  printf '%s\t%s\t%s\t%s\t%s\n' "$name" "$pairing" "$count" "$first" "$second" \
    >>"$work/matches.tsv"
  HOME="$dir/home" DISPLAY=":$display" timeout -k 5 $((count * game_limit[$pairing] + 60)) \
    xboard "${args[@]}" -matchGames "$count" -xponder -autoCallFlag true -xexit \
    -saveSettingsOnExit false -adjudicateDrawMoves 100 -saveGameFile "$dir/games.pgn" \
    -savePositionFile "$dir/final.fen" \
    -adapterCommand 'polyglot -noini -log true -lf "%fd/polyglot.log" -ec "%fcp" -ed "%fd"' \
    -debugMode true -nameOfDebugFile "$dir/xboard.debug" >"$dir/xboard.out" 2>&1 &
  groups+=($!)
  folder_of[$!]=$dir
}

# Half the games (the odd one to xboard) to each pairing, as matches of at most five games but
# at least as many matches as half the slots, so that a short run is still played side by
# side; since the engines swap places from one match to the next, Velmo has White about as
# often as Black even in matches of one game. The pairings' matches are interleaved.
declare -A share=([xb]=$(((games + 1) / 2)) [uci]=$((games / 2)))
declare -A pair=([xb]="Velmo-xb fairymax" [uci]="Velmo-uci Velmo-xb")
declare -A plan=()
most=0
for pairing in xb uci; do
  n=${share[$pairing]}
  k=$(((n + 4) / 5))
  ((k < (slots + 1) / 2)) && k=$(((slots + 1) / 2))
  ((k > n)) && k=$n
  ((k > most)) && most=$k
  read -r a b <<<"${pair[$pairing]}"
  for ((i = 0; i < k; i++)); do
    if ((i % 2)); then order="$b $a"; else order="$a $b"; fi
    plan[$pairing,$i]="$pairing-$((i + 1)) $pairing $((n / k + (i < n % k ? 1 : 0))) $order"
  done
done
planned=()
for ((i = 0; i < most; i++)); do
  for pairing in uci xb; do
    [[ -n ${plan[$pairing,$i]:-} ]] && planned+=("${plan[$pairing,$i]}")
  done
done

# Xvfb lives as long as the whole soak may take: every match one after the other.
total=60
for entry in "${planned[@]}"; do
  read -r _ pairing count _ <<<"$entry"
  total=$((total + count * game_limit[$pairing] + 60))
done
gui_start_display "$total"
started=$(date +%s)
echo "soak: $games games in ${#planned[@]} matches, $slots at a time; working folder $work"
declare -A folder_of=()  # the folder of each running match, by the pid of its timeout
# finish: waits for one match to end and writes xboard's exit status (124: stopped by
# timeout) to its folder.
finish() {
  local pid
  wait -n -p pid "${!folder_of[@]}"
  echo "$?" >"${folder_of[$pid]}/xboard.status"
  unset "folder_of[$pid]"
}
for entry in "${planned[@]}"; do
  ((${#folder_of[@]} < slots)) || finish
  # shellcheck disable=SC2086  # the entry is a list of words
  match $entry
done
while ((${#folder_of[@]})); do finish; done
echo "soak: all matches over after $(($(date +%s) - started)) s"

[[ ${SOAK_KEEP:-0} == 1 ]] && keep_work=1
python3 "$here/soak_report.py" "$work" "$games" && status=0
exit $status
