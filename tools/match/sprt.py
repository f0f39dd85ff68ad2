"""The match's sequential test: A's game pairs (one opening played twice, the colours
swapped) counted by the pair's score into five classes, the log-likelihood ratio of two Elo
bounds from those counts, the test's decision at its stopping bounds, and the Elo difference
with its 95 % margin from the spread of the pair scores.

A pair's score is A's points over its two games, 0, 1/2, 1, 3/2 or 2: the classes are LL, LD,
DD or WL, WD and WW, in that order. Pairs are the unit because the two games of one opening
are not independent (an opening that favours one colour gives one win and one loss), so the
spread of the pair scores is the one that holds for the match; the spread of the single games
overstates it and slows the test."""

import math

from elo import elo

ALPHA = BETA = 0.05
# The ratio at which the test accepts H0 (A's Elo is elo0 rather than elo1) or H1.
LOWER = math.log(BETA / (1 - ALPHA))
UPPER = math.log((1 - BETA) / ALPHA)
# The count given to a class with no pair in the ratio, so that the spread of a few pairs
# that all fall in one class is small but not zero.
EMPTY_CLASS = 1e-3
CLASS_NAMES = "LL, LD, DD/WL, WD, WW"
# A pair's score as a fraction of its two games' points, for each class.
PAIR_SCORES = (0.0, 0.25, 0.5, 0.75, 1.0)


def expected_score(e):
    """A's expected score in a game (and in a pair, as a fraction of its points) at an Elo
    difference e on the logistic scale that elo() inverts."""
    return 1 / (1 + 10 ** (-e / 400))


def llr(counts, elo0, elo1):
    """The log-likelihood ratio of H1 (A's Elo difference elo1) against H0 (elo0) from the
    pair counts of the five classes; 0 for no pairs.

    The test compares two expected scores, s0 and s1, of an otherwise unknown distribution of
    the pair score. Each hypothesis is given the pair distribution it finds likeliest: a normal
    one whose mean is held at its bound s and whose variance is fitted to the pairs, which comes
    out as the mean square distance of the pair scores from s, r(s) = var + (mean - s)^2. The
    log-likelihood of N pairs under it is -N/2 (log(2 pi r(s)) + 1), so the ratio is

        LLR = N/2 log(r(s0) / r(s1)).

    To first order in the bounds' distance from the mean this is
    N (s1 - s0) (2 mean - s0 - s1) / (2 var): it grows with the pairs when the mean lies
    beyond the midpoint of the bounds, falls when it lies short of it, and faster the smaller
    the spread. The exact ratio, the pentanomial likelihood maximised with its mean held at each
    bound, is within one per cent of the logarithmic form on counts like a match's for bounds
    ten Elo apart (the first-order form strays by a few per cent); with bounds far apart, or
    pairs nearly all drawn, the normal model runs ahead of it."""
    pairs = sum(counts)
    if pairs == 0:
        return 0.0
    filled = [max(c, EMPTY_CLASS) for c in counts]
    total = sum(filled)
    s0, s1 = expected_score(elo0), expected_score(elo1)
    r0 = sum(c * (x - s0) ** 2 for c, x in zip(filled, PAIR_SCORES)) / total
    r1 = sum(c * (x - s1) ** 2 for c, x in zip(filled, PAIR_SCORES)) / total
    return pairs / 2 * math.log(r0 / r1)


def pair_rating(counts):
    """(score, elo, low, high) from the pair counts: A's mean score, its Elo difference and the
    95 % range from the mean plus and minus 1.96 standard errors of the pair scores; None
    for no pairs."""
    pairs = sum(counts)
    if pairs == 0:
        return None
    mean = sum(c * x for c, x in zip(counts, PAIR_SCORES)) / pairs
    var = sum(c * (x - mean) ** 2 for c, x in zip(counts, PAIR_SCORES)) / pairs
    error = math.sqrt(var / pairs)
    return mean, elo(mean), elo(mean - 1.96 * error), elo(mean + 1.96 * error)


def signed(x, places):
    """x with its sign to the places given, a zero that rounds from below as +0."""
    return f"{round(x, places) + 0.0:+.{places}f}"


def a_points(game):
    """A's points in a finished game."""
    if game.result == "1/2-1/2":
        return 0.5
    return 1.0 if (game.result == "1-0") == game.a_white else 0.0


class Sprt:
    """The test of a match as its games end, in whatever order: game numbers 2k - 1 and 2k
    (from 1) are the pair of one opening, counted once both have ended; a pair with a game
    left unfinished ("*", a tool's fault) is not counted, nor an odd game without its partner.
    Once a bound is reached the decision and the counts stay as they were then."""

    def __init__(self, elo0, elo1):
        self.elo0, self.elo1 = elo0, elo1
        self.counts = [0] * 5
        self.decision = None  # "H0" or "H1" once a bound is reached
        self.waiting = {}  # pair number: its game that ended first

    def pairs(self):
        return sum(self.counts)

    def pairs_text(self):
        return f"{self.pairs()} pair" + ("" if self.pairs() == 1 else "s")

    def llr(self):
        return llr(self.counts, self.elo0, self.elo1)

    def add(self, game):
        """Takes an ended game; True when it completes a pair that the test counts."""
        if self.decision:
            return False
        pair = (game.number - 1) // 2
        other = self.waiting.pop(pair, None)
        if other is None:
            self.waiting[pair] = game
            return False
        if "*" in (game.result, other.result):
            return False
        self.counts[round(2 * (a_points(game) + a_points(other)))] += 1
        ratio = self.llr()
        if ratio >= UPPER:
            self.decision = "H1"
        elif ratio <= LOWER:
            self.decision = "H0"
        return True

    def elo_text(self, full=True):
        """A - B's Elo difference from the pairs with its 95 % margin (and range, if full)."""
        r = pair_rating(self.counts)
        if not r:
            return "none yet"
        _, diff, low, high = r
        return (f"{signed(diff, 1)} +/- {(high - low) / 2:.1f}"
                + (f" (95 %: {signed(low, 1)} .. {signed(high, 1)})" if full else ""))

    def progress(self):
        """The line printed as each counted pair ends."""
        return (f"SPRT after {self.pairs_text()}: LLR {signed(self.llr(), 2)} "
                f"({LOWER:+.2f} .. {UPPER:+.2f}), [{CLASS_NAMES}] "
                f"[{', '.join(map(str, self.counts))}], Elo {self.elo_text(False)}"
                + (f"; {self.decision} accepted" if self.decision else ""))

    def summary(self, left_over=0):
        """The summary's lines; left_over counts the games that ended after the decision."""
        if self.decision == "H1":
            verdict = (f"H1 accepted after {self.pairs_text()} (A - B nearer "
                       f"{self.elo1:g} Elo than {self.elo0:g})")
        elif self.decision == "H0":
            verdict = (f"H0 accepted after {self.pairs_text()} (A - B nearer "
                       f"{self.elo0:g} Elo than {self.elo1:g})")
        else:
            verdict = f"no decision after {self.pairs_text()}, the games' maximum played"
        lines = [f"SPRT, H0 Elo {self.elo0:g}, H1 Elo {self.elo1:g}, alpha {ALPHA:g}, "
                 f"beta {BETA:g}: {verdict}",
                 f"LLR {signed(self.llr(), 2)} (bounds {LOWER:+.2f} .. {UPPER:+.2f})",
                 f"pairs [{CLASS_NAMES}]: [{', '.join(map(str, self.counts))}]",
                 f"Elo difference A - B from the pairs: {self.elo_text()}"]
        if left_over:
            lines.append(f"games that ended after the decision, not in the test: {left_over}")
        return lines
