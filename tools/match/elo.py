"""The match score as an Elo difference with a 95 % error margin, from the game scores of one
engine (1, 1/2 or 0 each): the mean score s, its standard error (the standard deviation of the
game scores over the square root of their number), elo(s) = -400 log10(1/s - 1), and the
margin from elo at s - 1.96 and s + 1.96 standard errors."""

import math


def elo(s):
    s = min(max(s, 1e-6), 1 - 1e-6)
    return -400 * math.log10(1 / s - 1)


def rating(scores):
    """(score, elo, low, high) for a list of game scores; None when there are none."""
    n = len(scores)
    if n == 0:
        return None
    mean = sum(scores) / n
    sd = math.sqrt(sum((x - mean) ** 2 for x in scores) / n)
    error = sd / math.sqrt(n)
    return mean, elo(mean), elo(mean - 1.96 * error), elo(mean + 1.96 * error)
