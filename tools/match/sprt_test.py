#!/usr/bin/env python3
"""Tests of the match's sequential test: its log-likelihood ratio against the exact ratio of
the pentanomial likelihoods (maximised here by a Lagrange multiplier, with no normal model) and
against figures worked out by hand, the degenerate counts, the pairing of games that end in
any order, the decision at the bounds, and the match's stop once it is made.

usage: python3 -m unittest sprt_test   (in tools/match)"""

import math
import random
import threading
import time
import unittest
from types import SimpleNamespace

from match import play_all
from elo import elo
from sprt import LOWER, UPPER, Sprt, llr, pair_rating

SCORES = (0.0, 0.25, 0.5, 0.75, 1.0)


def logistic(e):
    return 1 / (1 + 10 ** (-e / 400))


def best_log_likelihood(counts, s):
    """The largest sum of n_i log p_i over the distributions p of the five pair scores whose
    mean is s. With d_i = x_i - s, its maximum has p_i = n_i / (N (1 + l d_i)), the multiplier l
    the root of sum n_i d_i / (1 + l d_i) = 0, which falls as l grows between the poles of the
    classes that have pairs: found by bisection."""
    n = sum(counts)
    d = [x - s for x in SCORES]
    filled = [i for i in range(5) if counts[i]]
    low = max(-1 / d[i] for i in filled if d[i] > 0)
    high = min(-1 / d[i] for i in filled if d[i] < 0)
    for _ in range(200):
        mid = (low + high) / 2
        if sum(counts[i] * d[i] / (1 + mid * d[i]) for i in filled) > 0:
            low = mid
        else:
            high = mid
    p = [counts[i] / (n * (1 + low * d[i])) for i in filled]
    assert abs(sum(p) - 1) < 1e-9 and abs(sum(q * SCORES[i] for q, i in zip(p, filled)) - s) < 1e-9
    return sum(counts[i] * math.log(q) for q, i in zip(p, filled))


def exact_llr(counts, elo0, elo1):
    return (best_log_likelihood(counts, logistic(elo1))
            - best_log_likelihood(counts, logistic(elo0)))


def game(number, result):
    """A game of the match: A has white in the odd ones, as match.py lays the pairs out."""
    return SimpleNamespace(number=number, result=result, a_white=number % 2 == 1)


# A's pair results as the two games' results, A white in the first.
PAIR = {"LL": ("0-1", "1-0"), "LD": ("0-1", "1/2-1/2"), "DD": ("1/2-1/2", "1/2-1/2"),
        "WL": ("1-0", "1-0"), "WD": ("1-0", "1/2-1/2"), "WW": ("1-0", "0-1")}


def pair_games(kinds, first=1):
    """The games of the pairs of kinds, numbered from first (an odd number)."""
    games = []
    for kind in kinds:
        for result in PAIR[kind]:
            games.append(game(first + len(games), result))
    return games


class LogLikelihoodRatio(unittest.TestCase):
    def test_close_to_the_exact_ratio(self):
        # Counts as engine matches give them, a mean above, below and at the bounds' midpoint;
        # the approximation is of the second order in the bounds' distance from the mean.
        for counts, elo0, elo1 in (([2, 6, 20, 8, 4], 0, 10),
                                   ([1, 10, 50, 12, 2], 0, 10),
                                   ([0, 3, 30, 5, 0], 0, 10),
                                   ([10, 60, 300, 90, 20], 0, 10),
                                   ([20, 80, 250, 60, 10], 0, 10),
                                   ([20, 80, 250, 60, 10], -5, 5),
                                   ([2, 6, 20, 8, 4], -10, 0),
                                   ([30, 60, 300, 70, 40], 0, 5)):
            with self.subTest(counts=counts, bounds=(elo0, elo1)):
                want = exact_llr(counts, elo0, elo1)
                self.assertAlmostEqual(llr(counts, elo0, elo1), want, delta=0.01 * abs(want))

    def test_worked_by_hand(self):
        # 40 pairs [2, 6, 20, 8, 4]: mean (6/4 + 20/2 + 8 * 3/4 + 4) / 40 = 0.5375;
        # s0 = 0.5, s1 = 1 / (1 + 10^(-10/400)) = 0.5143868;
        # r0 = (2/4 + 6/16 + 8/16 + 4/4) / 40 = 0.059375, the variance 0.059375 - 0.0375^2
        # = 0.05796875, r1 = 0.05796875 + (0.5375 - 0.5143868)^2 = 0.0585030;
        # LLR = 40/2 ln(0.059375 / 0.0585030) = 0.29592.
        self.assertAlmostEqual(llr([2, 6, 20, 8, 4], 0, 10), 0.29592, places=4)
        # The colours swapped: the same figure with the bounds mirrored.
        self.assertAlmostEqual(llr([4, 8, 20, 6, 2], -10, 0), -0.29592, places=4)
        score, diff, low, high = pair_rating([2, 6, 20, 8, 4])
        # elo(0.5375) = 26.1; the standard error sqrt(0.05796875 / 40) = 0.038068, so
        # 0.5375 -/+ 0.074614: elo(0.462886) = -25.84, elo(0.612114) = +79.25.
        self.assertEqual(round(score, 4), 0.5375)
        self.assertEqual([round(diff, 1), round(low, 1), round(high, 1)], [26.1, -25.8, 79.3])

    def test_degenerate_counts(self):
        s1 = logistic(10)
        # No pairs: no evidence either way, and no Elo.
        self.assertEqual(llr([0, 0, 0, 0, 0], 0, 10), 0.0)
        self.assertIsNone(pair_rating([0, 0, 0, 0, 0]))
        # Only wins (or only losses): the likeliest distribution with mean s puts 1 - s of the
        # pairs at the other end, so the exact ratio is N ln(s1 / s0); the approximation agrees.
        for pairs in (1, 7, 100):
            with self.subTest(pairs=pairs):
                self.assertAlmostEqual(llr([0, 0, 0, 0, pairs], 0, 10),
                                       pairs * math.log(s1 / 0.5), delta=0.002 * pairs)
                self.assertAlmostEqual(llr([pairs, 0, 0, 0, 0], 0, 10),
                                       pairs * math.log((1 - s1) / 0.5), delta=0.002 * pairs)
        # Only draws: the four empty classes at 1/1000 of a pair each give a variance of
        # 1/1000 (1/4 + 1/16 + 1/16 + 1/4) / (6 + 4/1000) = 1.04097e-4 after 6 pairs, the mean
        # is 1/2, so r0 = 1.04097e-4 and r1 = r0 + (s1 - 1/2)^2 = 3.11083e-4:
        # LLR = 6/2 ln(r0 / r1) = -3.2843, past the lower bound; 5 pairs give -2.4437, not yet.
        self.assertAlmostEqual(llr([0, 0, 6, 0, 0], 0, 10), -3.2843, places=3)
        self.assertAlmostEqual(llr([0, 0, 5, 0, 0], 0, 10), -2.4437, places=3)
        self.assertEqual(pair_rating([0, 0, 6, 0, 0]), (0.5, 0.0, 0.0, 0.0))
        self.assertEqual(pair_rating([0, 0, 0, 0, 3])[:2], (1.0, elo(1.0)))

    def test_bounds(self):
        self.assertAlmostEqual(UPPER, math.log(19))
        self.assertAlmostEqual(LOWER, -math.log(19))


class Pairs(unittest.TestCase):
    def test_games_in_any_order(self):
        # Pair 1 WL (A wins both games as white), pair 2 WW, pair 3 a tool's fault in its
        # second game, pair 4 LD, game 9 without a partner; they end second game first, pairs
        # interleaved.
        games = pair_games(["WL", "WW"]) + [game(5, "1-0"), game(6, "*")] \
            + pair_games(["LD"], 7) + [game(9, "1-0")]
        test = Sprt(0, 10)
        counted = [test.add(games[i]) for i in (1, 3, 2, 0, 5, 7, 8, 4, 6)]
        self.assertEqual(counted, [False, False, True, True, False, False, False, False, True])
        self.assertEqual(test.counts, [0, 1, 1, 0, 1])
        self.assertIsNone(test.decision)

    def test_stops_at_the_bounds(self):
        # A strong A (WD and DD in turn, a mean of 5/8) reaches H1; an even one (LD, WD and
        # four DD in turn) reaches H0; each at the first pair past its bound, and stays there.
        for kinds, decision in ((["WD", "DD"], "H1"), (["LD", "WD"] + ["DD"] * 4, "H0")):
            with self.subTest(decision=decision):
                test = Sprt(0, 10)
                before = None
                for g in pair_games(kinds * 200):
                    counts = list(test.counts)
                    if test.add(g):
                        before = counts
                    if test.decision:
                        break
                self.assertEqual(test.decision, decision)
                self.assertTrue(LOWER < llr(before, 0, 10) < UPPER)
                ratio = test.llr()
                self.assertTrue(ratio >= UPPER if decision == "H1" else ratio <= LOWER)
                counts = list(test.counts)
                self.assertFalse(test.add(game(g.number + 1, "1-0")))
                self.assertFalse(test.add(game(g.number + 2, "1-0")))
                self.assertEqual(test.counts, counts)
                self.assertIn(f"{decision} accepted after {test.pairs()} pairs",
                              test.summary()[0])


class Schedule(unittest.TestCase):
    def test_no_game_starts_after_the_stop(self):
        # Two games at once, ending in a random order; the stop comes as the third ends.
        games = list(range(20))
        ran, ended = [], []
        lock = threading.Lock()
        rng = random.Random(34)
        delays = [rng.uniform(0, 0.02) for _ in games]

        def run(g):
            with lock:
                ran.append(g)
            time.sleep(delays[g])
            with lock:
                ended.append(g)

        started = play_all(games, 2, run, lambda: len(ended) >= 3)
        self.assertEqual(started, games[:len(started)])
        self.assertEqual(sorted(ran), started)
        self.assertIn(len(started), (3, 4))
        # Without a stop every game runs once, in its order.
        ran.clear()
        ended.clear()
        self.assertEqual(play_all(games, 3, run, lambda: False), games)
        self.assertEqual(sorted(ran), games)


if __name__ == "__main__":
    unittest.main()
