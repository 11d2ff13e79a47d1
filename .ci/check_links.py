#!/usr/bin/env python3
"""Every relative link of the READMEs and docs/ leads somewhere.

Checks each Markdown link and image in README*.md and docs/**/*.md whose
target is no URL: the file (or folder) must exist, and an anchor (#name) must
be a heading of the Markdown file it names, as the repository host makes
anchors of headings. Prints each broken link with its place; exits 1 if any.
Run from anywhere: paths are taken from the top of the clone.
"""

import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

FENCE = re.compile(r"^ {0,3}(```|~~~)")
HEADING = re.compile(r"^ {0,3}(#{1,6})\s+(.*?)\s*#*\s*$")
CODE_SPAN = re.compile(r"`[^`]*`")
# [text](target) or ![alt](target), the text holding at most one level of
# brackets; an optional "title" after the target.
LINK = re.compile(r"!?\[(?:[^\[\]]|\[[^\[\]]*\])*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")
URL = re.compile(r"^[a-zA-Z][a-zA-Z0-9+.-]*:")


def prose_lines(text):
    """The lines outside fenced code blocks, with their numbers."""
    fenced = False
    for number, line in enumerate(text.split("\n"), start=1):
        if FENCE.match(line):
            fenced = not fenced
            continue
        if not fenced:
            yield number, line


def slug(heading):
    """The anchor of a heading: its text without markup, lower case, with
    everything but letters, digits, '_', '-' and spaces dropped and spaces
    made '-'."""
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", heading)  # a link: its text
    text = text.replace("`", "").lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path, cache={}):
    if path not in cache:
        found = set()
        for _, line in prose_lines(path.read_text(encoding="utf-8")):
            match = HEADING.match(line)
            if match:
                base = slug(match.group(2))
                name, n = base, 0
                while name in found:
                    n += 1
                    name = f"{base}-{n}"
                found.add(name)
        cache[path] = found
    return cache[path]


def links(path):
    """(line number, target) of each link, code spans left out; a link's text
    may run over a line break."""
    lines = list(prose_lines(path.read_text(encoding="utf-8")))
    text = "\n".join(CODE_SPAN.sub(lambda m: "x" * len(m.group(0)), line) for _, line in lines)
    numbers = [number for number, _ in lines]
    for match in LINK.finditer(text):
        yield numbers[text.count("\n", 0, match.start(1))], match.group(1)


def main():
    documents = sorted(ROOT.glob("README*.md")) + sorted((ROOT / "docs").rglob("*.md"))
    broken = []
    for document in documents:
        for number, target in links(document):
            if URL.match(target):
                continue
            where = f"{document.relative_to(ROOT)}:{number}: {target}"
            file_part, _, anchor = target.partition("#")
            dest = (document.parent / file_part).resolve() if file_part else document
            if not dest.exists():
                broken.append(f"{where}: no such file")
            elif anchor and dest.suffix == ".md" and anchor not in anchors(dest):
                broken.append(f"{where}: no heading makes the anchor #{anchor}")
    for line in broken:
        print(line)
    if broken:
        print(f"{len(broken)} broken links in the READMEs and docs/", file=sys.stderr)
        return 1
    print(f"the links of {len(documents)} documents lead somewhere")
    return 0


if __name__ == "__main__":
    sys.exit(main())
