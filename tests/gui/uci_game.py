#!/usr/bin/env python3
"""Whole games of Velmo (UCI, on a short clock) against stockfish at its lowest strength.

Stockfish is both the opponent and the referee: before every move it lists the legal moves
of the position ("go perft 1") and reports its key and checkers ("d"), so the script knows
when the game is over and can check every move Velmo plays and every result line it prints.
Fails on an illegal move, a legal move Velmo refuses, a missing bestmove, a loss on time, a
result line that does not match the board, or Velmo dying.

usage: uci_game.py VELMO [--games N] [--plies N] [--dir FOLDER]
"""

import argparse
import os
import sys
import tempfile

# The UCI client and the referee are the match tool's.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tools", "match"))
from referee import Referee, find_stockfish, insufficient  # noqa: E402
from uci_engine import Engine, EngineError, bestmove, position  # noqa: E402

START_MS = 10000  # Velmo's clock: 10 seconds and 0.1 seconds a move
INCREMENT_MS = 100
GRACE_MS = 2000  # how long past its clock a bestmove is still waited for
STOCKFISH_MOVETIME_MS = 50


class Failure(Exception):
    pass


class OpponentReferee(Referee):
    """The referee on the stockfish Velmo plays: a missing answer fails the game like any other
    fault of that program, and its lines join the transcript of its session."""

    def ask(self, commands, done, what):
        for command in commands:
            self.engine.tell(command)
        # the failure lines of these games name the move list by the command that gives it
        return self.engine.expect(done, 10, "perft" if what == "move list" else what)


def play_game(velmo, stockfish, referee, velmo_white, max_plies):
    """One game; returns (result, how it ended, plies, Velmo's longest think in ms)."""
    velmo.tell("ucinewgame")  # a GUI sends it; Velmo answers that it does not know it
    velmo.ready()
    stockfish.tell("ucinewgame")
    stockfish.ready()
    moves, keys = [], {}
    clock = {True: START_MS, False: START_MS}  # by colour: True is white
    claims, longest = [], 0
    while True:
        facts = referee.look(moves)
        keys[facts["key"]] = keys.get(facts["key"], 0) + 1
        white = facts["white_to_move"]
        mated = not facts["legal"] and facts["in_check"]
        repeated = keys[facts["key"]] >= 3
        dead = insufficient(facts["board"])
        fifty = facts["halfmoves"] >= 100

        # Result lines printed after Velmo's last move must match the position it made.
        for claim in claims:
            truth = {"1-0 {White Mates}": mated and not white,
                     "0-1 {Black Mates}": mated and white,
                     "1/2-1/2 {50 Moves Rule}": fifty,
                     "1/2-1/2 {Repetition}": repeated,
                     "1/2-1/2 {Insufficient Material}": dead}.get(claim)
            if truth is False:
                raise Failure(f"Velmo printed {claim!r} after {position(moves)}, "
                              "but the position is no such end")
        for claim in claims:
            if claim.startswith("1/2-1/2"):
                return "1/2-1/2", "Velmo's line " + claim, len(moves), longest
        if "resign" in claims:
            return ("0-1" if velmo_white else "1-0"), "Velmo resigned", len(moves), longest
        claims = []

        if not facts["legal"]:
            if facts["in_check"]:
                return ("0-1" if white else "1-0"), "checkmate", len(moves), longest
            return "1/2-1/2", "stalemate", len(moves), longest
        if repeated:
            return "1/2-1/2", "threefold repetition", len(moves), longest
        if fifty:
            return "1/2-1/2", "fifty-move rule", len(moves), longest
        if dead:
            return "1/2-1/2", "insufficient material", len(moves), longest
        if len(moves) >= max_plies:
            return "*", f"move cap of {max_plies} plies", len(moves), longest

        if white == velmo_white:
            velmo.tell(position(moves))
            left = clock[white]
            lines, used = velmo.think(f"go wtime {clock[True]} btime {clock[False]} "
                                      f"winc {INCREMENT_MS} binc {INCREMENT_MS}",
                                      (left + GRACE_MS) / 1000)
            used = int(used)
            for line in lines:
                if line.startswith("info string Illegal move"):
                    raise Failure(f"Velmo refused a legal move: {line!r} "
                                  f"after {position(moves)}")
            move = bestmove(lines)
            if move not in facts["legal"]:
                raise Failure(f"Velmo played the illegal move {move!r} after {position(moves)} "
                              f"(legal: {' '.join(sorted(facts['legal']))})")
            if used > left:
                raise Failure(f"Velmo lost on time: {used} ms for {move} with {left} ms "
                              f"on its clock, after {position(moves)}")
            longest = max(longest, used)
            claims = [l for l in velmo.ready() if not l.startswith("info")]
        else:
            stockfish.tell(position(moves))
            lines, used = stockfish.think(f"go movetime {STOCKFISH_MOVETIME_MS}", 10)
            used = int(used)
            move = bestmove(lines)
            if move not in facts["legal"]:
                raise Failure(f"stockfish's move {move!r} is not legal here: {position(moves)}")
        clock[white] += INCREMENT_MS - used
        moves.append(move)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("velmo")
    parser.add_argument("--games", type=int, default=2, help="alternating colours")
    parser.add_argument("--plies", type=int, default=200)
    parser.add_argument("--dir", help="working folder for Velmo (default: a new one)")
    args = parser.parse_args()
    folder = args.dir or tempfile.mkdtemp(prefix="velmo-uci-")
    os.makedirs(folder, exist_ok=True)

    engines = []
    try:
        velmo = Engine([os.path.abspath(args.velmo)], folder,
                       os.path.join(folder, "velmo.stderr"), "velmo")
        engines.append(velmo)
        path = find_stockfish()
        if not path:
            raise Failure("stockfish not found (install Debian's stockfish package)")
        stockfish = Engine([path], folder, os.path.join(folder, "stockfish.stderr"), "stockfish")
        engines.append(stockfish)
        velmo.handshake()
        stockfish.handshake([("Threads", 1), ("Hash", 16), ("Skill Level", 0)])
        referee = OpponentReferee(stockfish)
        for game in range(args.games):
            velmo_white = game % 2 == 0
            result, how, plies, longest = play_game(velmo, stockfish, referee, velmo_white,
                                                    args.plies)
            colours = "Velmo-stockfish" if velmo_white else "stockfish-Velmo"
            print(f"uci game {game + 1}: {colours} {result} after {plies} plies, {how}; "
                  f"Velmo's longest move {longest} ms")
        velmo.tell("quit")
        code = velmo.wait_exit(5)
        if code is None:
            raise Failure("velmo: still running 5 s after quit")
        if code != 0:
            raise Failure(f"velmo: {velmo.exit_text()} after quit")
    except (Failure, EngineError) as failure:
        print(f"FAIL uci game: {failure}", file=sys.stderr)
        for engine in engines:
            print(f"--- last lines of the {engine.name} session:", file=sys.stderr)
            lines = [l for l in engine.transcript if not l.startswith("< info currmove")]
            for line in lines[-25:]:
                print("   " + line[:300], file=sys.stderr)
        return 1
    finally:
        for engine in engines:
            engine.stop(5)
    return 0


if __name__ == "__main__":
    sys.exit(main())
