#!/usr/bin/env python3
"""Runs the checks of the platform module's Windows side (velmo-platform-check.exe, built by
`make windows`) under wine: the file and folder calls in a scratch folder, and the line input
through a pipe that the driver fills in steps, as a GUI does.

Usage: check_platform.py [--runner CMD] PROGRAM

Prints the failed checks and "N passed, N failed"; exits 1 when any failed.
"""

import argparse
import os
import shlex
import subprocess
import sys
import tempfile
import threading
import time

TIMEOUT_SECONDS = 120


def tally(lines, totals, faults):
    for line in lines:
        if "\r" in line:
            faults.append(f"a line ends in CR: {line!r}")
        line = line.rstrip("\r")
        words = line.split()
        if len(words) == 4 and words[1] == "passed," and words[3] == "failed":
            totals[0] += int(words[0])
            totals[1] += int(words[2])
        elif line:
            faults.append(line)


def main():
    parser = argparse.ArgumentParser(description="The platform checks under wine.")
    parser.add_argument("--runner", default="wine", help="the command that starts the program")
    parser.add_argument("program")
    args = parser.parse_args()
    os.environ.setdefault("WINEDEBUG", "-all")
    command = shlex.split(args.runner) + [os.path.abspath(args.program)]
    totals, faults = [0, 0], []

    with tempfile.TemporaryDirectory(prefix="velmo-platform-") as folder:
        done = subprocess.run(command + ["files"], cwd=folder, capture_output=True,
                              timeout=TIMEOUT_SECONDS)
        tally(done.stdout.decode("latin-1").split("\n"), totals, faults)
        if done.stderr:
            faults.append(f"standard error: {done.stderr.decode('latin-1')!r}")

        program = subprocess.Popen(command + ["input"], cwd=folder, stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        # Ends a program that hangs, so that its output still ends.
        timer = threading.Timer(TIMEOUT_SECONDS, program.kill)
        timer.start()
        seen = []

        def read_until(word):
            for raw in program.stdout:
                line = raw.decode("latin-1").rstrip("\n")
                if line == word:
                    return True
                seen.append(line)
            return False

        if read_until("ready"):
            program.stdin.write(b"half ")
            program.stdin.flush()
            time.sleep(0.5)
            program.stdin.write(b"and rest\nsecond\n")
            program.stdin.flush()
            if read_until("next"):
                program.stdin.write(b"third\r\n")
                program.stdin.flush()
                time.sleep(0.3)
        program.stdin.close()
        seen += [raw.decode("latin-1").rstrip("\n") for raw in program.stdout]
        status = program.wait()
        timer.cancel()
        tally(seen, totals, faults)
        errors = program.stderr.read()
        if errors:
            faults.append(f"standard error: {errors.decode('latin-1')!r}")
        if status != 0 and not faults:
            faults.append(f"exit status {status}")

    for fault in faults:
        print(fault)
    failed = totals[1] + (1 if faults and totals[1] == 0 else 0)
    print(f"{totals[0]} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
