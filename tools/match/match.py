#!/usr/bin/env python3
"""A match between two UCI engines: A against B on a clock with increment (10 s + 0.1 s a
move by default), several games at once, each opening of openings.txt played twice with the
colours swapped. Stockfish referees every game (legal moves, mate, stalemate); the script
judges repetition, the fifty-move rule and insufficient material, and losses on time, on
illegal moves and on crashes. Each engine plays single-threaded in an empty scratch folder of
its own, so it has no book and no tables and plays from the opening by search alone.

Writes games.pgn and summary.txt into the --out folder and prints a line for each game as it
ends, then the summary: A's wins, draws and losses, its score, the Elo difference with its 95 %
margin, time losses, illegal moves, crashes, resignations and adjudicated games.

With --sprt ELO0 ELO1 the match is a sequential test of the two Elo differences (sprt.py) on
the game pairs of each opening: it prints the test's state as each pair ends, stops starting
games once a bound is reached (--games is then the most it plays) and adds the test's lines to
the summary.

usage: match.py ENGINE_A ENGINE_B [--games N] [--tc BASE+INC] [--concurrency N]
                [--sprt ELO0 ELO1] --out DIR
"""

import argparse
import concurrent.futures
import os
import random
import shutil
import sys
import tempfile
import threading
import traceback

from chess960 import start_fen
from elo import rating
from game import Game
from pgn import pgn
from referee import find_stockfish
from sprt import Sprt

HERE = os.path.dirname(os.path.abspath(__file__))


class Setup:
    """What every game of the match shares."""


def read_openings(path):
    """(name, moves) for each line "moves ; name"; # starts a comment line."""
    openings = []
    with open(path) as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            moves, _, name = line.partition(";")
            openings.append((name.strip() or moves.strip(), moves.split()))
    return openings


def parse_tc(text):
    base, _, inc = text.partition("+")
    return round(float(base) * 1000), round(float(inc or 0) * 1000)


def play_all(games, concurrency, run, stopped):
    """Runs run(g) for the games in their order, concurrency of them at once, and starts none
    once stopped() is true; returns the games started, in their order."""
    started = []
    lock = threading.Lock()

    def worker():
        while True:
            with lock:
                if stopped() or len(started) == len(games):
                    return
                g = games[len(started)]
                started.append(g)
            run(g)

    with concurrent.futures.ThreadPoolExecutor(max_workers=concurrency) as pool:
        workers = [pool.submit(worker) for _ in range(concurrency)]
    for w in workers:
        w.result()  # a fault of the tool itself ends the match as it did with pool.map
    return started


def summary(games, setup, args):
    a, b = setup.names["A"], setup.names["B"]
    done = [g for g in games if g.result != "*"]
    points = []
    wins = draws = losses = 0
    for g in done:
        if g.result == "1/2-1/2":
            draws += 1
            points.append(0.5)
        elif (g.result == "1-0") == g.a_white:
            wins += 1
            points.append(1.0)
        else:
            losses += 1
            points.append(0.0)
    out = [f"{a} (A) against {b} (B): {len(done)} games at {args.tc}, "
           f"concurrency {args.concurrency}"]
    if len(done) < len(games):
        out.append(f"unfinished games (referee or tool errors): {len(games) - len(done)}")
    r = rating(points)
    if r:
        score, diff, low, high = r
        out.append(f"A: +{wins} ={draws} -{losses} (wins, draws, losses from A's side), "
                   f"score {100 * score:.1f} %")
        out.append(f"Elo difference A - B: {round(diff, 1) + 0.0:+.1f} +/- {(high - low) / 2:.1f} "
                   f"(95 %: {low:+.1f} .. {high:+.1f})")
    for fault, what in (("time", "time losses"), ("illegal", "illegal moves"),
                        ("crash", "crashes"), ("resign", "resignations")):
        count = {side: sum(1 for g in done if g.fault == fault and g.loser == side)
                 for side in "AB"}
        out.append(f"{what}: A {count['A']}, B {count['B']}")
    over = {side: sum(g.overstep[side] for g in games) for side in "AB"}
    out.append(f"moves past the clock but within the {args.grace} ms grace: "
               f"A {over['A']}, B {over['B']}")
    judged = [g for g in done if g.adjudicated]
    out.append(f"adjudicated: {len(judged)}" + (" (games " + ", ".join(
        f"{g.number} {g.result}" for g in sorted(judged, key=lambda g: g.number)) + ")"
        if judged else ""))
    ends = {}
    for g in done:
        why = g.fault or g.reason
        ends[why] = ends.get(why, 0) + 1
    out.append("endings: " + ", ".join(f"{k} {v}" for k, v in sorted(ends.items())))
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description="A match between two UCI engines.")
    parser.add_argument("engine_a")
    parser.add_argument("engine_b")
    parser.add_argument("--games", type=int, default=200,
                        help="games to play; with --sprt, the most to play")
    parser.add_argument("--tc", default="10+0.1", help="seconds on the clock + seconds a move")
    parser.add_argument("--concurrency", type=int, default=2, help="games at once")
    parser.add_argument("--out", required=True, help="folder for games.pgn and summary.txt")
    parser.add_argument("--openings", default=os.path.join(HERE, "openings.txt"))
    parser.add_argument("--grace", type=int, default=1000,
                        help="ms past its clock a move may take before it loses on time")
    parser.add_argument("--option", action="append", default=[], metavar="NAME=VALUE",
                        help="a UCI option sent to both engines (repeatable)")
    parser.add_argument("--option-a", action="append", default=[], metavar="NAME=VALUE",
                        help="a UCI option sent to engine A only, after the shared ones")
    parser.add_argument("--option-b", action="append", default=[], metavar="NAME=VALUE",
                        help="a UCI option sent to engine B only, after the shared ones")
    parser.add_argument("--name-a")
    parser.add_argument("--name-b")
    parser.add_argument("--no-adjudicate", action="store_true")
    parser.add_argument("--referee", default=None, help="stockfish (default: found on PATH)")
    parser.add_argument("--event", default="Engine match")
    parser.add_argument("--chess960", action="store_true",
                        help="Chess960 games from random start positions (each played twice, "
                             "colours swapped), UCI_Chess960 set in both engines")
    parser.add_argument("--seed", type=int, default=960,
                        help="the seed of the Chess960 start positions")
    parser.add_argument("--sprt", nargs=2, type=float, metavar=("ELO0", "ELO1"),
                        help="a sequential test of A - B at ELO0 (H0) against ELO1 (H1), in "
                             "logistic Elo, on game pairs; alpha = beta = 0.05")
    args = parser.parse_args()
    if args.sprt and not args.sprt[0] < args.sprt[1]:
        parser.error("--sprt: ELO0 must be below ELO1")

    setup = Setup()
    setup.argv = {"A": [os.path.abspath(args.engine_a)], "B": [os.path.abspath(args.engine_b)]}
    name_a = args.name_a or os.path.basename(args.engine_a)
    name_b = args.name_b or os.path.basename(args.engine_b)
    if name_a == name_b:
        name_a, name_b = name_a + " A", name_b + " B"
    setup.names = {"A": name_a, "B": name_b}
    setup.base_ms, setup.inc_ms = parse_tc(args.tc)
    setup.grace_ms = args.grace
    setup.options = [tuple(o.split("=", 1)) for o in args.option]
    setup.own_options = {"A": [tuple(o.split("=", 1)) for o in args.option_a],
                         "B": [tuple(o.split("=", 1)) for o in args.option_b]}
    if args.chess960:
        setup.options.insert(0, ("UCI_Chess960", "true"))
    setup.adjudicate = not args.no_adjudicate
    setup.referee = args.referee or find_stockfish()
    if not setup.referee:
        print("match: stockfish not found (Debian's stockfish package)", file=sys.stderr)
        return 2
    openings = read_openings(args.openings)
    if not openings:
        print(f"match: no openings in {args.openings}", file=sys.stderr)
        return 2

    os.makedirs(args.out, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix="match-")
    pgn_path = os.path.join(args.out, "games.pgn")
    open(pgn_path, "w").close()
    lock = threading.Lock()
    games, finished = [], []
    test = Sprt(*args.sprt) if args.sprt else None
    after_decision = 0

    # Each pair a start position of its own, from the first again past all 960 (a sequential
    # test's maximum of games may well go past them).
    numbers = random.Random(args.seed).sample(range(960), min((args.games + 1) // 2, 960))
    for n in range(args.games):
        name, moves = openings[(n // 2) % len(openings)]
        folder = os.path.join(scratch, f"game{n + 1}")
        g = Game(n + 1, [] if args.chess960 else moves, n % 2 == 0, setup, folder)
        g.opening_name = name
        if args.chess960:
            number = numbers[n // 2 % len(numbers)]
            g.start_fen = start_fen(number)
            g.opening_name = f"Chess960 start position {number}"
        games.append(g)

    def run(g):
        nonlocal after_decision
        try:
            g.play()
        except Exception as error:  # a referee or tool fault: the game is left unfinished
            g.result, g.reason = "*", f"tool error: {error}"
            traceback.print_exc()
        with lock:
            finished.append(g)
            with open(pgn_path, "a") as f:
                f.write(pgn(g, setup, args.event))
            pts = sum(1.0 if (x.result == "1-0") == x.a_white else 0.0
                      for x in finished if x.result not in ("*", "1/2-1/2"))
            pts += 0.5 * sum(1 for x in finished if x.result == "1/2-1/2")
            played = sum(1 for x in finished if x.result != "*")
            white, black = ("A", "B") if g.a_white else ("B", "A")
            print(f"game {g.number}: {setup.names[white]} - {setup.names[black]} {g.result} "
                  f"({g.reason}, {len(g.moves)} plies); A {pts:g}/{played}", flush=True)
            if test:
                if test.decision:
                    after_decision += 1
                elif test.add(g):
                    print(test.progress(), flush=True)
        shutil.rmtree(g.folder, ignore_errors=True)

    started = play_all(games, args.concurrency, run, lambda: test and test.decision)
    shutil.rmtree(scratch, ignore_errors=True)

    text = summary(started, setup, args)
    if test:
        text += "\n".join(test.summary(after_decision)) + "\n"
    with open(os.path.join(args.out, "summary.txt"), "w") as f:
        f.write(text)
    print(text, end="")
    return 0


if __name__ == "__main__":
    sys.exit(main())
