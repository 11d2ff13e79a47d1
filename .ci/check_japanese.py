#!/usr/bin/env python3
"""Reports the Japanese forms that the project's texts do not use.

Usage: check_japanese.py FILE...

Every Japanese text says one concept with one term: ディスクイメージ (not
ディスクイメージファイル or イメージファイル), ディスクファイル (not
フロッピーディスクファイル), 超える (not 越える), N バイト目 (not バイト N),
読み込み中に変更された (not 読み取り中に変わった), アクセス権 (not
パーミッション), FDC ステータス (not FDC 状態), 違うディスク (not 誤ったディスク),
サンプル (not 見本), 1 つ (not ひとつ or 一つ), and a Latin word and the katakana
after it spaced (FDC ステータス, BPS パッチ, D88 ファイル). Man pages and the
command line's messages say ディレクトリ; the page says フォルダ.

Which texts are the command line's: a man page (a .1 or .1.in file, or a
file under man/) whole; in a message catalog (.po), a translation (msgstr)
whose source references name anything outside web/. Other files (Markdown,
the page's sources) are checked for everything but フォルダ. In a catalog
only translations are read; in a man page, comment lines are skipped.

Prints FILE:LINE: the form found and the one to use, for every finding, and
exits 1 when there is any.
"""

import re
import sys
from pathlib import Path

# (pattern, what to say). Alternatives are tried left to right at each
# place, so a longer form is reported once, not also as its shorter part.
FORMS = [
    (r"ディスクイメージファイル", "ディスクイメージ (or ディスクファイル for the .d88 file)"),
    (r"フロッピーディスクファイル", "ディスクファイル"),
    (r"イメージファイル", "ディスクイメージ (short: イメージ)"),
    (r"越え", "超え (exceed: 超える)"),
    # "bytes 3..5": a number or a printf argument after バイト.
    (r"バイト[ \u3000]?(?:\d|%(?:\d+\$)?[sdu])", "N バイト目"),
    (r"読み取り中に変わ", "読み込み中に変更された"),
    (r"パーミッション", "アクセス権"),
    (r"FDC[ \u3000]*状態", "FDC ステータス"),
    (r"誤ったディスク", "違うディスク"),
    (r"見本", "サンプル"),
    (r"ひとつ|一つ", "1 つ"),
    (r"(?:FDC|BPS|D88)[\u30A1-\u30FA\u30FC]+", "a space between the Latin word and the katakana"),
]
FOLDER = (r"フォルダ", "ディレクトリ (man pages and the command line)")


def compile_forms(forms):
    return re.compile("|".join(f"({pattern})" for pattern, _ in forms))


def findings(text, forms, pattern):
    for match in pattern.finditer(text):
        index = next(i for i, group in enumerate(match.groups()) if group is not None)
        yield match.group(0), forms[index][1]


def is_man_page(path):
    return path.name.endswith((".1", ".1.in")) or "man" in path.parts


def catalog_lines(lines):
    """(line number, translated text, is command-line text) of a .po file."""
    references = []
    in_translation = False
    command_line = False
    for number, line in enumerate(lines, 1):
        stripped = line.strip()
        if not stripped:
            references, in_translation = [], False
        elif stripped.startswith("#:"):
            references += stripped[2:].split()
        elif stripped.startswith("#"):
            continue
        elif stripped.startswith("msgid"):
            in_translation = False
            command_line = any(not ref.startswith("web/") for ref in references)
        elif stripped.startswith("msgstr"):
            in_translation = True
            yield number, stripped, command_line
        elif stripped.startswith('"') and in_translation:
            yield number, stripped, command_line


def checked_lines(path, lines):
    """(line number, text, is command-line text) of the lines to check."""
    if path.suffix == ".po":
        yield from catalog_lines(lines)
        return
    man = is_man_page(path)
    for number, line in enumerate(lines, 1):
        if man and line.startswith((".\\\"", "'\\\"")):
            continue
        yield number, line, man


def main(argv):
    if len(argv) < 2:
        print("usage: check_japanese.py FILE...", file=sys.stderr)
        return 2
    general = compile_forms(FORMS)
    with_folder = compile_forms(FORMS + [FOLDER])
    found = 0
    for name in argv[1:]:
        path = Path(name)
        try:
            lines = path.read_text(encoding="utf-8").splitlines()
        except (OSError, UnicodeDecodeError) as error:
            print(f"{name}: {error}", file=sys.stderr)
            return 2
        for number, text, command_line in checked_lines(path, lines):
            forms = FORMS + [FOLDER] if command_line else FORMS
            pattern = with_folder if command_line else general
            for form, instead in findings(text, forms, pattern):
                print(f"{name}:{number}: 「{form}」: use {instead}")
                found += 1
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
