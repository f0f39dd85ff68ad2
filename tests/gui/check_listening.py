#!/usr/bin/env python3
"""Checks xboard's debug file of a session with Velmo that needs the engine to listen while it
thinks.

analysis: xboard stepped through a game in Analyze File mode. Before every move xboard sent
(and after "analyze", before the first) the engine must have sent thinking lines, it must
never have played a move, and at least MOVES positions must have been analysed.

takeback: a game in which xboard took moves back. After each "remove" or "undo", the engine's
next move must be one xboard accepted (xboard answers an illegal one with "Illegal move" or
ends the game); the engine's moves are also replayed by Velmo itself from the game so far.

usage: check_listening.py analysis DEBUG MOVES
       check_listening.py takeback DEBUG ENGINE
"""

import re
import subprocess
import sys

LINE = re.compile(r"^\d+ ([<>])first : (.*)$")
MOVE = re.compile(r"^[a-h][1-8][a-h][1-8][qrbn]?$")
THINKING = re.compile(r"^\d+ [-+]?\d+ \d+ \d+ ")
# xboard's status timer may still send "." just after an analysis ends: outside analysis
# that is an unknown command, which xboard ignores.
FAULT = re.compile(r"Illegal move|Error|Unknown command,(?!\.$)|rejected", re.I)


def events(path):
    """(direction, text) of each line between xboard and the engine; a move xboard sends as
    "usermove e2e4" (to polyglot, in two writes logged on one line) reads as the move."""
    with open(path, encoding="utf-8", errors="replace") as f:
        for raw in f:
            m = LINE.match(raw.rstrip("\n"))
            if m:
                yield m.group(1), re.sub(r"^usermove (\d+ >first : )?", "", m.group(2).strip())


def check_analysis(path, wanted):
    faults, analysed, thinking, started = [], 0, 0, False
    for way, text in events(path):
        if way == ">" and text == "analyze":
            started, thinking = True, 0
        elif way == ">" and started and MOVE.match(text):
            if thinking == 0:
                faults.append(f"no thinking lines before the move {text}")
            analysed += 1
            thinking = 0
        elif way == "<" and THINKING.match(text):
            thinking += 1
        elif way == "<" and text.startswith("move "):
            faults.append(f"the engine played in analysis: {text}")
        elif way == "<" and FAULT.search(text):
            faults.append(f"the engine said: {text}")
    if not started:
        faults.append("xboard never sent analyze")
    if analysed < wanted:
        faults.append(f"{analysed} positions analysed, {wanted} wanted")
    return faults, f"{analysed} positions analysed"


def legal(engine, moves):
    """Whether Velmo takes the moves from the start position as a legal game."""
    out = subprocess.run([engine], input=f"uci\nposition startpos moves {' '.join(moves)}\nquit\n",
                         capture_output=True, text=True, timeout=30).stdout
    return "Illegal move" not in out


def check_takeback(path, engine):
    faults, game, taken, replies = [], [], 0, 0
    pending = False  # a take-back happened and the engine has not moved since
    for way, text in events(path):
        if way == ">" and text in ("new",):
            game = []
        elif way == ">" and MOVE.match(text):
            game.append(text)
        elif way == ">" and text in ("undo", "remove"):
            del game[-(1 if text == "undo" else 2):]
            taken += 1
            pending = True
        elif way == "<" and text.startswith("move "):
            game.append(text.split()[1])
            if pending:
                replies += 1
                if not legal(engine, game):
                    faults.append(f"the move {game[-1]} after a take-back is illegal: {game}")
            pending = False
        elif way == "<" and FAULT.search(text):
            faults.append(f"the engine said: {text}")
    with open(path, encoding="utf-8", errors="replace") as f:
        if re.search(r"Illegal move.*first|first.*Illegal move", f.read()):
            faults.append("xboard saw an illegal move")
    if taken == 0:
        faults.append("xboard took nothing back")
    if replies == 0:
        faults.append("the engine never moved after a take-back")
    return faults, f"{taken} take-backs, {replies} engine moves after them, game {' '.join(game)}"


def main():
    kind, path, arg = sys.argv[1], sys.argv[2], sys.argv[3]
    if kind == "analysis":
        faults, summary = check_analysis(path, int(arg))
    else:
        faults, summary = check_takeback(path, arg)
    for fault in faults:
        print(f"FAIL {kind}: {fault}", file=sys.stderr)
    print(f"{kind}: {summary}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
