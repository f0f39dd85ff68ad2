#!/usr/bin/env python3
"""A GUI that dies under a long piece of work, for the Windows program under wine: its output
pipe closes (its input stays open) while the engine searches, analyses or counts a perft, and
the engine must end within moments, not at its limit. Through velmo-pipe-relay.exe --output
the engine writes to a Windows pipe, as under a Windows GUI, whose reading end the relay
closes once its own output has gone (or, with --output-for, after a time, for work that
writes nothing); started by wine directly it writes to the Linux pipe, which tells only when
a line is written (the UCI search says how it goes once a second).

Usage: check_output_gone.py RELAY PROGRAM

Prints a line per case and exits 1 when any failed.
"""

import os
import select
import subprocess
import sys
import time

# Generous for a loaded machine: the limits of these searches lie hours away.
END_SECONDS = 20


def run_case(command, text, shown):
    """Starts the command, sends the text, waits until the output shows `shown` (or a
    moment), closes the output and gives the seconds until the program ended, or None."""
    process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
    process.stdin.write(text.encode())
    process.stdin.flush()
    seen = b""
    begun = time.monotonic()
    while shown.encode() not in seen and time.monotonic() - begun < 60:
        ready, _, _ = select.select([process.stdout], [], [], 0.2)
        if ready:
            chunk = os.read(process.stdout.fileno(), 4096)
            if not chunk:
                break
            seen += chunk
    time.sleep(0.5)
    process.stdout.close()
    closed = time.monotonic()
    try:
        process.wait(timeout=END_SECONDS)
        return time.monotonic() - closed
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        return None
    finally:
        process.stdin.close()


def main():
    relay, program = sys.argv[1], sys.argv[2]
    through_relay = ["wine", relay, "--output", program]
    cases = [
        (through_relay, "uci\nposition startpos\ngo depth 40\n", "info depth 5"),
        (through_relay, "xboard\nnew\nforce\nnopost\nanalyze\n", ""),
        (["wine", relay, "--output-for", "3000", program], "perft 9\n", ""),
        (["wine", program], "uci\nposition startpos\ngo depth 40\n", "info depth 5"),
    ]
    failed = 0
    for command, text, shown in cases:
        seconds = run_case(command, text, shown)
        what = f"{'wine' if command[1] == program else 'relay'}: {text.splitlines()[-1]}"
        if seconds is None:
            failed += 1
            print(f"FAILED {what}: still running {END_SECONDS} s after its output closed")
        else:
            print(f"ok {what}: ended {seconds:.1f} s after its output closed")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
