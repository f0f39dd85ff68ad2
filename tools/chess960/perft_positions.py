#!/usr/bin/env python3
"""Writes a perft file of Chess960 positions: starting positions by their number (0-959) and
middle-game positions reached from them by random games that favour developing moves (so
that castlings come up with the back rank cleared). The counts come from another engine's
perft (Debian's stockfish with UCI_Chess960 set answers "go perft N"), so that the file checks
this engine's move generator against an independent one.

    tools/chess960/perft_positions.py --out tests/data/perft960.epd [--engine stockfish]

Each line is "FEN ;D1 n ;D2 n ...", the perft file format of the tests. Starting positions are
written in X-FEN (KQkq), middle-game ones as the other engine writes them (Shredder-FEN, the
rooks' files)."""
import argparse
import os
import random
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "match"))
from chess960 import start_fen  # noqa: E402  (the start positions' numbering, shared)

class Engine:
    def __init__(self, path):
        self.process = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        text=True, bufsize=1)
        self.send("uci")
        self.wait_for("uciok")
        self.send("setoption name UCI_Chess960 value true")
        self.send("isready")
        self.wait_for("readyok")

    def send(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def wait_for(self, start):
        lines = []
        while True:
            line = self.process.stdout.readline()
            if not line:
                sys.exit("the engine stopped")
            line = line.strip()
            lines.append(line)
            if line.startswith(start):
                return lines

    def moves(self, fen):
        self.send(f"position fen {fen}")
        self.send("go perft 1")
        lines = self.wait_for("Nodes searched")
        return [l.split(":")[0] for l in lines if ":" in l and not l.startswith("Nodes")]

    def fen_after(self, fen, moves):
        self.send(f"position fen {fen} moves {' '.join(moves)}")
        self.send("d")
        for line in self.wait_for("Checkers"):
            if line.startswith("Fen: "):
                return line[5:]
        sys.exit("no FEN from the engine")

    def perft(self, fen, depth):
        self.send(f"position fen {fen}")
        self.send(f"go perft {depth}")
        return int(self.wait_for("Nodes searched")[-1].split(":")[1])


def random_game(engine, fen, plies, rng):
    """The FEN after a random game of plies moves from fen, or None when it ended sooner."""
    played = []
    for _ in range(plies):
        now = engine.fen_after(fen, played) if played else fen
        moves = engine.moves(now)
        if not moves:
            return None
        board = now.split()[0].split("/")
        white = now.split()[1] == "w"
        back = board[7] if white else board[0]
        files = []
        for c in back:
            files += [None] * int(c) if c.isdigit() else [c]
        # Developing moves first: a minor piece or the queen leaving the back rank, or a
        # castling (the king onto its own rook), so that castlings get their chance.
        own = str.isupper if white else str.islower
        rank = "1" if white else "8"

        def piece_on(square):
            if square[1] != rank:
                return None
            letter = files[ord(square[0]) - ord("a")]
            return letter if letter and own(letter) else None

        castlings = [m for m in moves if (piece_on(m[:2]) or "").upper() == "K"
                     and (piece_on(m[2:4]) or "").upper() == "R"]
        developing = [m for m in moves if (piece_on(m[:2]) or "").upper() in ("N", "B", "Q")]
        if castlings and rng.random() < 0.25:
            move = rng.choice(castlings)
        elif developing and rng.random() < 0.7:
            move = rng.choice(developing)
        else:
            move = rng.choice(moves)
        played.append(move)
    return engine.fen_after(fen, played)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True)
    parser.add_argument("--engine", default="stockfish")
    parser.add_argument("--starts", type=int, default=40)
    parser.add_argument("--middle", type=int, default=70)
    parser.add_argument("--seed", type=int, default=960)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    engine = Engine(args.engine)
    lines = ["# Chess960 positions: starting positions (X-FEN) and middle-game positions "
             "(Shredder-FEN), with counts from an independent perft"]
    numbers = [518, 0, 959] + rng.sample(range(960), args.starts - 3)
    for number in numbers:
        fen = start_fen(number)
        counts = [engine.perft(fen, d) for d in range(1, 7)]
        lines.append(fen + "".join(f" ;D{d} {n}" for d, n in enumerate(counts, 1)))
    made = 0
    while made < args.middle:
        fen = random_game(engine, start_fen(rng.randrange(960)), rng.randrange(6, 30), rng)
        if fen is None:
            continue
        counts = [engine.perft(fen, d) for d in range(1, 6)]
        lines.append(fen + "".join(f" ;D{d} {n}" for d, n in enumerate(counts, 1)))
        made += 1
    with open(args.out, "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
