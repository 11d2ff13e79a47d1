/*
 * Finds the disk letter or digit at the end of an image's name, and builds a shell command that
 * swaps the first two images of a file. DiskMarkerOf folds the name to upper-case ASCII forms and
 * reads it from the back; OutOfOrder compares two such markers. SwapCommand only returns text and
 * runs nothing: it escapes the name, derives the target through SwappedName and quotes both for
 * the chosen shell.
 */
#include "text/disk_order.h"

#include <array>
#include <vector>

#include "text/language.h"
#include "text/layout.h"
#include "text/shell_quote.h"
#include "text/shift_jis.h"

namespace text {

namespace {

// Full-width ASCII (U+FF01..U+FF5E) and the ideographic space as their
// ASCII forms, letters in upper case.
char32_t Fold(char32_t point) {
  // Full-width forms go first so that their small letters reach the upper-casing below: U+FF42
  // becomes 'b', then 'B'.
  if (point >= 0xFF01 && point <= 0xFF5E) {
    point -= 0xFF01 - 0x21;
  } else if (point == 0x3000) {
    point = ' ';
  }
  if (point >= 'a' && point <= 'z') {
    point -= 'a' - 'A';
  }
  return point;
}

bool EndsWith(const std::vector<char32_t>& text, std::size_t end, std::u32string_view word) {
  if (end < word.size()) {
    return false;
  }
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (text[end - word.size() + i] != word[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string DiskMarker::Label() const {
  // LETTER relies on `value` starting at 1: 2 gives 'A' + 1, "B".
  return kind == Kind::LETTER ? std::string(1, static_cast<char>('A' + value - 1))
                              : std::to_string(value);
}

std::optional<DiskMarker> DiskMarkerOf(std::string_view name) {
  std::vector<char32_t> text;
  for (const Character& character : Characters(name)) {
    text.push_back(Fold(character.point));
  }
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') {
    --end;
  }
  // One ')' is dropped, but spaces before it stay: "GAME (B)" leaves 'B' last, "GAME (B )" leaves
  // a space and has no marker.
  if (end > 0 && text[end - 1] == ')') {
    --end;
  }
  // The mark needs a character before it, which keeps text[before - 1] in range.
  if (end < 2) {
    return std::nullopt;
  }
  const char32_t mark = text[end - 1];
  DiskMarker marker;
  if (mark >= 'A' && mark <= 'H') {
    marker = DiskMarker{DiskMarker::Kind::LETTER, static_cast<int>(mark - 'A') + 1};
  } else if (mark >= '1' && mark <= '9') {
    marker = DiskMarker{DiskMarker::Kind::NUMBER, static_cast<int>(mark - '0')};
  } else {
    return std::nullopt;
  }
  const std::size_t before = end - 1;
  const char32_t separator = text[before - 1];
  static constexpr std::array<std::u32string_view, 4> WORDS = {U"DISK", U"DISC", U"SIDE",
                                                               U"ディスク"};
  // Without this test a plain word could count: "GAMEA" has 'E' before its last letter and none of
  // the words, so it is refused.
  bool marked = separator == ' ' || separator == '_' || separator == '-' || separator == '(';
  for (const std::u32string_view word : WORDS) {
    marked = marked || EndsWith(text, before, word);
  }
  if (!marked) {
    return std::nullopt;
  }
  return marker;
}

bool OutOfOrder(std::string_view first, std::string_view second) {
  const std::optional<DiskMarker> a = DiskMarkerOf(first);
  const std::optional<DiskMarker> b = DiskMarkerOf(second);
  // A letter and a number cannot be ranked, and equal values are not out of order.
  return a && b && a->kind == b->kind && a->value > b->value;
}

std::string SwappedName(const std::string& fileName) {
  const std::size_t folder = fileName.find_last_of("/\\");
  const std::size_t dot = fileName.rfind('.');
  // The dot must come after the folder and not start the name: in "a.b/game" or "a/.d88" it begins
  // no extension, so the suffix goes at the end.
  if (dot != std::string::npos && dot > 0 && (folder == std::string::npos || dot > folder + 1)) {
    return fileName.substr(0, dot) + "-swapped" + fileName.substr(dot);
  }
  return fileName + "-swapped.d88";
}

std::string SwapCommand(const std::string& fileName, const SwapSpan& span, CommandShell shell) {
  // A name with control characters cannot be typed; shown escaped, it names
  // no file, and runs nothing all the same.
  const std::string name = EscapeControls(fileName);
  const std::string swapped = SwappedName(name);
  const std::string second = Num(span.end - span.split);
  if (shell == CommandShell::POSIX) {
    const std::string from = ShellQuotePath(name);
    if (span.end >= span.size) {
      return "(tail -c +" + Num(span.split + 1) + " " + from + "; head -c " + Num(span.split) +
             " " + from + ") > " + ShellQuotePath(swapped);
    }
    // tail counts from 1. With split 100, end 250 and size 300 this writes 150 bytes from byte
    // 101, then the first 100, then the rest from byte 251.
    return "(tail -c +" + Num(span.split + 1) + " " + from + " | head -c " + second + "; head -c " +
           Num(span.split) + " " + from + "; tail -c +" + Num(span.end + 1) + " " + from + ") > " +
           ShellQuotePath(swapped);
  }
  if (shell == CommandShell::POWERSHELL) {
    // .NET resolves a relative path against the process's folder, which is
    // not PowerShell's current location: both are made full first.
    std::string command =
        "$d = $PWD.ProviderPath; $b = [IO.File]::ReadAllBytes([IO.Path]::Combine($d, " +
        PowerShellQuote(name) + ")); $o = [IO.File]::Create([IO.Path]::Combine($d, " +
        PowerShellQuote(swapped) + ")); $o.Write($b, " + Num(span.split) + ", " + second +
        "); $o.Write($b, 0, " + Num(span.split) + "); ";
    // Offsets here count from 0, so the rest starts at `end` itself.
    if (span.end < span.size) {
      command += "$o.Write($b, " + Num(span.end) + ", " + Num(span.size - span.end) + "); ";
    }
    return command + "$o.Close()";
  }
  return "";
}

}  // namespace text
