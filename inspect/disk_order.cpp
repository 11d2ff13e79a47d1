/*
 * Reads a name from its end. DiskMarkerOf folds the name to plain upper-case code points, drops
 * trailing spaces and then one ')', takes the last character as the marker and accepts it if a
 * separator or disk word stands right before it. OutOfOrder does this for two names and compares
 * the values.
 */
#include "inspect/disk_order.h"

#include <array>
#include <vector>

#include "text/layout.h"

namespace inspect {

namespace {

using text::Character;
using text::Characters;

// Full-width ASCII (U+FF01..U+FF5E) and the ideographic space as their
// ASCII forms, letters in upper case.
char32_t Fold(char32_t point) {
  // U+FF42 less 0xFEE0 is 'b', which the upper-case step below makes 'B', so the width has to be
  // folded first.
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
  // Keeps the unsigned `end - word.size()` below from wrapping.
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
  if (end > 0 && text[end - 1] == ')') {
    --end;
  }
  // One character for the marker and one before it, or text[before - 1] would lie outside the
  // text.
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
  // For "GAME12" the mark is '2' and this is '1', so there is no marker.
  const char32_t separator = text[before - 1];
  static constexpr std::array<std::u32string_view, 4> WORDS = {U"DISK", U"DISC", U"SIDE",
                                                               U"ディスク"};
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
  // Equal values are in order, and a letter is not compared with a number.
  return a && b && a->kind == b->kind && a->value > b->value;
}

}  // namespace inspect
