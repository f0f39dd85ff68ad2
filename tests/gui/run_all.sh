#!/usr/bin/env bash
# Velmo with real clients, all at once:
#   - xboard (under a virtual X display) runs a two-game match of Velmo speaking xboard
#     against fairymax, and another of Velmo speaking UCI through polyglot against fairymax,
#     both with pondering on; the saved games and the logs are then checked (check_pgn.py),
#     and so are Velmo's features and its answers to xboard's settings, xboard's "hard" and
#     Velmo's thinking on the opponent's time, and polyglot's "go ponder" and what ended it;
#   - a two-game Chess960 match (xboard's variant fischerandom, a new start position each
#     game) of Velmo speaking xboard against itself (fairymax plays no Chess960): xboard
#     judges every move, castlings included, and each game must end normally;
#   - two fast Chess960 games of Velmo speaking UCI against stockfish (tools/match, castling
#     as the king taking its rook), judged by another stockfish: no illegal move, no crash,
#     no loss on time, and the sequential test's lines for their pair in the summary;
#   - a third two-game match of Velmo speaking xboard against fairymax starts from a position
#     where White mates in four: Velmo's thinking lines must give xboard's mate scores, 100000
#     plus the moves to the mate as White, minus that as Black;
#   - uci_game.py plays two whole UCI games of Velmo against stockfish, checking every move.
# usage: tests/gui/run_all.sh [path/to/velmo]   (default build/velmo; about a minute)
# Needs Debian's xboard, xvfb, fairymax, polyglot, stockfish and python3. Exits non-zero,
# with the reason and the ends of the logs, when any game went wrong; the working folder is
# then kept for a look.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
velmo=$(realpath "${1:-build/velmo}")
export PATH="$PATH:/usr/games"
limit=150  # seconds for each match and for the UCI games; they run side by side

. "$here/lib.sh"
gui_need_tools xboard Xvfb fairymax polyglot stockfish python3 timeout
[[ -x "$velmo" ]] || { echo "FAIL: no engine at $velmo" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/velmo-gui.XXXXXX")
status=1
trap gui_cleanup EXIT
trap 'exit 130' INT TERM

gui_start_display $((limit + 30))

# One match: xboard runs two games (colours alternating) and exits; the rest of its
# arguments choose the protocol, pondering and the clock. Velmo speaking xboard is also given
# settings as a user's would be: a folder for its tables (xboard sends "egtpath velmo") and
# options of its Engine Settings dialog (xboard sends "option NAME=VALUE"), both as the
# engine has them by default, so that the games are the same. The opponent is fairymax unless
# OPPONENT names another command.
match() {
  local name=$1
  shift
  local dir="$work/$name" settings=() opponent=${OPPONENT:-$here/fairymax.sh}
  [[ " $* " == *" -fUCI "* ]] ||
    settings=(-egtFormats "velmo:$dir/velmo" -firstOptions "MultiPV=1,Resign=750,Book=1,Tables=.")
  mkdir -p "$dir/velmo" "$dir/fairymax" "$dir/home"
  HOME="$dir/home" DISPLAY=":$display" timeout -k 5 "$limit" xboard \
    -fcp "$here/engine.sh $velmo" -fd "$dir/velmo" -scp "$opponent" -sd "$dir/fairymax" \
    -matchGames 2 -autoCallFlag true -xexit -saveSettingsOnExit false \
    -adjudicateDrawMoves 100 -saveGameFile "$dir/games.pgn" "${settings[@]}" \
    -debugMode true -nameOfDebugFile "$dir/xboard.debug" "$@" >"$dir/xboard.out" 2>&1 &
  groups+=($!)
  jobs_started+=("$name:$!")
}

# White mates in four: 1. Nf7+ Kg8 2. Nh6+ Kh8 3. Qg8+ Rxg8 4. Nf7#.
echo '4r2k/6pp/8/3Q2N1/8/8/5PPP/6K1 w - - 0 1' >"$work/mate.fen"
# What check_pgn.py looks at beyond the games, for each match.
declare -A checks=([xboard]="--xboard --ponder" [uci-polyglot]="--ponder"
  [mate]="--xboard --mate 4" [chess960]="--xboard --chess960")

jobs_started=()
match xboard -ponder -tc 0:10 -inc 0.1
match uci-polyglot -ponder -fUCI -mps 40 -tc 0:10 \
  -adapterCommand 'polyglot -noini -log true -lf "%fd/polyglot.log" -ec "%fcp" -ed "%fd"'
OPPONENT="$here/engine.sh $velmo" match chess960 -variant fischerandom -xponder -tc 0:10 -inc 0.1
match mate -xponder -loadPositionFile "$work/mate.fen" -matchPause 1000 -tc 0:10 -inc 0.1
mkdir -p "$work/uci"
timeout -k 5 "$limit" python3 "$here/uci_game.py" "$velmo" --dir "$work/uci" \
  >"$work/uci/out" 2>&1 &
groups+=($!)
jobs_started+=("uci-stockfish:$!")
mkdir -p "$work/uci960"
timeout -k 5 "$limit" python3 "$here/../../tools/match/match.py" "$velmo" "$(command -v stockfish)" \
  --chess960 --games 2 --tc 5+0.05 --concurrency 2 --option Hash=16 \
  --option-b UCI_LimitStrength=true --option-b UCI_Elo=1800 --sprt -10 10 --out "$work/uci960" \
  >"$work/uci960/out" 2>&1 &
groups+=($!)
jobs_started+=("uci-chess960:$!")

passed=0 failed=0
for entry in "${jobs_started[@]}"; do
  name=${entry%%:*}
  wait "${entry##*:}"
  code=$?
  dir="$work/$name"
  if [[ $name == uci-chess960 ]]; then
    grep -E "^(game|A:)" "$work/uci960/out"
    if ((code == 0)) && grep -q "^time losses: A 0, B 0" "$work/uci960/out" &&
      grep -q "^illegal moves: A 0, B 0" "$work/uci960/out" &&
      grep -q "^crashes: A 0, B 0" "$work/uci960/out" && ! grep -q "tool error" "$work/uci960/out" &&
      grep -qE "^pairs \[LL, LD, DD/WL, WD, WW\]: \[(0, )*1(, 0)*\]$" "$work/uci960/summary.txt"; then
      passed=$((passed + 1))
    else
      failed=$((failed + 1))
      echo "FAIL uci-chess960 (status $code):" >&2
      tail -n 20 "$work/uci960/out" >&2
    fi
    continue
  fi
  if [[ $name == uci-stockfish ]]; then
    cat "$work/uci/out"
    ((code == 124)) && echo "FAIL uci game: not over within $limit s" >&2
    if ((code == 0)); then
      passed=$((passed + 1))
    else
      failed=$((failed + 1))
      echo "--- end of velmo's stderr:" >&2
      tail -n 20 "$work/uci/velmo.stderr" >&2
    fi
    continue
  fi
  # shellcheck disable=SC2086  # the checks are a list of options
  python3 "$here/check_pgn.py" ${checks[$name]} "$name" 2 "$dir/games.pgn" \
    "$dir/velmo/engine-exit.txt" "$dir/xboard.debug" "$dir/velmo/polyglot.log"
  checked=$?
  if ((code == 124)); then
    echo "FAIL $name: xboard did not end the match within $limit s" >&2
  elif ((code)); then
    echo "FAIL $name: xboard exited with status $code" >&2
  fi
  if ((code == 0 && checked == 0)); then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "--- xboard's messages:" >&2
    grep -v -e '^ALSA' -e '^aplay' "$dir/xboard.out" | tail -n 20 >&2
    echo "--- end of xboard's debug file:" >&2
    tail -n 40 "$dir/xboard.debug" >&2
    if [[ -f "$dir/velmo/polyglot.log" ]]; then
      echo "--- end of polyglot's log:" >&2
      tail -n 30 "$dir/velmo/polyglot.log" >&2
    fi
  fi
done

# One count for each of the six jobs: the four matches and the two sets of stockfish games.
echo "gui: $passed passed, $failed failed"
((failed)) && exit 1
status=0
