#!/usr/bin/env python3
"""The report of a soak (soak.sh): one table row per engine and pairing, from the games xboard
saved, xboard's debug files, polyglot's logs and the exit statuses engine.sh wrote.

Counted for each engine: games, wins, draws, losses; illegal moves (a move xboard refused, or
a legal move the engine refused); crashes (for Velmo: an exit status other than 0, a death
by a signal, or no status at all, when it never ended by itself; for fairymax, which xboard
kills, only what the game's end tells); time forfeits; and abnormal ends
(anything but mate, stalemate, resignation, a draw rule or xboard's draw after the move cap:
false claims, lost engines, unfinished games), each blamed on the engine that lost the game
or that the xboard comment names. The last column is the least time an engine had left on
its clock when xboard asked it for a move. Fails when a Velmo had any of those, when a match did not
end in its time, or when fewer games were played than asked; the faults are listed below the
table.

usage: soak_report.py FOLDER GAMES   (FOLDER holds matches.tsv and one folder per match)
"""

import collections
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_pgn import games_of  # noqa: E402

ILLEGAL = re.compile(r"illegal", re.I)
ON_TIME = re.compile(r"on time|flag", re.I)
NORMAL = re.compile(r"mate|resign|repetition|50|fifty|insufficient|material|draw", re.I)
ADJUDICATED = re.compile(r"adjudication", re.I)
ENGINE_REFUSED = re.compile(r"^[\d ]*<(first|second)\s*: Illegal move")
POLYGLOT_REFUSED = re.compile(r"Engine->Adapter: (info string )?Illegal move")
REJECTED = re.compile(r"^[\d ]*>(first|second)\s*: rejected")
CLOCK = re.compile(r"^[\d ]*>(first|second)\s*: time (-?\d+)")
UNKNOWN = re.compile(r"(?:^[\d ]*<(?:first|second)\s*:|Engine->Adapter:) Unknown command,(\S*)")
COLUMNS = ("games", "won", "drawn", "lost", "illegal", "crash", "time", "abnormal")


def read_lines(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read().splitlines()
    except FileNotFoundError:
        return []


def blame(comment, names, loser):
    """The engine a comment names, else the loser of the game (None for a draw)."""
    named = [n for n in names if n.lower() in comment.lower()]
    return named[0] if len(named) == 1 else loser


def main():
    folder, asked = sys.argv[1], int(sys.argv[2])
    rows = collections.OrderedDict()  # (pairing, engine) -> counts
    faults, notes = [], []
    played, adjudicated = 0, 0
    unknown = set()
    lowest = {}  # (pairing, engine) -> the least time left on its clock at a move, in cs

    for line in read_lines(os.path.join(folder, "matches.tsv")):
        name, pairing, count, first, second = line.split("\t")
        here = os.path.join(folder, name)
        places = {"first": first, "second": second}
        for engine in sorted((first, second), key=lambda e: e != "Velmo-xb"):
            rows.setdefault((pairing, engine), collections.Counter())

        def fault(engine, kind, text):
            rows[(pairing, engine)][kind] += 1
            (faults if engine.startswith("Velmo") else notes).append(
                f"{name}: {kind} by {engine}: {text}")

        pgn = "\n".join(read_lines(os.path.join(here, "games.pgn")))
        games = games_of(pgn) if pgn.strip() else []
        played += len(games)
        if len(games) < int(count):
            faults.append(f"{name}: {len(games)} of {count} games saved")
        for number, (tags, body) in enumerate(games, 1):
            white, black = tags.get("White", "?"), tags.get("Black", "?")
            result = tags.get("Result", "*")
            end = re.search(r"\{([^{}]*)\}\s*(1-0|0-1|1/2-1/2|\*)$", body)
            comment = end.group(1).strip() if end else ""
            what = f"game {number}, {white} - {black} {result} {{{comment}}}"
            loser = {"1-0": black, "0-1": white}.get(result)
            for side in (white, black):
                key = (pairing, side)
                if key not in rows:
                    faults.append(f"{name}: unexpected player {side}: {what}")
                    continue
                rows[key]["games"] += 1
                rows[key]["drawn" if result == "1/2-1/2" else
                          "lost" if side == loser else "won" if loser else "unfinished"] += 1
            if result not in ("1-0", "0-1", "1/2-1/2"):
                fault(blame(comment, (white, black), white), "abnormal", "unfinished " + what)
            elif ILLEGAL.search(comment):
                fault(blame(comment, (white, black), loser) or white, "illegal", what)
            elif ON_TIME.search(comment):
                fault(loser or white, "time", what)
            elif ADJUDICATED.search(comment) and result == "1/2-1/2":
                adjudicated += 1
            elif not NORMAL.search(comment) or re.search(r"false|exit|crash|error", comment,
                                                          re.I):
                fault(blame(comment, (white, black), loser) or white, "abnormal", what)

        for place, engine in places.items():
            if not engine.startswith("Velmo"):
                continue  # xboard kills fairymax at the end: it leaves no status
            statuses = read_lines(os.path.join(here, place, "engine-exit.txt"))
            if not statuses:
                fault(engine, "crash", "no exit status: the engine did not end by itself")
            for status in filter(None, (s.strip() for s in statuses)):
                code = int(status)
                if code:
                    how = f"killed by signal {code - 128}" if code > 128 else f"status {code}"
                    fault(engine, "crash", f"ended with {how}")

        for line in read_lines(os.path.join(here, "xboard.debug")):
            clock = CLOCK.search(line)
            if clock:
                key = (pairing, places[clock.group(1)])
                low = lowest.get(key)
                lowest[key] = int(clock.group(2)) if low is None else min(low, int(clock.group(2)))
            refused = ENGINE_REFUSED.search(line)
            if refused:
                fault(places[refused.group(1)], "illegal", "refused a move: " + line.strip())
            rejected = REJECTED.search(line)
            if rejected:
                faults.append(f"{name}: xboard rejected a feature of "
                              f"{places[rejected.group(1)]}: {line.strip()}")
            unknown.update(UNKNOWN.findall(line))
        for place, engine in places.items():
            for line in read_lines(os.path.join(here, place, "polyglot.log")):
                if POLYGLOT_REFUSED.search(line):
                    fault(engine, "illegal", "refused a move: " + line.strip())
                unknown.update(UNKNOWN.findall(line))

        xboard = "".join(read_lines(os.path.join(here, "xboard.status"))).strip()
        if xboard != "0":
            faults.append(f"{name}: xboard " + ("did not end the match in time"
                                                 if xboard == "124" else
                                                 f"exited with status {xboard or '?'}"))

    print(f"{'pairing':8} {'engine':10}" + "".join(f"{c:>9}" for c in COLUMNS) +
          f"{'low clock':>10}")
    for key, counts in rows.items():
        low = f"{lowest[key] / 100:.2f} s" if key in lowest else "?"
        print(f"{key[0]:8} {key[1]:10}" + "".join(f"{counts[c]:9}" for c in COLUMNS) +
              f"{low:>10}")
    print(f"games played: {played} of {asked}; drawn by xboard at the move cap: {adjudicated}")
    if unknown:
        print("answered 'Unknown command' to: " + " ".join(sorted(unknown)))
    if played < asked:
        faults.append(f"{played} games played, {asked} asked")
    for note in notes[:20]:
        print("note: " + note)
    for line in faults[:40]:
        print("FAIL " + line, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
