"""A UCI program on pipes, for the match tool and the games of tests/gui: start it in a folder,
the uci/uciok handshake with options, send lines, read lines up to a wanted one (a bestmove and
the info lines before it, say) within a time limit, and quit it.

Two ways to hear a fault: send(), read_until(), sync() and go() return it as a status (OK,
TIMEOUT, or ENDED when the program's output ended), for a caller that judges it, as the match
does a loss on time or a crash; tell(), expect(), ready(), think() and handshake() raise an
EngineError that names the program and what it failed to answer, for a caller that stops at
the first one, as a test does. Every line either way is kept in the transcript, "> " for what
was sent and "< " for what was read, for the report of a failure."""

import os
import queue
import subprocess
import threading
import time

OK, TIMEOUT, ENDED = "ok", "timeout", "ended"


class EngineError(Exception):
    pass


def position(moves, fen=None):
    """The position command for the moves from the start position, or from fen."""
    start = f"position fen {fen}" if fen else "position startpos"
    return start + (" moves " + " ".join(moves) if moves else "")


def is_bestmove(line):
    return line.startswith("bestmove")


def bestmove(lines):
    """The move of the bestmove line that ends the lines; "" when it names none."""
    words = lines[-1].split() if lines else []
    return words[1] if len(words) > 1 else ""


class Engine:
    def __init__(self, argv, cwd, stderr_path, name="engine"):
        self.name = name
        self.transcript = []
        self.stderr = open(stderr_path, "w")
        self.process = subprocess.Popen(
            argv, cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            stderr=self.stderr, text=True, bufsize=1)
        self.lines = queue.Queue()
        self.ended = False
        threading.Thread(target=self._pump, daemon=True).start()

    def _pump(self):
        try:
            for line in self.process.stdout:
                self.lines.put(line.rstrip("\r\n"))
        except (OSError, ValueError):
            pass
        self.lines.put(None)

    def send(self, text):
        """False when the program no longer reads its input."""
        self.transcript.append("> " + text)
        try:
            self.process.stdin.write(text + "\n")
            self.process.stdin.flush()
            return True
        except (BrokenPipeError, OSError, ValueError):
            return False

    def read_until(self, done, seconds):
        """(status, lines): the lines up to and including the first for which done() holds."""
        deadline = time.monotonic() + seconds
        seen = []
        while True:
            if self.ended:
                return ENDED, seen
            left = deadline - time.monotonic()
            if left <= 0:
                return TIMEOUT, seen
            try:
                line = self.lines.get(timeout=left)
            except queue.Empty:
                continue
            if line is None:
                self.ended = True
                return ENDED, seen
            self.transcript.append("< " + line)
            seen.append(line)
            if done(line):
                return OK, seen

    def sync(self, seconds=10):
        """(status, lines printed before readyok)."""
        if not self.send("isready"):
            return ENDED, []
        status, lines = self.read_until(lambda l: l == "readyok", seconds)
        return status, lines[:-1] if status == OK else lines

    def go(self, command, seconds):
        """Sends a go command: (status, the lines up to the bestmove, milliseconds from the go
        to the bestmove or to the fault)."""
        started = time.monotonic()
        self.send(command)
        status, lines = self.read_until(is_bestmove, seconds)
        return status, lines, (time.monotonic() - started) * 1000

    def tell(self, text):
        if not self.send(text):
            raise EngineError(f"{self.name}: cannot write {text!r}: {self.exit_text(2)}")

    def expect(self, done, seconds, what):
        """The lines of read_until(); EngineError naming what was waited for unless it came."""
        status, lines = self.read_until(done, seconds)
        if status == TIMEOUT:
            raise EngineError(f"{self.name}: no {what} within {seconds:.1f} s")
        if status == ENDED:
            raise EngineError(f"{self.name}: output ended while waiting for {what} "
                              f"({self.exit_text(2)})")
        return lines

    def ready(self, seconds=10):
        """Lines printed before the answer to isready."""
        self.tell("isready")
        return self.expect(lambda l: l == "readyok", seconds, "readyok")[:-1]

    def think(self, command, seconds):
        """go() for a caller that stops at a fault: (lines, milliseconds)."""
        started = time.monotonic()
        self.tell(command)
        lines = self.expect(is_bestmove, seconds, "bestmove")
        return lines, (time.monotonic() - started) * 1000

    def handshake(self, options=(), seconds=10):
        """uci up to uciok, the options as (name, value) pairs, and isready up to readyok."""
        self.tell("uci")
        self.expect(lambda l: l == "uciok", seconds, "uciok")
        for name, value in options:
            self.tell(f"setoption name {name} value {value}")
        self.ready(seconds)

    def exit_text(self, seconds=0):
        """How the program ended, waiting for that up to the given time."""
        try:
            code = self.process.wait(timeout=seconds) if seconds else self.process.poll()
        except subprocess.TimeoutExpired:
            code = None
        if code is None:
            return "still running"
        return f"killed by signal {-code}" if code < 0 else f"exited with code {code}"

    def wait_exit(self, seconds):
        """Closes the program's input and waits for its end: the exit code, None if it runs on."""
        try:
            self.process.stdin.close()
        except OSError:
            pass
        try:
            return self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            return None

    def stop(self, seconds=3):
        """quit, and a kill when the program is still running the given time later."""
        if self.process.poll() is None:
            self.send("quit")
            if self.wait_exit(seconds) is None:
                self.process.kill()
                self.process.wait()
        self.stderr.close()


def start(argv, cwd, stderr_path, options, seconds=10):
    """A started engine after the handshake with the given options; None if it fails."""
    os.makedirs(cwd, exist_ok=True)
    try:
        engine = Engine(argv, cwd, stderr_path)
    except OSError:
        return None
    try:
        engine.handshake(options, seconds)
    except EngineError:
        engine.stop()
        return None
    return engine
