"""A UCI program on pipes, for the match tool: start it in a folder, send lines, read lines up
to a wanted one within a time limit, and tell a timeout from the program's output ending."""

import os
import queue
import subprocess
import threading
import time

OK, TIMEOUT, ENDED = "ok", "timeout", "ended"


class Engine:
    def __init__(self, argv, cwd, stderr_path):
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
            seen.append(line)
            if done(line):
                return OK, seen

    def sync(self, seconds=10):
        """(status, lines printed before readyok)."""
        if not self.send("isready"):
            return ENDED, []
        status, lines = self.read_until(lambda l: l == "readyok", seconds)
        return status, lines[:-1] if status == OK else lines

    def exit_text(self):
        code = self.process.poll()
        if code is None:
            return "still running"
        return f"killed by signal {-code}" if code < 0 else f"exited with code {code}"

    def stop(self):
        if self.process.poll() is None:
            self.send("quit")
            try:
                self.process.stdin.close()
            except OSError:
                pass
            try:
                self.process.wait(timeout=3)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.stderr.close()


def start(argv, cwd, stderr_path, options, seconds=10):
    """A started engine after uci/uciok, the given options and isready; None if it fails."""
    os.makedirs(cwd, exist_ok=True)
    try:
        engine = Engine(argv, cwd, stderr_path)
    except OSError:
        return None
    if engine.send("uci") and engine.read_until(lambda l: l == "uciok", seconds)[0] == OK:
        for name, value in options:
            engine.send(f"setoption name {name} value {value}")
        if engine.sync(seconds)[0] == OK:
            return engine
    engine.stop()
    return None
