#!/usr/bin/env python3
"""Runs the engine's scripted sessions against a build of it: the Windows one under wine, or
any other (the installed Debian package's, with --runner "").

The transcripts are those of tests/cli_test.cpp, in the same format: "> " lines are sent to
standard input in order, "< " lines are the exact output lines expected, "~ " lines an output
line matching a regular expression, "* " lines any number of output lines (none too) matching
one; "= NAME" starts a file of that name in the program's folder and the "| " lines after it
are its lines ("=b NAME" a binary file whose "| " lines hold decimal byte values); "@ tables"
puts the endgame tables into the folder, "@ tables NAME" into a folder of that name inside it;
"@ wait" holds the input after it back until the output has matched every "<" and "~" line
before it (as the final comparison matches them, "*" lines taking the lines they match);
"@ within SECONDS" is such a wait that the output must reach within that many seconds of the
input before it being sent (a run from a file skips it, as any wait); "#" lines are comments. The program runs in a fresh folder, must end by itself with status 0
and write nothing on standard error. Output lines must end in a line feed alone, as on Linux.

Usage: run_transcripts.py [--tables DIR] [--jobs N] [--file-input] [--runner CMD]
                          PROGRAM (TRANSCRIPT | FOLDER)...

PROGRAM is velmo.exe (or velmo); --runner is the command that starts it (default: wine, with
WINEDEBUG=-all; WINEPREFIX is taken from the environment; "" starts the program itself).
Input goes through a pipe, as GUIs give it, part by part at the waits, or with --file-input
from a file, as tests/cli_test.cpp gives it; a program reads a file whole, so transcripts with
waits are skipped then. Prints one line per transcript and "N passed, N failed" at the end
(", N skipped" after it when any was); exits 1 when any failed.

A program that never started is run once more, with a line that says so. Wine now and then
fails to start one: the kernel places a program's heap at random within a gigabyte, and now
and then the heap covers the fixed address at which wine maps the data it shares with every
program. Wine then ends with status 1 and, under WINEDEBUG=-all, says nothing; through
velmo-pipe-relay.exe, the relay says that it cannot start the program. A program that
started and answered wrongly fails at once.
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
import threading
import time
from pathlib import Path

TIMEOUT_SECONDS = 120  # a loaded two-core machine, and wine's start-up


class Transcript:
    def __init__(self, path):
        self.path = path
        self.name = re.sub(r"[^A-Za-z0-9]", "_", path.stem)
        self.parts = [b""]  # the input, cut at each wait
        self.waits = []  # for each wait: the number of expected lines before it
        self.limits = []  # for each wait: the seconds its output may take, or None
        self.expected = []  # (kind, text): '<', '~' or '*'
        self.files = []  # [name, contents]
        self.tables = False
        self.tables_folder = ""
        binary = False
        for line in path.read_bytes().decode("latin-1").split("\n"):
            if line.startswith("> ") or line == ">":
                self.parts[-1] += line[2:].encode("latin-1") + b"\n"
            elif line[:2] in ("< ", "~ ", "* ") or line == "<":
                self.expected.append((line[0], line[2:]))
            elif line == "@ wait" or line.startswith("@ within "):
                self.waits.append(len(self.expected))
                self.limits.append(float(line[9:]) if line != "@ wait" else None)
                self.parts.append(b"")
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

    @property
    def input(self):
        return b"".join(self.parts)


def output_lines(output):
    lines = output.decode("latin-1").split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    return lines


def compare(transcript, output):
    """The differences between the output and what the transcript expects (empty: none)."""
    lines = output_lines(output)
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


def reached(expected, lines):
    """Whether the complete output lines so far have matched every '<' and '~' line of
    expected, as compare matches them: True, False while one of them has no line yet, None
    once a line differs (the wait is over: the final comparison tells how)."""
    upto = 0
    for kind, text in expected:
        if kind == "*":
            pattern = re.compile(text)
            while upto < len(lines) and pattern.fullmatch(lines[upto]):
                upto += 1
            continue
        if upto >= len(lines):
            return False
        got = lines[upto]
        if (got != text) if kind == "<" else not re.fullmatch(text, got):
            return None
        upto += 1
    return True


class Session:
    """The program with its input through a pipe, its output and errors read as they come."""

    def __init__(self, command, folder):
        self.program = subprocess.Popen(command, cwd=folder, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.output, self.errors = bytearray(), bytearray()
        self.output_ended = False
        self.arrived = threading.Condition()
        self.readers = [threading.Thread(target=self.drain, args=pair, daemon=True)
                        for pair in ((self.program.stdout, self.output),
                                     (self.program.stderr, self.errors))]
        for reader in self.readers:
            reader.start()

    def drain(self, stream, into):
        while chunk := stream.read1(65536):
            with self.arrived:
                into += chunk
                self.arrived.notify_all()
        with self.arrived:
            self.output_ended |= into is self.output
            self.arrived.notify_all()

    def wait_for(self, expected, deadline):
        """Waits until the output has matched the expected lines, has gone astray or has
        ended; False when the time ran out first."""
        with self.arrived:
            while not self.output_ended:
                complete = self.output[:self.output.rfind(b"\n") + 1]
                if reached(expected, output_lines(bytes(complete))) is not False:
                    break
                left = deadline - time.monotonic()
                if left <= 0:
                    return False
                self.arrived.wait(left)
        return True

    def send(self, data):
        try:
            self.program.stdin.write(data)
            self.program.stdin.flush()
        except BrokenPipeError:
            pass  # the program has ended: what it wrote is still compared

    def end(self, deadline):
        """Closes the input and waits for the program's end; its exit status, None when it was
        ended at the deadline."""
        try:
            self.program.stdin.close()
        except BrokenPipeError:
            pass
        try:
            status = self.program.wait(max(0, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            self.program.kill()
            self.program.wait()
            status = None
        # A program that wine started through the relay may outlive a relay that was ended.
        for reader in self.readers:
            reader.join(None if status is not None else 10)
        return status


def converse(transcript, command, folder):
    """Runs the program on a pipe, each part of the input once the output has come up to the
    wait before it: its exit status, output and errors, or why it was ended before its end."""
    deadline = time.monotonic() + TIMEOUT_SECONDS
    session = Session(command, folder)
    sent = time.monotonic()  # when the part before the wait went out
    for number, part in enumerate(transcript.parts):
        if number:
            expected = transcript.expected[:transcript.waits[number - 1]]
            limit = transcript.limits[number - 1]
            until = deadline if limit is None else min(deadline, sent + limit)
            if not session.wait_for(expected, until):
                session.end(time.monotonic())
                awaited = [text for kind, text in expected if kind != "*"][-1]
                if limit is not None:
                    return f"wait {number}: the output had not come up to {awaited!r} " \
                        f"within {limit:g} seconds of the input before it"
                return f"wait {number}: the output had not come up to {awaited!r} within " \
                    f"{TIMEOUT_SECONDS} seconds"
        sent = time.monotonic()
        session.send(part)
    status = session.end(deadline)
    if status is None:
        return f"the program did not end within {TIMEOUT_SECONDS} seconds"
    return status, bytes(session.output), bytes(session.errors)


def never_started(status, output, errors):
    """Why the program is taken never to have started (None: it did start). Wine that fails
    to start a program ends with status 1 and, under WINEDEBUG=-all, says nothing: velmo
    itself ends with 0, or with a crash's code, and writes something for every transcript
    that expects output. velmo-pipe-relay.exe that cannot start it ends with 3 and says so."""
    if status == 1 and not output and not errors:
        return "exit status 1, no output and nothing on standard error: wine did not start it"
    if (status == 3 and not output
            and re.fullmatch(rb"velmo-pipe-relay: cannot start [^\n]*\n", errors)):
        return "the relay could not start it"
    return None


def run(transcript, program, runner, tables, file_input):
    """The faults of one run of the transcript, and why it is to be run again (None: it is
    not)."""
    folder = Path(tempfile.mkdtemp(prefix=f"velmo-win-{transcript.name}-"))
    try:
        for name, contents in transcript.files:
            (folder / name).write_bytes(contents)
        if transcript.tables:
            if tables is None:
                return ["needs the tables (--tables DIR)"], None
            where = folder / transcript.tables_folder
            where.mkdir(parents=True, exist_ok=True)
            for table in Path(tables).iterdir():
                shutil.copyfile(table, where / table.name)
        command = runner + [str(program)]
        if file_input:
            (folder / "input").write_bytes(transcript.input)
            with open(folder / "input", "rb") as given:
                try:
                    done = subprocess.run(command, cwd=folder, stdin=given, capture_output=True,
                                          timeout=TIMEOUT_SECONDS)
                except subprocess.TimeoutExpired:
                    return [f"the program did not end within {TIMEOUT_SECONDS} seconds"], None
            status, output, errors = done.returncode, done.stdout, done.stderr
        else:
            done = converse(transcript, command, folder)
            if isinstance(done, str):
                return [done], None
            status, output, errors = done
        if why := never_started(status, output, errors):
            return [f"never started ({why})"], why
        faults = []
        if status != 0:
            faults.append(f"exit status {status}")
        if errors:
            faults.append(f"standard error: {errors.decode('latin-1')!r}")
        return faults + compare(transcript, output), None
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

    def check(transcript):
        """The transcript's faults (None: skipped) and why it was run a second time."""
        if args.file_input and transcript.waits:
            return None, None
        faults, again = run(transcript, program, runner, args.tables, args.file_input)
        if again:
            faults = run(transcript, program, runner, args.tables, args.file_input)[0]
        return faults, again

    failed = skipped = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for transcript, (faults, again) in zip(transcripts, pool.map(check, transcripts)):
            shown = f"{transcript.path.parent.name}/{transcript.path.name}"
            if faults is None:
                print(f"skip {shown} (its waits need a pipe)")
                skipped += 1
                continue
            if again:
                print(f"retry {shown}: the program never started ({again})")
            print(f"{'FAIL' if faults else 'ok  '} {shown}")
            for fault in faults[:20]:
                print(f"     {fault}")
            failed += bool(faults)
    summary = f"{len(transcripts) - skipped - failed} passed, {failed} failed"
    print(summary + (f", {skipped} skipped" if skipped else ""))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
