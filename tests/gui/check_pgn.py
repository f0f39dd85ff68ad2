#!/usr/bin/env python3
"""Checks the games xboard saved for a match of Velmo, and the logs of that match.

Every game must have Velmo as a player, a result, and a termination comment that tells a
normal end (mate, stalemate, resignation, a draw rule, an adjudication, or the opponent's
flag). An illegal or refused move, a crash, a false claim or Velmo's loss on time fails, and
so does a game fewer than expected. Velmo's exit statuses (written by engine.sh) must all
be 0, and the logs (xboard's debug file, polyglot's log) are searched for moves Velmo
refused and features xboard rejected.

usage: check_pgn.py LABEL GAMES PGN EXITS [LOG...]
"""

import re
import sys

BAD = re.compile(r"illegal|invalid|forfeit|false|error|exited|crash|rejected|unexpected", re.I)
ON_TIME = re.compile(r"on time|flag", re.I)
NORMAL = re.compile(r"mate|resign|repetition|50|fifty|insufficient|material|draw|"
                    r"adjudication|long game", re.I)
LOG_FAULTS = re.compile(r"<first : Illegal move|Engine->Adapter: (info string )?Illegal move|"
                        r">first : rejected|exited unexpectedly")
UNKNOWN = re.compile(r"(?:<first :|Engine->Adapter:) Unknown command,(\S*)")


def games_of(text):
    """(tags, movetext) of each game."""
    games = []
    for chunk in re.split(r"\n(?=\[Event )", text.strip()):
        if not chunk.strip():
            continue
        tags = dict(re.findall(r'^\[(\w+) "(.*)"\]\s*$', chunk, re.M))
        body = "\n".join(l for l in chunk.splitlines() if not l.startswith("["))
        games.append((tags, " ".join(body.split())))
    return games


def judge(tags, body):
    """(fault or None, description) of one game."""
    white, black = tags.get("White", "?"), tags.get("Black", "?")
    if "Velmo" in white:
        velmo = "White"
    elif "Velmo" in black:
        velmo = "Black"
    else:
        return f"Velmo plays neither side ({white} - {black})", ""
    end = re.search(r"\{([^{}]*)\}\s*(1-0|0-1|1/2-1/2|\*)$", body)
    result = tags.get("Result", "?")
    comment = end.group(1).strip() if end else ""
    plies = len(re.findall(r"(?:^|\s)[a-hKQRBNO][^\s{}]*", re.sub(r"\{[^{}]*\}", " ", body)))
    what = f"{white} - {black} {result} after {plies} plies: {comment or 'no comment'}"
    loser = {"1-0": "Black", "0-1": "White"}.get(result)
    if result not in ("1-0", "0-1", "1/2-1/2"):
        return "unfinished game", what
    if not end or end.group(2) != result:
        return "the Result tag and the end of the moves disagree", what
    if BAD.search(comment):
        culprit = "Velmo" if loser == velmo else "the opponent" if loser else "?"
        return f"abnormal end (the loser: {culprit})", what
    if ON_TIME.search(comment):
        return ("time forfeit by Velmo", what) if loser == velmo else (None, what)
    if not NORMAL.search(comment):
        return "unrecognised end", what
    return None, what


def main():
    label, expected, pgn, exits = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    logs = sys.argv[5:]
    faults = []
    try:
        with open(pgn, encoding="utf-8", errors="replace") as f:
            games = games_of(f.read())
    except FileNotFoundError:
        games = []
    for number, (tags, body) in enumerate(games, 1):
        fault, what = judge(tags, body)
        print(f"{label} game {number}: {what}")
        if fault:
            faults.append(f"game {number}: {fault}: {what}")
    if len(games) < expected:
        faults.append(f"missing game: {len(games)} of {expected} games in the saved PGN")

    try:
        with open(exits) as f:
            statuses = [int(l) for l in f if l.strip()]
    except FileNotFoundError:
        statuses = []
    if not statuses:
        faults.append("Velmo did not end by itself (no exit status recorded)")
    for status in statuses:
        if status:
            how = f"killed by signal {status - 128}" if status > 128 else f"status {status}"
            faults.append(f"Velmo crashed: it ended with {how}")

    unknown = set()
    for log in logs:
        try:
            with open(log, encoding="utf-8", errors="replace") as f:
                for line in f:
                    if LOG_FAULTS.search(line):
                        faults.append(f"{log}: {line.strip()}")
                    unknown.update(UNKNOWN.findall(line))
        except FileNotFoundError:
            pass
    if unknown:
        print(f"{label}: Velmo answered 'Unknown command' to: {' '.join(sorted(unknown))}")
    for fault in faults[:20]:
        print(f"FAIL {label} {fault}", file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
