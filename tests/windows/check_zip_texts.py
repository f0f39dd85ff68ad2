#!/usr/bin/env python3
"""Checks the text files of the Windows zip (make package-zip): the README, the copyright file
and the three man pages are there, every line of every text file the zip holds ends in CR LF
(as Windows' editors show them), and the README and the copyright file say, line for line,
what the repository's do.

Usage: check_zip_texts.py ZIP   (from the top folder of the checkout)
"""

import sys
import zipfile
from pathlib import Path, PurePosixPath

# The zip's text files, and the repository's file each must match (None: made by the build).
TEXTS = {
    "README.md": Path("README.md"),
    "copyright.txt": Path("packaging/copyright"),
    "velmo.txt": None,
    "velmo-book.txt": None,
    "velmo-tbgen.txt": None,
}


def faults_of(zip_path):
    faults = []
    with zipfile.ZipFile(zip_path) as archive:
        members = {PurePosixPath(name).name: name for name in archive.namelist()}
        for name in TEXTS:
            if name not in members:
                faults.append(f"the zip has no {name}")
        for short, name in sorted(members.items()):
            if not short.endswith((".md", ".txt")):
                continue
            data = archive.read(name)
            lines = data.count(b"\n")
            bare = lines - data.count(b"\r\n")
            if lines == 0 or bare or not data.endswith(b"\r\n"):
                faults.append(f"{short}: {bare} of its {lines} lines end in a line feed alone")
            source = TEXTS.get(short)
            if source is not None and data.replace(b"\r\n", b"\n") != source.read_bytes():
                faults.append(f"{short} differs from {source} in more than its line ends")
    return faults


def main():
    faults = faults_of(sys.argv[1])
    for fault in faults:
        print(fault, file=sys.stderr)
    if not faults:
        print(f"the zip's {len(TEXTS)} text files end their lines in CR LF")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
