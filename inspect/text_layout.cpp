#include "inspect/text_layout.h"

#include <algorithm>
#include <vector>

namespace inspect {

namespace {

// The character whose bytes start at `at` in `text`.
Character CharacterAt(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  char32_t point = lead;
  if (length > 1) {
    point = lead & (0x3F >> (length - 1));
    for (std::size_t i = 1; i < length; ++i) {
      if (at + i >= text.size() || (static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) {
        return Character{at, 1, lead};
      }
      point = point << 6 | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    }
  }
  return Character{at, length, point};
}

}  // namespace

std::vector<Character> Characters(std::string_view text) {
  std::vector<Character> characters;
  for (std::size_t at = 0; at < text.size();) {
    characters.push_back(CharacterAt(text, at));
    at += characters.back().length;
  }
  return characters;
}

namespace {

bool IsWide(char32_t point) {
  return (point >= 0x1100 && point <= 0x115F) || (point >= 0x2E80 && point <= 0xA4CF) ||
         (point >= 0xAC00 && point <= 0xD7A3) || (point >= 0xF900 && point <= 0xFAFF) ||
         (point >= 0xFE30 && point <= 0xFE4F) || (point >= 0xFF00 && point <= 0xFF60) ||
         (point >= 0xFFE0 && point <= 0xFFE6) || point >= 0x20000;
}

// Marks that a line must not start with (closing marks, small kana, the
// long vowel mark) or end with (opening marks).
bool NoBreakBefore(char32_t point) {
  static const std::u32string marks =
      U"、。，．・：；？！ー）」』】〕〉》ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ々),.:;?!]}";
  return marks.find(point) != std::u32string::npos;
}

bool NoBreakAfter(char32_t point) {
  static const std::u32string marks = U"（「『【〔〈《([{";
  return marks.find(point) != std::u32string::npos;
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::size_t Columns(const std::string& text) {
  if (IsAscii(text)) {
    return text.size();
  }
  std::size_t columns = 0;
  for (std::size_t at = 0; at < text.size();) {
    const Character character = CharacterAt(text, at);
    columns += IsWide(character.point) ? 2 : 1;
    at += character.length;
  }
  return columns;
}

std::string PadColumns(const std::string& text, std::size_t columns) {
  const std::size_t taken = Columns(text);
  return taken >= columns ? text : text + std::string(columns - taken, ' ');
}

std::string Wrap(const std::string& text, std::size_t indent) {
  std::string wrapped;
  wrapped.reserve(text.size() + text.size() / (LINE_COLUMNS / 2) * (indent + 1));
  std::size_t lineColumns = 0;
  bool first = true;
  // Appends the piece [from, to) of `columns` columns, after a space when
  // `space` (the first piece of a word but the first), or on a new line
  // when it does not fit.
  const auto put = [&](std::size_t from, std::size_t to, std::size_t columns, bool space) {
    if (!first && lineColumns + (space ? 1 : 0) + columns > LINE_COLUMNS) {
      wrapped += '\n';
      wrapped.append(indent, ' ');
      lineColumns = indent;
    } else if (space) {
      wrapped += ' ';
      lineColumns += 1;
    }
    wrapped.append(text, from, to - from);
    lineColumns += columns;
    first = false;
  };
  const std::string_view all(text);
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t wordEnd = text.find(' ', at);
    if (wordEnd == std::string::npos) {
      wordEnd = text.size();
    }
    if (IsAscii(all.substr(at, wordEnd - at))) {
      put(at, wordEnd, wordEnd - at, !first);  // a line breaks inside no ASCII word
    } else {
      // Pieces of the word: it may break between two characters of which
      // one is wide, unless a mark forbids it.
      std::size_t pieceStart = at;
      std::size_t pieceColumns = 0;
      char32_t before = 0;
      for (std::size_t i = at; i < wordEnd;) {
        const Character character = CharacterAt(all.substr(0, wordEnd), i);
        const char32_t after = character.point;
        if (i > at && (IsWide(before) || IsWide(after)) && !NoBreakBefore(after) &&
            !NoBreakAfter(before)) {
          put(pieceStart, i, pieceColumns, pieceStart == at && !first);
          pieceStart = i;
          pieceColumns = 0;
        }
        pieceColumns += IsWide(after) ? 2 : 1;
        before = after;
        i += character.length;
      }
      put(pieceStart, wordEnd, pieceColumns, pieceStart == at && !first);
    }
    at = wordEnd + 1;
  }
  return wrapped;
}

}  // namespace inspect
