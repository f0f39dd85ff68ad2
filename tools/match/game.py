"""One game of the match: two UCI engines on a clock with increment, stockfish as referee.

Each engine gets wtime/btime/winc/binc with every go; its clock loses the time from go to
bestmove and gains the increment after the move. A side loses on an illegal move, on its
program ending (a crash), on a "resign" line, and on time when a move takes longer than its
clock plus the grace. The game is drawn on stalemate, threefold repetition, the fifty-move rule
and insufficient material. With adjudication on, it is also won when both engines' scores put
one side more than 1000 centipawns ahead for 4 moves each in a row, and drawn from move 81 on
when both scores stay within 10 centipawns for 10 moves each."""

import os

from referee import Referee, insufficient, san
from uci_engine import ENDED, OK, TIMEOUT, bestmove, position, start

MATE = 100000
WIN_CP, WIN_PLIES = 1000, 8
DRAW_CP, DRAW_PLIES, DRAW_FROM_PLY = 10, 20, 160


def score_of(lines):
    """The last score among the info lines, from the mover's side; None if there is none."""
    for line in reversed(lines):
        words = line.split()
        if words[:1] == ["info"] and "score" in words:
            i = words.index("score")
            try:
                kind, value = words[i + 1], int(words[i + 2])
            except (IndexError, ValueError):
                return None
            if kind == "cp":
                return value
            return MATE - abs(value) if value > 0 else -(MATE - abs(value))
    return None


def adjudicate(scores, plies):
    """("1-0" | "0-1" | "1/2-1/2", why) when the scores (white's view, one a ply) settle it."""
    last = scores[-WIN_PLIES:]
    if len(last) == WIN_PLIES and None not in last:
        if all(s > WIN_CP for s in last):
            return "1-0", "adjudicated: both engines see white winning"
        if all(s < -WIN_CP for s in last):
            return "0-1", "adjudicated: both engines see black winning"
    last = scores[-DRAW_PLIES:]
    if plies >= DRAW_FROM_PLY and len(last) == DRAW_PLIES and None not in last \
            and all(abs(s) < DRAW_CP for s in last):
        return "1/2-1/2", "adjudicated: both engines see a level game"
    return None


class Game:
    """Plays one game; the outcome is in the attributes once play() returns."""

    def __init__(self, number, opening, a_white, setup, folder):
        self.number, self.opening, self.a_white = number, opening, a_white
        self.setup, self.folder = setup, folder
        self.start_fen = None  # a Chess960 game's start position; None: the standard one
        self.moves, self.sans, self.scores = [], [], []
        self.result, self.reason = "*", ""
        self.loser = None  # "A" or "B" when a fault (time, illegal move, crash) decided it
        self.fault = None  # "time", "illegal", "crash", "resign"
        self.adjudicated = False
        self.overstep = {"A": 0, "B": 0}  # moves past the clock but within the grace

    def side_of(self, white):
        return "A" if white == self.a_white else "B"

    def lose(self, white, fault, reason):
        self.result = "0-1" if white else "1-0"
        self.loser, self.fault, self.reason = self.side_of(white), fault, reason

    def play(self):
        s = self.setup
        referee = Referee.start(s.referee, os.path.join(self.folder, "referee"),
                                self.start_fen is not None)
        engines = {}
        try:
            for side in "AB":
                work = os.path.join(self.folder, side)
                engines[side] = start(s.argv[side], work,
                                      os.path.join(self.folder, side + ".stderr"),
                                      s.options + s.own_options[side])
                if engines[side] is None:
                    self.lose((side == "A") == self.a_white, "crash",
                              f"{s.names[side]} did not start")
                    return
                engines[side].send("ucinewgame")
                engines[side].sync()
            self._moves(referee, engines)
        finally:
            for engine in engines.values():
                if engine:
                    engine.stop()
            referee.stop()

    def _moves(self, referee, engines):
        s = self.setup
        clock = {True: s.base_ms, False: s.base_ms}
        keys = {}
        resigned = None
        while True:
            facts = referee.look(self.moves, self.start_fen)
            keys[facts["key"]] = keys.get(facts["key"], 0) + 1
            white = facts["white_to_move"]
            if self.sans and facts["in_check"]:
                self.sans[-1] += "#" if not facts["legal"] else "+"
            if resigned is not None:
                self.lose(resigned, "resign", f"{s.names[self.side_of(resigned)]} resigns")
                return
            if not facts["legal"]:
                if facts["in_check"]:
                    self.result, self.reason = ("0-1" if white else "1-0"), "checkmate"
                else:
                    self.result, self.reason = "1/2-1/2", "stalemate"
                return
            for over, why in ((keys[facts["key"]] >= 3, "threefold repetition"),
                              (facts["halfmoves"] >= 100, "fifty-move rule"),
                              (insufficient(facts["board"]), "insufficient material")):
                if over:
                    self.result, self.reason = "1/2-1/2", why
                    return
            if len(self.moves) < len(self.opening):
                move = self.opening[len(self.moves)]
                if move not in facts["legal"]:
                    raise ValueError(f"opening move {move} is not legal")
                self.sans.append(san(move, facts))
                self.moves.append(move)
                continue
            if s.adjudicate:
                verdict = adjudicate(self.scores, len(self.moves))
                if verdict:
                    (self.result, self.reason), self.adjudicated = verdict, True
                    return

            side = self.side_of(white)
            engine, name = engines[side], s.names[side]
            left = clock[white]
            engine.send(position(self.moves, self.start_fen))
            go = (f"go wtime {max(clock[True], 1)} btime {max(clock[False], 1)} "
                  f"winc {s.inc_ms} binc {s.inc_ms}")
            status, lines, used = engine.go(go, (left + s.grace_ms) / 1000)
            if status == ENDED:
                self.lose(white, "crash", f"{name} crashed ({engine.exit_text()})")
                return
            if status == TIMEOUT or used > left + s.grace_ms:
                self.lose(white, "time", f"{name} lost on time ({used:.0f} ms used, "
                                         f"{left:.0f} ms on its clock)")
                return
            move = bestmove(lines)
            if move not in facts["legal"]:
                self.lose(white, "illegal", f"{name} played the illegal move {move!r}")
                return
            if used > left:
                self.overstep[side] += 1
            clock[white] = left - used + s.inc_ms
            score = score_of(lines)
            self.scores.append(None if score is None else (score if white else -score))
            self.sans.append(san(move, facts))
            self.moves.append(move)
            status, after = engine.sync()
            if status != OK:
                self.lose(white, "crash", f"{name} crashed after its move "
                                          f"({engine.exit_text()})")
                return
            if "resign" in after:
                resigned = white
