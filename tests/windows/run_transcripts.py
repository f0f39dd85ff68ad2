#!/usr/bin/env python3
"""Runs the engine's scripted sessions against a build of it: the Windows one under wine, or
any other (the installed Debian package's, with --runner "").

The transcripts are those of tests/cli_test.cpp, in the same format: "> " lines are sent to
standard input in order, "< " lines are the exact output lines expected, "~ " lines an output
line matching a regular expression, "* " lines any number of output lines (none too) matching
one; "= NAME" starts a file of that name in the program's folder and the "| " lines after it
are its lines ("=b NAME" a binary file whose "| " lines hold decimal byte values); "@ tables"
puts the endgame tables into the folder, "@ tables NAME" into a folder of that name inside it;
"#" lines are comments. The program runs in a fresh folder, must end by itself with status 0
and write nothing on standard error. Output lines must end in a line feed alone, as on Linux.

Usage: run_transcripts.py [--tables DIR] [--jobs N] [--file-input] [--runner CMD]
                          PROGRAM (TRANSCRIPT | FOLDER)...

PROGRAM is velmo.exe (or velmo); --runner is the command that starts it (default: wine, with
WINEDEBUG=-all; WINEPREFIX is taken from the environment; "" starts the program itself).
Input goes through a pipe, as GUIs give it, or with --file-input from a file, as
tests/cli_test.cpp gives it. Prints one line per transcript and "N passed, N failed" at the
end; exits 1 when any failed.
"""

import argparse
import concurrent.futures
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

TIMEOUT_SECONDS = 120  # a loaded two-core machine, and wine's start-up


class Transcript:
    def __init__(self, path):
        self.path = path
        self.name = re.sub(r"[^A-Za-z0-9]", "_", path.stem)
        self.input = b""
        self.expected = []  # (kind, text): '<', '~' or '*'
        self.files = []  # [name, contents]
        self.tables = False
        self.tables_folder = ""
        binary = False
        for line in path.read_bytes().decode("latin-1").split("\n"):
            if line.startswith("> ") or line == ">":
                self.input += line[2:].encode("latin-1") + b"\n"
            elif line[:2] in ("< ", "~ ", "* ") or line == "<":
                self.expected.append((line[0], line[2:]))
            elif line == "@ tables":
                self.tables = True
            elif line.startswith("@ tables "):
                self.tables, self.tables_folder = True, line[9:]
            elif line.startswith("= "):
                self.files.append([line[2:], b""])
                binary = False
            elif line.startswith("=b "):
                self.files.append([line[3:], b""])
                binary = True
            elif (line.startswith("| ") or line == "|") and self.files:
                if binary:
                    self.files[-1][1] += bytes(int(b) for b in line[1:].split())
                else:
                    self.files[-1][1] += line[2:].encode("latin-1") + b"\n"


def compare(transcript, output):
    """The differences between the output and what the transcript expects (empty: none)."""
    lines = output.decode("latin-1").split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    faults = []
    upto = 0  # the next output line to match
    for kind, text in transcript.expected:
        if kind == "*":
            pattern = re.compile(text)
            while upto < len(lines) and pattern.fullmatch(lines[upto]):
                upto += 1
            continue
        if upto >= len(lines):
            faults.append(f"missing output line {upto + 1}: {text}")
            break
        got = lines[upto]
        if kind == "<" and got != text:
            faults.append(f"output line {upto + 1}: {got!r}, expected {text!r}")
        elif kind == "~" and not re.fullmatch(text, got):
            faults.append(f"output line {upto + 1}: {got!r} does not match {text!r}")
        upto += 1
    for extra in lines[upto:]:
        upto += 1
        faults.append(f"unexpected output line {upto}: {extra!r}")
    return faults


def run(transcript, program, runner, tables, file_input):
    folder = Path(tempfile.mkdtemp(prefix=f"velmo-win-{transcript.name}-"))
    try:
        for name, contents in transcript.files:
            (folder / name).write_bytes(contents)
        if transcript.tables:
            if tables is None:
                return ["needs the tables (--tables DIR)"]
            where = folder / transcript.tables_folder
            where.mkdir(parents=True, exist_ok=True)
            for table in Path(tables).iterdir():
                shutil.copyfile(table, where / table.name)
        command = runner + [str(program)]
        try:
            if file_input:
                (folder / "input").write_bytes(transcript.input)
                with open(folder / "input", "rb") as given:
                    done = subprocess.run(command, cwd=folder, stdin=given, capture_output=True,
                                          timeout=TIMEOUT_SECONDS)
            else:
                done = subprocess.run(command, cwd=folder, input=transcript.input,
                                      capture_output=True, timeout=TIMEOUT_SECONDS)
        except subprocess.TimeoutExpired:
            return [f"the program did not end within {TIMEOUT_SECONDS} seconds"]
        faults = []
        if done.returncode != 0:
            faults.append(f"exit status {done.returncode}")
        if done.stderr:
            faults.append(f"standard error: {done.stderr.decode('latin-1')!r}")
        return faults + compare(transcript, done.stdout)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description="Scripted sessions against velmo.exe.")
    parser.add_argument("--tables", help="folder of the generated endgame tables")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--file-input", action="store_true",
                        help="give the input as a file instead of a pipe")
    parser.add_argument("--runner", default="wine", help="the command that starts the program")
    parser.add_argument("program")
    parser.add_argument("transcripts", nargs="+")
    args = parser.parse_args()

    os.environ.setdefault("WINEDEBUG", "-all")
    runner = shlex.split(args.runner)
    program = Path(args.program).resolve()
    paths = []
    for given in map(Path, args.transcripts):
        paths += sorted(given.glob("*.txt")) if given.is_dir() else [given]
    transcripts = [Transcript(path) for path in paths]
    if not transcripts:
        print("no transcripts given", file=sys.stderr)
        return 2

    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        results = pool.map(
            lambda t: (t, run(t, program, runner, args.tables, args.file_input)), transcripts)
        for transcript, faults in results:
            print(f"{'FAIL' if faults else 'ok  '} {transcript.path.parent.name}/"
                  f"{transcript.path.name}")
            for fault in faults[:20]:
                print(f"     {fault}")
            failed += bool(faults)
    print(f"{len(transcripts) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
