#!/usr/bin/env python3
"""The cost of UCI's Hash option: for each size, the time from "setoption name Hash" to the
"readyok" of the "isready" sent with it (a new table), the node rate of the first search after
it, and the same again for the size set a second time (the table kept and emptied). With
--pause the search starts that long after the readyok, as a GUI's first search comes some time
after its settings.

Usage: bench/hash_resize_bench.py [ENGINE] [--sizes MB,MB,...] [--movetime MS] [--threads N]
                                  [--pause MS]
(build/velmo, sizes 1,16,64,256,1024,4096, 2000 ms, 1 thread and no pause unless given)."""
import argparse
import os
import re
import subprocess
import tempfile
import time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("engine", nargs="?", default="build/velmo")
    parser.add_argument("--sizes", default="1,16,64,256,1024,4096")
    parser.add_argument("--movetime", type=int, default=2000)
    parser.add_argument("--threads", type=int, default=1)
    parser.add_argument("--pause", type=int, default=0)
    args = parser.parse_args()
    engine = os.path.abspath(args.engine)
    print(f"{engine}: Hash set with isready, then go movetime {args.movetime} "
          f"on {args.threads} thread(s) after {args.pause} ms")
    print(f"{'Hash MB':>8} {'readyok ms':>11} {'first nps':>11}   "
          f"{'again: readyok ms':>17} {'nps':>11}")
    for size in [int(s) for s in args.sizes.split(",")]:
        with tempfile.TemporaryDirectory() as folder:
            engine_process = subprocess.Popen([engine], cwd=folder, stdin=subprocess.PIPE,
                                              stdout=subprocess.PIPE, text=True, bufsize=1)
            session = Session(engine_process)
            session.send("uci")
            session.wait("uciok")
            session.send(f"setoption name Threads value {args.threads}")
            session.send("isready")
            session.wait("readyok")
            figures = []
            for _ in range(2):
                start = time.monotonic()
                session.send(f"setoption name Hash value {size}\nisready")
                session.wait("readyok")
                ready = (time.monotonic() - start) * 1000
                time.sleep(args.pause / 1000)
                session.send("ucinewgame\nposition startpos moves e2e4 e7e5 g1f3 b8c6")
                session.send(f"go movetime {args.movetime}")
                figures += [ready, session.search_rate()]
            session.send("quit")
            engine_process.wait()
        print(f"{size:>8} {figures[0]:>11.1f} {figures[1]:>11.0f}   "
              f"{figures[2]:>17.1f} {figures[3]:>11.0f}")


class Session:
    def __init__(self, process):
        self.process = process

    def send(self, text):
        self.process.stdin.write(text + "\n")
        self.process.stdin.flush()

    def wait(self, word):
        lines = []
        while True:
            line = self.process.stdout.readline()
            if not line:
                raise SystemExit("the engine ended")
            lines.append(line)
            if line.split()[:1] == [word]:
                return lines

    def search_rate(self):
        """The nodes per second of the last line with a node count and time before bestmove."""
        rate = 0
        for line in self.wait("bestmove"):
            nodes = re.search(r" nodes (\d+)", line)
            spent = re.search(r" time (\d+)", line)
            if nodes and spent and int(spent.group(1)) > 0:
                rate = int(nodes.group(1)) * 1000 / int(spent.group(1))
        return rate


if __name__ == "__main__":
    main()
