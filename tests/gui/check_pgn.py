#!/usr/bin/env python3
"""Checks the games xboard saved for a match of Velmo, and the logs of that match.

Every game must have Velmo as a player, a result, and a termination comment that tells a
normal end (mate, stalemate, resignation, a draw rule, an adjudication, or the opponent's
flag). An illegal or refused move, a crash, a false claim or Velmo's loss on time fails, and
so does a game fewer than expected. Velmo's exit statuses (written by engine.sh) must all
be 0, and the logs (xboard's debug file, polyglot's log) are searched for moves Velmo
refused and features xboard rejected.

The options ask for more, in the first log, xboard's debug file, and the second, polyglot's:
  --xboard   Velmo speaks xboard itself: each of its features was answered "accepted" (none
             "rejected"), and they include memory, egt="velmo", exclude and the options of the
             Engine Settings dialog; the memory, egtpath and option lines xboard sent at
             start-up (it must have sent one of each) drew no error from Velmo before its next
             pong;
  --ponder   pondering was on: xboard sent "hard" and never "easy"; with --xboard, Velmo also
             thought on the opponent's time, and each such thinking line starts with the reply
             it expects (the second move of its line before its move) unless a "Hint:" line
             named that reply first (xboard's protocol lets an engine leave the reply out of
             such lines only then: xboard shows the line as it comes); without --xboard
             (Velmo behind polyglot), polyglot's log shows that it sent "go ponder" and ended
             a ponder search with "ponderhit" or "stop", and that Velmo never sent "bestmove"
             during a ponder search before either came;
  --chess960 the games are Chess960 games: each has the Variant tag fischerandom and the FEN
             tag of its start position;
  --mate N   the games start from a position where White mates in N: where Velmo is White, the
             last thinking line before its first move scores 100000 + N (xboard's form of mate
             in N), each later move's a mate in fewer moves, and Velmo mates within N moves;
             where Velmo is Black, each of its scores is -100000 - M, mated in M (M < N).

usage: check_pgn.py [--xboard] [--ponder] [--chess960] [--mate N] LABEL GAMES PGN EXITS [DEBUG [POLYGLOT]]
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

# A line of xboard's debug file between it and the first engine: "<" from the engine, ">" to it.
DEBUG_LINE = re.compile(r"^\d+ ([<>])first : (.*)$")
THINKING = re.compile(r"^\d+ ([-+]?\d+) \d+ \d+\s*(.*)$")
MOVE = re.compile(r"^[a-h][1-8][a-h][1-8][qrbn]?$")
MATE = 100000  # xboard's mate scores: MATE + N for a mate in N moves, -MATE - N when mated
FEATURES = ("memory", "egt", "exclude", "smp", "variants")
OPTIONS = ("MultiPV", "Resign", "Book", "Tables", "Clear Hash", "UCI_LimitStrength", "UCI_Elo",
           "Seed")
OPTION_NAME = re.compile(r"^(.*?) -(?:spin|slider|check|string|file|path|combo|button|save|"
                         r"reset)\b")
STARTUP = re.compile(r"^(memory \d+|egtpath \S+ .*|option .*)$")
ERRORISH = re.compile(r"error|unknown|illegal|invalid|not supported", re.I)
# Lines to the engine that leave a ponder search going; any other one ends the opponent's turn.
PONDER_GOES_ON = re.compile(r"^(time|otim|ping|post|nopost|hard|computer|name|rating|ics)\b|^\.$")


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



def debug_events(path):
    """(direction, text) of each line between xboard and its first engine."""
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
    except FileNotFoundError:
        return []
    return [(m.group(1), m.group(2).strip()) for m in map(DEBUG_LINE.match, lines) if m]


def check_features(events):
    """Velmo's features and xboard's answers, and Velmo's answers to the settings xboard sends
    at start-up; (faults, summary)."""
    faults, pending, accepted, sent, waiting = [], [], [], [], []
    for way, text in events:
        if way == "<" and text.startswith("feature "):
            pending += [(n, v.strip('"')) for n, v in re.findall(r'(\w+)=("[^"]*"|\S+)', text)]
        elif way == ">" and re.match(r"(accepted|rejected) \w+$", text):
            verdict, name = text.split()
            found = next((i for i, (n, _) in enumerate(pending) if n == name), None)
            if found is None:
                faults.append(f"xboard answered '{text}' to no feature Velmo announced")
                continue
            name, value = pending.pop(found)
            if verdict == "rejected":
                faults.append(f"xboard rejected Velmo's feature {name}={value}")
            else:
                accepted.append((name, value))
        elif way == ">" and STARTUP.match(text):
            sent.append(text)
            waiting.append(text)
        elif way == "<" and text.startswith("pong"):
            waiting = []
        elif way == "<" and waiting and ERRORISH.search(text) and not THINKING.match(text):
            faults.append(f"Velmo answered '{text}' to one of xboard's start-up lines "
                          f"sent since its last pong: {'; '.join(waiting)}")
    faults += [f"xboard never answered Velmo's feature {n}={v}" for n, v in pending]
    names = {n: v for n, v in accepted}
    options = [m.group(1) for n, v in accepted if n == "option" and (m := OPTION_NAME.match(v))]
    for name in FEATURES:
        if name not in names:
            faults.append(f"no accepted feature {name} from Velmo")
    if "egt" in names and "velmo" not in names["egt"].split(","):
        faults.append(f'Velmo\'s feature egt="{names["egt"]}" names no velmo tables')
    for name in OPTIONS:
        if name not in options:
            faults.append(f"no accepted feature option for {name} from Velmo "
                          f"(accepted options: {', '.join(options) or 'none'})")
    for kind in ("memory", "egtpath velmo", "option"):
        if not any(line.startswith(kind + " ") for line in sent):
            faults.append(f"xboard sent Velmo no '{kind} ...' line at start-up")
    summary = (f"{len(accepted)} features accepted (options: {', '.join(options)}); "
               f"start-up lines answered without error: {'; '.join(dict.fromkeys(sent))}")
    return faults, summary


def check_hard(events):
    """xboard's pondering switch as its first engine got it; (faults, summary)."""
    sent = [text for way, text in events if way == ">" and text in ("hard", "easy")]
    faults = [] if "hard" in sent else ["xboard sent no 'hard' (pondering on)"]
    if "easy" in sent:
        faults.append(f"xboard sent 'easy' {sent.count('easy')} times: pondering was off")
    return faults, f"'hard' sent {sent.count('hard')} times, 'easy' {sent.count('easy')}"


def check_xboard_ponder(events):
    """Velmo speaking xboard, told "hard": its thinking on the opponent's time; (faults,
    summary)."""
    faults, lines, bad = [], 0, []
    last_pv, expected, pondering, hinted, move = [], None, False, False, None
    for way, text in events:
        thinking = THINKING.match(text) if way == "<" else None
        if thinking and pondering:
            lines += 1
            pv = thinking.group(2).split()
            if expected and not hinted and pv and pv[0] != expected:
                bad.append(f"after 'move {move}' (its line before: {' '.join(last_pv)}) "
                           f"it sent '{text}'")
        elif thinking:
            last_pv = thinking.group(2).split()
        elif way == "<" and text.startswith("Hint:") and pondering:
            hinted = text.split()[1:2] == [expected]
        elif way == "<" and text.startswith("move "):
            move = text.split()[1]
            expected = last_pv[1] if len(last_pv) > 1 and last_pv[0] == move else None
            pondering, hinted = True, False
        elif way == ">" and not PONDER_GOES_ON.match(text):
            pondering, last_pv = False, []
    if not lines:
        faults.append("Velmo, told 'hard', never thought on the opponent's time "
                      "(no thinking line between its move and the reply)")
    if bad:
        faults.append(f"{len(bad)} of Velmo's {lines} thinking lines on the opponent's time leave "
                      "out the reply it expects, and no 'Hint:' line named it first (xboard "
                      "then reads the line as starting with the opponent's move); the first: "
                      + bad[0])
    return faults, f"{lines} thinking lines of Velmo's on the opponent's time"


def check_polyglot_ponder(path):
    """Pondering through polyglot, from its log; (faults, summary)."""
    faults, ponders, hits, stops, early, inside = [], 0, 0, 0, [], False
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
    except FileNotFoundError:
        return [f"no polyglot log at '{path}'"], ""
    for line in lines:
        m = re.search(r"(Adapter->Engine|Engine->Adapter): (.*)$", line)
        if not m:
            continue
        way, text = m.group(1), m.group(2).strip()
        words = text.split()
        if way == "Adapter->Engine" and words[:1] == ["go"]:
            inside = "ponder" in words
            ponders += inside
        elif way == "Adapter->Engine" and text in ("ponderhit", "stop") and inside:
            hits += text == "ponderhit"
            stops += text == "stop"
            inside = False
        elif way == "Engine->Adapter" and words[:1] == ["bestmove"] and inside:
            early.append(line.strip())
    if not ponders:
        faults.append("polyglot never sent Velmo 'go ... ponder'")
    elif not hits + stops:
        faults.append("polyglot ended no ponder search with 'ponderhit' or 'stop'")
    if early:
        faults.append(f"Velmo sent bestmove during 'go ponder', before 'ponderhit' or 'stop' "
                      f"({len(early)} in all); the first: {early[0]}")
    return faults, f"{ponders} 'go ponder', {hits} 'ponderhit', {stops} 'stop'"


def check_mates(events, games, moves):
    """Velmo's scores in games from a position where White mates in `moves`; (faults,
    summary lines)."""
    faults, summary, played, current = [], [], [], None
    for way, text in events:
        thinking = THINKING.match(text) if way == "<" else None
        if way == ">" and text == "new":
            current = {"velmo_first": None, "moves": [], "score": None}
            played.append(current)
        elif current is None:
            continue
        elif thinking:
            current["score"] = int(thinking.group(1))
        elif way == "<" and text.startswith("move "):
            if current["velmo_first"] is None:
                current["velmo_first"] = True
            current["moves"].append((text.split()[1], current["score"]))
            current["score"] = None
        elif way == ">" and MOVE.match(text):
            if current["velmo_first"] is None:
                current["velmo_first"] = False
            current["score"] = None
    played = [g for g in played if g["velmo_first"] is not None]
    if len(played) != len(games):
        faults.append(f"{len(played)} games in xboard's debug file, {len(games)} in the PGN")
    mating = False
    for number, (game, (tags, body)) in enumerate(zip(played, games), 1):
        scores = [s for _, s in game["moves"] if s is not None]
        shown = " ".join(f"{m} {s if s is not None else '(no line)'}" for m, s in game["moves"])
        if game["velmo_first"]:
            mating = True
            summary.append(f"game {number}: Velmo, White, mating in {moves}: {shown}")
            first = game["moves"][0][1] if game["moves"] else None
            if first != MATE + moves:
                faults.append(f"game {number}: Velmo's last thinking line before its first move "
                              f"scores {first}, not {MATE + moves} (mate in {moves})")
            for before, after in zip(scores, scores[1:]):
                if not MATE < after < before:
                    faults.append(f"game {number}: after the score {before} Velmo's next move "
                                  f"came with {after}, not a mate in fewer moves")
            if len(game["moves"]) > moves or tags.get("Result") != "1-0" or "#" not in body:
                faults.append(f"game {number}: Velmo, White, did not mate within {moves} "
                              f"moves ({len(game['moves'])} moves, {tags.get('Result')})")
        else:
            summary.append(f"game {number}: Velmo, Black, defending: {shown}")
            if not scores:
                faults.append(f"game {number}: Velmo, Black, sent no thinking line")
            for score in scores:
                if not -MATE - moves < score < -MATE:
                    faults.append(f"game {number}: Velmo, Black, scored {score}, "
                                  f"not -{MATE} - M (mated in M < {moves})")
    if not mating:
        faults.append("no game in which Velmo had the mate")
    return faults, summary


def main():
    args = sys.argv[1:]
    xboard, ponder, mate = "--xboard" in args, "--ponder" in args, None
    chess960 = "--chess960" in args
    if "--mate" in args:
        at = args.index("--mate")
        mate = int(args[at + 1])
        del args[at:at + 2]
    args = [a for a in args if a not in ("--xboard", "--ponder", "--chess960")]
    label, expected, pgn, exits = args[0], int(args[1]), args[2], args[3]
    logs = args[4:]
    faults = []
    try:
        with open(pgn, encoding="utf-8", errors="replace") as f:
            games = games_of(f.read())
    except FileNotFoundError:
        games = []
    for number, (tags, body) in enumerate(games, 1):
        fault, what = judge(tags, body)
        print(f"{label} game {number}: {what}")
        if not fault and chess960 and (tags.get("Variant") != "fischerandom" or "FEN" not in tags):
            fault = "not a Chess960 game (no Variant fischerandom tag or no FEN tag)"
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

    events = debug_events(logs[0]) if logs else []
    checks = []
    if xboard:
        checks.append(check_features(events))
    if ponder:
        checks.append(check_hard(events))
        if xboard:
            checks.append(check_xboard_ponder(events))
        else:
            checks.append(check_polyglot_ponder(logs[1] if len(logs) > 1 else ""))
    for found, summary in checks:
        faults += found
        if summary:
            print(f"{label}: {summary}")
    if mate is not None:
        found, lines = check_mates(events, games, mate)
        faults += found
        for line in lines:
            print(f"{label} {line}")
    for fault in faults[:20]:
        print(f"FAIL {label} {fault}", file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
