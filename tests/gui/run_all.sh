#!/usr/bin/env bash
# Velmo with real clients, all at once:
#   - xboard (under a virtual X display) runs a two-game match of Velmo speaking xboard
#     against fairymax, and another of Velmo speaking UCI through polyglot against fairymax;
#     the saved games and the logs are then checked (check_pgn.py);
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
# arguments choose the protocol and the clock.
match() {
  local name=$1
  shift
  local dir="$work/$name"
  mkdir -p "$dir/velmo" "$dir/fairymax" "$dir/home"
  HOME="$dir/home" DISPLAY=":$display" timeout -k 5 "$limit" xboard \
    -fcp "$here/engine.sh $velmo" -fd "$dir/velmo" -scp "$here/fairymax.sh" -sd "$dir/fairymax" \
    -matchGames 2 -xponder -autoCallFlag true -xexit -saveSettingsOnExit false \
    -adjudicateDrawMoves 100 -saveGameFile "$dir/games.pgn" \
    -debugMode true -nameOfDebugFile "$dir/xboard.debug" "$@" >"$dir/xboard.out" 2>&1 &
  groups+=($!)
  jobs_started+=("$name:$!")
}

jobs_started=()
match xboard -tc 0:10 -inc 0.1
match uci-polyglot -fUCI -mps 40 -tc 0:10 \
  -adapterCommand 'polyglot -noini -log true -lf "%fd/polyglot.log" -ec "%fcp" -ed "%fd"'
mkdir -p "$work/uci"
timeout -k 5 "$limit" python3 "$here/uci_game.py" "$velmo" --dir "$work/uci" \
  >"$work/uci/out" 2>&1 &
groups+=($!)
jobs_started+=("uci-stockfish:$!")

passed=0 failed=0
for entry in "${jobs_started[@]}"; do
  name=${entry%%:*}
  wait "${entry##*:}"
  code=$?
  dir="$work/$name"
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
  python3 "$here/check_pgn.py" "$name" 2 "$dir/games.pgn" "$dir/velmo/engine-exit.txt" \
    "$dir/xboard.debug" "$dir/velmo/polyglot.log"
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

# One count for each of the three jobs: the two matches and the stockfish games.
echo "gui: $passed passed, $failed failed"
((failed)) && exit 1
status=0
