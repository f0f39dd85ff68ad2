#!/usr/bin/env bash
# Velmo in the xboard features that need it to listen while it thinks, with real clients
# under a virtual X display:
#   - Analyze File mode: xboard steps through a short game while Velmo analyses each position,
#     once speaking xboard and once speaking UCI through polyglot (go infinite and stop);
#   - a take-back in a game: Velmo, black, answers a loaded game; xboard's Retract Move
#     (Ctrl-X, typed with xdotool) takes back its move and the user's, and Machine White
#     (Ctrl-W) makes it move again, which must be legal on xboard's board.
# Each xboard debug file is then checked (check_listening.py).
# usage: tests/gui/listening.sh [path/to/velmo]   (about half a minute)
# Needs Debian's xboard, xvfb, polyglot, xdotool and python3.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
velmo=$(realpath "${1:-build/velmo}")
export PATH="$PATH:/usr/games"
limit=60

. "$here/lib.sh"
gui_need_tools xboard Xvfb polyglot xdotool python3 timeout
[[ -x "$velmo" ]] || { echo "FAIL: no engine at $velmo" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/velmo-listening.XXXXXX")
status=1
trap gui_cleanup EXIT
trap 'exit 130' INT TERM

cat >"$work/game.pgn" <<'PGN'
[Event "analysis"]
[White "?"]
[Black "?"]
[Result "*"]

1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 *
PGN
cat >"$work/opening.pgn" <<'PGN'
[Event "take-back"]
[White "?"]
[Black "?"]
[Result "*"]

1. e4 e5 2. Nf3 *
PGN

# xboard NAME DISPLAY SECONDS ARGUMENTS...: xboard in the background with Velmo as its
# first engine, a debug file, and a folder of its own; its process group joins `groups`.
xboard_session() {
  local name=$1 screen=$2 seconds=$3
  shift 3
  local dir="$work/$name"
  mkdir -p "$dir/velmo" "$dir/home"
  HOME="$dir/home" DISPLAY=":$screen" timeout -k 5 "$seconds" xboard \
    -fcp "$here/engine.sh $velmo" -fd "$dir/velmo" -saveSettingsOnExit false \
    -debugMode true -nameOfDebugFile "$dir/xboard.debug" "$@" >"$dir/xboard.out" 2>&1 &
  groups+=($!)
  last=$!
}

# waits until the debug file of NAME has a line matching PATTERN; false after SECONDS.
wait_for_line() {
  local file="$work/$1/xboard.debug" pattern=$2 seconds=$3
  for _ in $(seq $((seconds * 10))); do
    grep -qE "$pattern" "$file" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "FAIL $1: no line matching '$pattern' within $seconds s" >&2
  return 1
}

gui_start_display $((limit + 30))
analysis_screen=$display
gui_start_display $((limit + 30))
game_screen=$display

# Analysis: eight plies at a position every two seconds, then the session is ended.
xboard_session analysis-xboard "$analysis_screen" 22 -mode AnalyzeFile \
  -loadGameFile "$work/game.pgn" -timeDelay 2
direct=$last
xboard_session analysis-polyglot "$analysis_screen" 22 -mode AnalyzeFile \
  -loadGameFile "$work/game.pgn" -timeDelay 2 -fUCI \
  -adapterCommand 'polyglot -noini -log true -lf "%fd/polyglot.log" -ec "%fcp" -ed "%fd"'
adapted=$last

# The take-back: Velmo answers 1. e4 e5 2. Nf3 as black, then the keys go to the board's
# window (the one whose title names the players).
failed=0
xboard_session takeback "$game_screen" "$limit" -mode MachineBlack \
  -loadGameFile "$work/opening.pgn" -timeDelay 0 -tc 0:30
if wait_for_line takeback '<first : move ' 20; then
  window=$(DISPLAY=":$game_screen" xdotool search --sync --onlyvisible --name ' vs\. ' | head -n 1)
  DISPLAY=":$game_screen" xdotool windowfocus --sync "$window" key --clearmodifiers ctrl+x
  wait_for_line takeback '>first : (remove|undo)' 10 || failed=1
  DISPLAY=":$game_screen" xdotool windowfocus --sync "$window" key --clearmodifiers ctrl+w
  # The engine's second move, the one after the take-back.
  for _ in $(seq 200); do
    (($(grep -c '<first : move ' "$work/takeback/xboard.debug") >= 2)) && break
    sleep 0.1
  done
else
  failed=1
fi

wait "$direct" "$adapted"
python3 "$here/check_listening.py" analysis "$work/analysis-xboard/xboard.debug" 6 || failed=1
python3 "$here/check_listening.py" analysis "$work/analysis-polyglot/xboard.debug" 6 || failed=1
python3 "$here/check_listening.py" takeback "$work/takeback/xboard.debug" "$velmo" || failed=1
if ((failed)); then
  for name in analysis-xboard analysis-polyglot takeback; do
    echo "--- end of $name's debug file:" >&2
    tail -n 25 "$work/$name/xboard.debug" >&2
  done
  exit 1
fi
echo "listening: passed"
status=0
