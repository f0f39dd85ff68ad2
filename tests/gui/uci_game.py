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
import queue
import shutil
import subprocess
import sys
import tempfile
import threading
import time

START_MS = 10000  # Velmo's clock: 10 seconds and 0.1 seconds a move
INCREMENT_MS = 100
GRACE_MS = 2000  # how long past its clock a bestmove is still waited for
STOCKFISH_MOVETIME_MS = 50


class Failure(Exception):
    pass


class Engine:
    """A UCI program on pipes; every line it prints is kept for the failure report."""

    def __init__(self, name, argv, cwd):
        self.name = name
        self.transcript = []
        self.stderr = open(os.path.join(cwd, name + ".stderr"), "w")
        self.process = subprocess.Popen(
            argv, cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            stderr=self.stderr, text=True, bufsize=1)
        self.lines = queue.Queue()
        threading.Thread(target=self._pump, daemon=True).start()

    def _pump(self):
        for line in self.process.stdout:
            self.lines.put(line.rstrip("\r\n"))
        self.lines.put(None)

    def send(self, text):
        self.transcript.append("> " + text)
        try:
            self.process.stdin.write(text + "\n")
            self.process.stdin.flush()
        except (BrokenPipeError, OSError):
            raise Failure(f"{self.name}: cannot write {text!r}: {self.exit_text()}")

    def exit_text(self):
        try:
            code = self.process.wait(timeout=2)
        except subprocess.TimeoutExpired:
            return "still running"
        return f"killed by signal {-code}" if code < 0 else f"exited with code {code}"

    def read_until(self, done, seconds, what):
        """Lines up to and including the first one for which done() holds."""
        deadline = time.monotonic() + seconds
        seen = []
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise Failure(f"{self.name}: no {what} within {seconds:.1f} s")
            try:
                line = self.lines.get(timeout=left)
            except queue.Empty:
                continue
            if line is None:
                raise Failure(f"{self.name}: output ended while waiting for {what} "
                              f"({self.exit_text()})")
            self.transcript.append("< " + line)
            seen.append(line)
            if done(line):
                return seen

    def sync(self, seconds=10):
        """Lines printed before the answer to isready."""
        self.send("isready")
        return self.read_until(lambda l: l == "readyok", seconds, "readyok")[:-1]

    def stop(self):
        if self.process.poll() is None:
            try:
                self.send("quit")
                self.process.stdin.close()
            except (Failure, OSError):
                pass
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.stderr.close()


class Referee:
    """Facts about a position, from stockfish."""

    def __init__(self, engine):
        self.engine = engine

    def look(self, moves):
        self.engine.send(position(moves))
        self.engine.send("d")
        facts = {}
        for line in self.engine.read_until(lambda l: l.startswith("Checkers:"), 10, "board"):
            key, _, value = line.partition(": ")
            facts[key] = value.strip()
        self.engine.send("go perft 1")
        lines = self.engine.read_until(lambda l: l.startswith("Nodes searched"), 10, "perft")
        legal = {l.split(":")[0] for l in lines if ": " in l and not l.startswith("Nodes")}
        fen = facts["Fen"].split()
        return {"legal": legal, "in_check": facts["Checkers"] != "", "key": facts["Key"],
                "board": fen[0], "white_to_move": fen[1] == "w", "halfmoves": int(fen[4])}


def position(moves):
    return "position startpos" + (" moves " + " ".join(moves) if moves else "")


def insufficient(board):
    """Whether no sequence of legal moves can mate on a FEN placement: kings alone, one knight
    or bishop in all, or bishops only, all on squares of one colour."""
    if any(c in board for c in "pPrRqQ"):
        return False
    colours, minors = set(), 0
    for rank, row in enumerate(board.split("/")):
        file = 0
        for c in row:
            if c.isdigit():
                file += int(c)
                continue
            if c in "nNbB":
                minors += 1
                colours.add("knight" if c in "nN" else (rank + file) % 2)
            file += 1
    return minors <= 1 or ("knight" not in colours and len(colours) == 1)


def find_stockfish():
    path = os.environ.get("PATH", "") + os.pathsep + "/usr/games"
    found = shutil.which("stockfish", path=path)
    if not found:
        raise Failure("stockfish not found (install Debian's stockfish package)")
    return found


def handshake(engine):
    engine.send("uci")
    engine.read_until(lambda l: l == "uciok", 10, "uciok")


def play_game(velmo, stockfish, referee, velmo_white, max_plies):
    """One game; returns (result, how it ended, plies, Velmo's longest think in ms)."""
    velmo.send("ucinewgame")  # a GUI sends it; Velmo answers that it does not know it
    velmo.sync()
    stockfish.send("ucinewgame")
    stockfish.sync()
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
            velmo.send(position(moves))
            left = clock[white]
            velmo.send(f"go wtime {clock[True]} btime {clock[False]} "
                       f"winc {INCREMENT_MS} binc {INCREMENT_MS}")
            started = time.monotonic()
            lines = velmo.read_until(lambda l: l.startswith("bestmove"),
                                     (left + GRACE_MS) / 1000, "bestmove")
            used = int((time.monotonic() - started) * 1000)
            for line in lines:
                if line.startswith("info string Illegal move"):
                    raise Failure(f"Velmo refused a legal move: {line!r} "
                                  f"after {position(moves)}")
            move = lines[-1].split()[1] if len(lines[-1].split()) > 1 else ""
            if move not in facts["legal"]:
                raise Failure(f"Velmo played the illegal move {move!r} after {position(moves)} "
                              f"(legal: {' '.join(sorted(facts['legal']))})")
            if used > left:
                raise Failure(f"Velmo lost on time: {used} ms for {move} with {left} ms "
                              f"on its clock, after {position(moves)}")
            longest = max(longest, used)
            claims = [l for l in velmo.sync() if not l.startswith("info")]
        else:
            stockfish.send(position(moves))
            started = time.monotonic()
            stockfish.send(f"go movetime {STOCKFISH_MOVETIME_MS}")
            lines = stockfish.read_until(lambda l: l.startswith("bestmove"), 10, "bestmove")
            used = int((time.monotonic() - started) * 1000)
            move = lines[-1].split()[1]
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
        velmo = Engine("velmo", [os.path.abspath(args.velmo)], folder)
        engines.append(velmo)
        stockfish = Engine("stockfish", [find_stockfish()], folder)
        engines.append(stockfish)
        handshake(velmo)
        velmo.sync()
        handshake(stockfish)
        stockfish.send("setoption name Threads value 1")
        stockfish.send("setoption name Hash value 16")
        stockfish.send("setoption name Skill Level value 0")
        stockfish.sync()
        referee = Referee(stockfish)
        for game in range(args.games):
            velmo_white = game % 2 == 0
            result, how, plies, longest = play_game(velmo, stockfish, referee, velmo_white,
                                                    args.plies)
            colours = "Velmo-stockfish" if velmo_white else "stockfish-Velmo"
            print(f"uci game {game + 1}: {colours} {result} after {plies} plies, {how}; "
                  f"Velmo's longest move {longest} ms")
        velmo.send("quit")
        velmo.process.stdin.close()
        try:
            code = velmo.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            raise Failure("velmo: still running 5 s after quit")
        if code != 0:
            raise Failure(f"velmo: {velmo.exit_text()} after quit")
    except Failure as failure:
        print(f"FAIL uci game: {failure}", file=sys.stderr)
        for engine in engines:
            print(f"--- last lines of the {engine.name} session:", file=sys.stderr)
            lines = [l for l in engine.transcript if not l.startswith("< info currmove")]
            for line in lines[-25:]:
                print("   " + line[:300], file=sys.stderr)
        return 1
    finally:
        for engine in engines:
            engine.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
