#include "inspect/text_layout.h"

#include <algorithm>
#include <vector>

namespace inspect {

std::vector<Character> Characters(std::string_view text) {
  std::vector<Character> characters;
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t point = lead;
    if (length > 1) {
      point = lead & (0x3F >> (length - 1));
      for (std::size_t i = 1; i < length; ++i) {
        if (at + i >= text.size() || (static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) {
          length = 1;
          point = lead;
          break;
        }
        point = point << 6 | (static_cast<unsigned char>(text[at + i]) & 0x3F);
      }
    }
    characters.push_back(Character{at, length, point});
    at += length;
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

bool IsAscii(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// `word` (no spaces) cut where a line may break inside it.
std::vector<std::string> Segments(const std::string& word) {
  if (IsAscii(word)) {
    return {word};  // a line breaks inside no ASCII word
  }
  const std::vector<Character> characters = Characters(word);
  std::vector<std::string> segments;
  std::size_t start = 0;
  for (std::size_t i = 1; i < characters.size(); ++i) {
    const char32_t before = characters[i - 1].point;
    const char32_t after = characters[i].point;
    if ((IsWide(before) || IsWide(after)) && !NoBreakBefore(after) && !NoBreakAfter(before)) {
      segments.push_back(word.substr(start, characters[i].start - start));
      start = characters[i].start;
    }
  }
  segments.push_back(word.substr(start));
  return segments;
}

}  // namespace

std::size_t Columns(const std::string& text) {
  if (IsAscii(text)) {
    return text.size();
  }
  std::size_t columns = 0;
  for (const Character& character : Characters(text)) {
    columns += IsWide(character.point) ? 2 : 1;
  }
  return columns;
}

std::string PadColumns(const std::string& text, std::size_t columns) {
  const std::size_t taken = Columns(text);
  return taken >= columns ? text : text + std::string(columns - taken, ' ');
}

std::string Wrap(const std::string& text, std::size_t indent) {
  std::string wrapped;
  std::size_t lineColumns = 0;
  bool first = true;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t wordEnd = text.find(' ', at);
    if (wordEnd == std::string::npos) {
      wordEnd = text.size();
    }
    const std::vector<std::string> segments = Segments(text.substr(at, wordEnd - at));
    for (std::size_t j = 0; j < segments.size(); ++j) {
      const std::size_t space = j == 0 && !first ? 1 : 0;
      const std::size_t columns = Columns(segments[j]);
      if (!first && lineColumns + space + columns > LINE_COLUMNS) {
        wrapped += '\n';
        wrapped.append(indent, ' ');
        lineColumns = indent;
      } else if (space > 0) {
        wrapped += ' ';
        lineColumns += 1;
      }
      wrapped += segments[j];
      lineColumns += columns;
      first = false;
    }
    at = wordEnd + 1;
  }
  return wrapped;
}

}  // namespace inspect
