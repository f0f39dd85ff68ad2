"""Stockfish as the referee of a game: the legal moves of a position ("go perft 1"), its key,
checkers and FEN ("d"); and from these the end rules the caller judges itself (insufficient
material) and the SAN of a move for the PGN. The match starts a stockfish of its own for it;
the UCI games of tests/gui ask the stockfish they play against."""

import os
import shutil

from uci_engine import OK, position, start


def find_stockfish():
    path = os.environ.get("PATH", "") + os.pathsep + "/usr/games"
    return shutil.which("stockfish", path=path)


class RefereeError(Exception):
    pass


class Referee:
    def __init__(self, engine):
        self.engine = engine

    @classmethod
    def start(cls, path, folder, chess960=False):
        """A referee on a stockfish of its own, started in the folder; for Chess960 games it
        reads and writes castlings as the king taking its own rook."""
        options = [("Threads", 1), ("Hash", 1)] + ([("UCI_Chess960", "true")] if chess960 else [])
        engine = start([path], folder, os.path.join(folder, "referee.stderr"), options)
        if engine is None:
            raise RefereeError(f"the referee {path} did not start")
        return cls(engine)

    def ask(self, commands, done, what):
        """The lines that answer the commands, up to the one for which done() holds; what names
        the answer for the error when it does not come."""
        for command in commands:
            self.engine.send(command)
        status, lines = self.engine.read_until(done, 10)
        if status != OK:
            raise RefereeError(f"the referee gave no {what} ({status})")
        return lines

    def look(self, moves, fen=None):
        """Facts of the position after the moves from the start position (or from fen)."""
        facts = {}
        for line in self.ask([position(moves, fen), "d"], lambda l: l.startswith("Checkers:"),
                             "board"):
            key, _, value = line.partition(": ")
            facts[key] = value.strip()
        lines = self.ask(["go perft 1"], lambda l: l.startswith("Nodes searched"), "move list")
        legal = {l.split(":")[0] for l in lines if ": " in l and not l.startswith("Nodes")}
        fen = facts["Fen"].split()
        return {"legal": legal, "in_check": facts["Checkers"] != "", "key": facts["Key"],
                "board": fen[0], "white_to_move": fen[1] == "w", "halfmoves": int(fen[4])}

    def stop(self):
        self.engine.stop()


def squares(board):
    """The men of a FEN placement by square name, e.g. {"e1": "K", "e8": "k", ...}."""
    men = {}
    for row, text in enumerate(board.split("/")):
        file = 0
        for c in text:
            if c.isdigit():
                file += int(c)
            else:
                men["abcdefgh"[file] + str(8 - row)] = c
                file += 1
    return men


def insufficient(board):
    """No sequence of legal moves can mate: kings alone, one minor piece in all, or bishops
    only, all on squares of one colour."""
    men = squares(board)
    if any(c in "pPrRqQ" for c in men.values()):
        return False
    minors = [(c, sq) for sq, c in men.items() if c in "nNbB"]
    if len(minors) <= 1:
        return True
    if any(c in "nN" for c, _ in minors):
        return False
    colours = {("abcdefgh".index(sq[0]) + int(sq[1])) % 2 for _, sq in minors}
    return len(colours) == 1


def san(move, facts):
    """The SAN of a legal move, without its check sign (that needs the next position)."""
    men = squares(facts["board"])
    frm, to, promotion = move[:2], move[2:4], move[4:]
    man = men[frm]
    kind = man.upper()
    if kind == "K" and abs(ord(frm[0]) - ord(to[0])) == 2 and men.get(to) is None:
        return "O-O" if to[0] == "g" else "O-O-O"
    if kind == "K" and men.get(to) == ("R" if man.isupper() else "r"):  # Chess960: onto its rook
        return "O-O" if to[0] > frm[0] else "O-O-O"
    if kind == "P":
        text = (frm[0] + "x" if frm[0] != to[0] else "") + to
        return text + ("=" + promotion.upper() if promotion else "")
    rivals = [m[:2] for m in facts["legal"]
              if m[2:4] == to and m[:2] != frm and men.get(m[:2]) == man]
    which = ""
    if rivals:
        if all(r[0] != frm[0] for r in rivals):
            which = frm[0]
        elif all(r[1] != frm[1] for r in rivals):
            which = frm[1]
        else:
            which = frm
    return kind + which + ("x" if to in men else "") + to
