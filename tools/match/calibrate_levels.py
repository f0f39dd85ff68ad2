#!/usr/bin/env python3
"""Measures Velmo's levels on an outside scale: Debian's stockfish with UCI_LimitStrength and
UCI_Elo (1350 to 2850) at 10+0.1. Each level from 1350 up plays stockfish set to the same
rating; a level below 1350 plays the level above it in the chain (which is measured against
stockfish or against the next one up), so its rating is the rating of that opponent plus the
Elo difference found, and the margins add up along the chain. Prints the table of the README:
setting, measured rating, its 95 % margin, games.

    tools/match/calibrate_levels.py build/velmo [--games 60] [--jobs 4] [--out DIR]

Run it again after any change of the search or of the levels."""
import argparse
import math
import os
import re
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
# (setting, opponent): ("SF", rating) is stockfish at that UCI_Elo, ("V", setting) a level.
POINTS = [(2000, ("SF", 2000)), (1800, ("SF", 1800)), (1600, ("SF", 1600)),
          (1400, ("SF", 1400)), (1100, ("SF", 1350)), (800, ("V", 1100)), (600, ("V", 800))]


def play(velmo, stockfish, setting, opponent, games, concurrency, out):
    kind, rating = opponent
    folder = os.path.join(out, f"level{setting}")
    b = stockfish if kind == "SF" else velmo
    command = [sys.executable, os.path.join(HERE, "match.py"), velmo, b,
               "--name-a", f"Velmo {setting}", "--name-b", f"{kind} {rating}",
               "--games", str(games), "--tc", "10+0.1", "--concurrency", str(concurrency),
               "--option", "Hash=64", "--option-a", "UCI_LimitStrength=true",
               "--option-a", f"UCI_Elo={setting}", "--option-b", "UCI_LimitStrength=true",
               "--option-b", f"UCI_Elo={rating}", "--referee", stockfish, "--out", folder]
    subprocess.run(command, stdout=subprocess.DEVNULL, check=True)
    with open(os.path.join(folder, "summary.txt")) as f:
        text = f.read()
    found = re.search(r"Elo difference A - B: ([-+]?[\d.]+) \+/- ([\d.]+)", text)
    return float(found.group(1)), float(found.group(2))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("velmo")
    parser.add_argument("--stockfish", default="/usr/games/stockfish")
    parser.add_argument("--games", type=int, default=60)
    parser.add_argument("--jobs", type=int, default=4, help="matches at once")
    parser.add_argument("--concurrency", type=int, default=3, help="games at once in a match")
    parser.add_argument("--out", default=None)
    args = parser.parse_args()
    out = args.out or tempfile.mkdtemp(prefix="levels-")
    velmo = os.path.abspath(args.velmo)
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        results = dict(zip([p[0] for p in POINTS], pool.map(
            lambda p: play(velmo, args.stockfish, p[0], p[1], args.games, args.concurrency, out),
            POINTS)))
    measured = {}
    print("| setting | measured | 95 % margin | games | opponent |")
    print("|---|---|---|---|---|")
    for setting, (kind, rating) in POINTS:
        difference, margin = results[setting]
        if kind == "SF":
            measured[setting] = (rating + difference, margin)
        else:
            base, base_margin = measured[rating]
            measured[setting] = (base + difference, math.hypot(base_margin, margin))
        value, spread = measured[setting]
        against = f"stockfish UCI_Elo {rating}" if kind == "SF" else f"level {rating}"
        print(f"| {setting} | {value:.0f} | ±{spread:.0f} | {args.games} | {against} |")
    print(f"(games and summaries in {out})")


if __name__ == "__main__":
    sys.exit(main())
