"""Stockfish as the referee of a game: the legal moves of a position ("go perft 1"), its key,
checkers and FEN ("d"); and from these the end rules the script judges itself (insufficient
material) and the SAN of a move for the PGN."""

import os
import shutil

from uci_engine import OK, start


def find_stockfish():
    path = os.environ.get("PATH", "") + os.pathsep + "/usr/games"
    return shutil.which("stockfish", path=path)


class RefereeError(Exception):
    pass


class Referee:
    def __init__(self, path, folder):
        self.engine = start([path], folder, os.path.join(folder, "referee.stderr"),
                            [("Threads", 1), ("Hash", 1)])
        if self.engine is None:
            raise RefereeError(f"the referee {path} did not start")

    def look(self, moves):
        """Facts of the position after the moves from the start position."""
        e = self.engine
        e.send("position startpos" + (" moves " + " ".join(moves) if moves else ""))
        e.send("d")
        status, lines = e.read_until(lambda l: l.startswith("Checkers:"), 10)
        if status != OK:
            raise RefereeError(f"the referee gave no board ({status})")
        facts = {}
        for line in lines:
            key, _, value = line.partition(": ")
            facts[key] = value.strip()
        e.send("go perft 1")
        status, lines = e.read_until(lambda l: l.startswith("Nodes searched"), 10)
        if status != OK:
            raise RefereeError(f"the referee gave no move list ({status})")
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
    if kind == "K" and abs(ord(frm[0]) - ord(to[0])) == 2:
        return "O-O" if to[0] == "g" else "O-O-O"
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
