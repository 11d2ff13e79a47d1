#!/usr/bin/env python3
"""The rooms of the source tree keep to themselves.

Fails, naming each offending include, when
- a folder includes a header of a program's folder (tool/, inspect/, put/,
  web/) other than its own: a program's code is its own, and what two
  programs share lives in a shared room (d88/, extract/, platform/, text/,
  digest/, cli/). The tests, the fuzz targets and the benchmarks (tests/,
  fuzz/, bench/) drive the programs' code and are exempt;
- anything outside tests/ includes a header of tests/: what the programs or
  other tools need of the test disks lives in d88/.

Reads every C++ file git knows of (#include "..." and <...>, a path from the
top of the clone or relative to the including file). Run from anywhere.
"""

import re
import subprocess
import sys
from pathlib import Path, PurePosixPath

PROGRAM_ROOMS = ("tool", "inspect", "put", "web")
EXEMPT = ("tests", "fuzz", "bench")
SOURCES = re.compile(r"\.(c|cc|cpp|cxx|h|hh|hpp|hxx|inc|ipp)(\.in)?$")
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')


TOP = Path(__file__).resolve().parent.parent


def normal(path):
    """The path with '.' and '..' resolved, or None when it leaves the clone."""
    parts = []
    for part in PurePosixPath(path).parts:
        if part == "..":
            if not parts:
                return None
            parts.pop()
        elif part != ".":
            parts.append(part)
    return "/".join(parts)


def target(including, name, files):
    """The file of the clone that an include names, or None for a header
    from elsewhere (the standard library, a package)."""
    beside = normal(str(PurePosixPath(including).parent / name))
    if beside in files:
        return beside
    top = normal(name)
    return top if top in files else None


def room(path):
    return path.split("/", 1)[0] if "/" in path else ""


def main():
    listed = subprocess.run(["git", "-C", str(TOP), "ls-files"], check=True, capture_output=True,
                            text=True)
    files = set(listed.stdout.splitlines())
    problems = []
    for source in sorted(f for f in files if SOURCES.search(f)):
        with open(TOP / source, encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, start=1):
                match = INCLUDE.match(line)
                header = match and target(source, match.group(1), files)
                if not header:
                    continue
                mine, theirs = room(source), room(header)
                where = f"{source}:{number}: includes {header}"
                if theirs in PROGRAM_ROOMS and mine != theirs and mine not in EXEMPT:
                    problems.append(f"{where}: {mine or 'the top'}/ reaches into the program "
                                    f"folder {theirs}/")
                if theirs == "tests" and mine != "tests":
                    problems.append(f"{where}: only tests/ includes the headers of tests/")
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} includes reach into another room", file=sys.stderr)
        return 1
    print("no folder reaches into a program's folder or tests/")
    return 0


if __name__ == "__main__":
    sys.exit(main())
