#!/usr/bin/env python3
"""A quick check of the match tool (not part of the test suite): the SAN, end-rule and Elo
helpers on a table of cases, every opening of openings.txt legal by the referee, and two
short games of an engine against itself that must end cleanly with a readable summary.

usage: smoke_check.py ENGINE
"""

import os
import re
import subprocess
import sys
import tempfile

from elo import rating
from match import read_openings
from referee import Referee, find_stockfish, insufficient, san

HERE = os.path.dirname(os.path.abspath(__file__))


def check(label, got, want, failures):
    if got != want:
        failures.append(f"{label}: got {got!r}, want {want!r}")


def main():
    engine = sys.argv[1]
    failures = []
    for board, want in (("8/8/8/4k3/8/8/8/4K3", True),
                        ("8/8/8/4k3/8/8/3N4/4K3", True),
                        ("8/8/8/4k3/8/2b5/3B4/4K3", True),   # c3 and d2: one colour
                        ("8/8/8/4k3/8/1b6/3B4/4K3", False),  # b3 and d2: both colours
                        ("8/8/8/4k3/8/8/2NN4/4K3", False),
                        ("8/8/8/4k3/8/8/3P4/4K3", False)):
        check(f"insufficient {board}", insufficient(board), want, failures)

    folder = tempfile.mkdtemp(prefix="match-smoke-")
    referee = Referee.start(find_stockfish(), os.path.join(folder, "referee"))
    try:
        # the knights of b1 and f3 both reach d2; one rook only reaches b4
        for moves, move, want in (([], "g1f3", "Nf3"),
                                  (["e2e4", "d7d5"], "e4d5", "exd5"),
                                  (["g1f3", "a7a6", "d2d4", "a6a5"], "b1d2", "Nbd2"),
                                  (["a2a4", "h7h6", "a1a3", "h6h5", "a3b3", "h5h4",
                                    "b3b5", "g7g6"], "b5b4", "Rb4"),
                                  (["e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "g8f6"],
                                   "e1g1", "O-O")):
            check(f"san {move}", san(move, referee.look(moves)), want, failures)
        for name, moves in read_openings(os.path.join(HERE, "openings.txt")):
            for i, move in enumerate(moves):
                if move not in referee.look(moves[:i])["legal"]:
                    failures.append(f"opening {name}: {move} is not legal")
                    break
    finally:
        referee.stop()

    score, diff, low, high = rating([1.0] * 6 + [0.5] * 8 + [0.0] * 6)
    check("even score", (score, round(diff, 6)), (0.5, 0.0), failures)
    check("even margin symmetric", round(low + high, 6), 0.0, failures)
    score, diff, low, high = rating([1.0] * 3 + [0.0])
    check("75 %", round(diff, 1), 190.8, failures)

    out = os.path.join(folder, "out")
    run = subprocess.run([sys.executable, os.path.join(HERE, "match.py"), engine, engine,
                          "--games", "2", "--tc", "2+0.05", "--out", out],
                         capture_output=True, text=True, timeout=300)
    summary = run.stdout
    if run.returncode != 0 or "2 games at 2+0.05" not in summary:
        failures.append(f"match run: exit {run.returncode}\n{run.stdout}\n{run.stderr}")
    for fault in ("time losses", "illegal moves", "crashes"):
        if not re.search(fault + r": A 0, B 0", summary):
            failures.append(f"match run: {fault} in\n{summary}")
    with open(os.path.join(out, "games.pgn")) as f:
        check("games in the PGN", f.read().count("[Event "), 2, failures)

    for failure in failures:
        print("FAIL " + failure)
    print("match tool smoke check: " + ("ok" if not failures else f"{len(failures)} failures"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
