#include "text/layout.h"

#include <algorithm>
#include <vector>

namespace text {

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
// long vowel mark, the wave dash of ranges) or end with (opening marks and
// the wave dash).
bool NoBreakBefore(char32_t point) {
  static const std::u32string marks =
      U"、。，．・：；？！ー）」』】〕〉》ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ々～〜),.:;?!"
      U"]}";
  return marks.find(point) != std::u32string::npos;
}

bool NoBreakAfter(char32_t point) {
  static const std::u32string marks = U"（「『【〔〈《～〜([{";
  return marks.find(point) != std::u32string::npos;
}

// The punctuation that ends a phrase.
bool IsClosing(char32_t point) {
  static const std::u32string marks = U"、。，．・：；？！）」』】〕〉》),.:;?!]}";
  return marks.find(point) != std::u32string::npos;
}

bool IsHiragana(char32_t point) { return point >= 0x3041 && point <= 0x309F; }

// Katakana with its long vowel mark and small kana, half-width too; not the
// middle dot ・, which parts words.
bool IsKatakana(char32_t point) {
  return (point >= 0x30A1 && point <= 0x30FA) || (point >= 0x30FC && point <= 0x30FF) ||
         (point >= 0x31F0 && point <= 0x31FF) || (point >= 0xFF66 && point <= 0xFF9F);
}

// Latin letters and digits, full-width too.
bool IsLatinOrDigit(char32_t point) {
  return (point >= '0' && point <= '9') || (point >= 'A' && point <= 'Z') ||
         (point >= 'a' && point <= 'z') || (point >= 0xFF10 && point <= 0xFF19) ||
         (point >= 0xFF21 && point <= 0xFF3A) || (point >= 0xFF41 && point <= 0xFF5A);
}

// The hiragana that end a phrase when a word in kanji follows: particles,
// and the endings of words that stand before a noun. After any other, such
// as the stem endings of 書き込み, 読み取り or 書き出し範囲, the kanji goes on
// the same word.
bool EndsWordBeforeKanji(char32_t point) {
  static const std::u32string particles = U"はがをにでのもとへやかてらるくたつむずな";
  return particles.find(point) != std::u32string::npos;
}

// True when a line may break between `before` and `after`, two characters
// of a word without spaces: one of them wide, no mark against it, and not
// inside a word of katakana, Latin letters and digits.
bool MayBreak(char32_t before, char32_t after) {
  const auto inWord = [](char32_t point) { return IsKatakana(point) || IsLatinOrDigit(point); };
  return (IsWide(before) || IsWide(after)) && !NoBreakBefore(after) && !NoBreakAfter(before) &&
         !(inWord(before) && inWord(after));
}

// True when a phrase ends between `before` and `after`, where a line breaks
// first: after closing punctuation, before an opening mark, or where
// hiragana meets katakana, Latin letters and digits, or (after a particle
// or such) kanji.
bool EndsPhrase(char32_t before, char32_t after) {
  if (!MayBreak(before, after)) {
    return false;
  }
  if (IsClosing(before) || NoBreakAfter(after)) {
    return true;
  }
  return IsHiragana(before) && !IsHiragana(after) && !IsClosing(after) &&
         (IsKatakana(after) || IsLatinOrDigit(after) || EndsWordBeforeKanji(before));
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

std::string Wrap(const std::string& text, std::size_t indent, std::size_t columns) {
  std::string wrapped;
  wrapped.reserve(text.size() + text.size() / (columns / 2 + 1) * (indent + 1));
  std::size_t lineColumns = 0;
  bool first = true;
  // Appends the piece [from, to) of `width` columns, after a space when
  // `space` (the first piece of a word but the first), or on a new line
  // when it does not fit.
  const auto put = [&](std::size_t from, std::size_t to, std::size_t width, bool space) {
    if (!first && lineColumns + (space ? 1 : 0) + width > columns) {
      wrapped += '\n';
      wrapped.append(indent, ' ');
      lineColumns = indent;
    } else if (space) {
      wrapped += ' ';
      lineColumns += 1;
    }
    wrapped.append(text, from, to - from);
    lineColumns += width;
    first = false;
  };
  // The most a line after the first holds.
  const std::size_t room = columns > indent ? columns - indent : 1;
  const std::string_view all(text);
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t wordEnd = text.find(' ', at);
    if (wordEnd == std::string::npos) {
      wordEnd = text.size();
    }
    if (IsAscii(all.substr(at, wordEnd - at))) {
      put(at, wordEnd, wordEnd - at, !first);  // a line breaks inside no ASCII word
      at = wordEnd + 1;
      continue;
    }
    const std::vector<Character> word = Characters(all.substr(at, wordEnd - at));
    const auto widthOf = [&](std::size_t from, std::size_t to) {
      std::size_t width = 0;
      for (std::size_t i = from; i < to; ++i) {
        width += IsWide(word[i].point) ? 2 : 1;
      }
      return width;
    };
    const auto startOf = [&](std::size_t i) {
      return at + (i < word.size() ? word[i].start : wordEnd - at);
    };
    // Puts characters [from, to) as one piece (with a space before the
    // word's first).
    const auto putCharacters = [&](std::size_t from, std::size_t to) {
      put(startOf(from), startOf(to), widthOf(from, to), from == 0 && !first);
    };
    std::size_t phraseStart = 0;
    for (std::size_t i = 1; i <= word.size(); ++i) {
      if (i < word.size() && !EndsPhrase(word[i - 1].point, word[i].point)) {
        continue;
      }
      if (widthOf(phraseStart, i) <= room) {
        putCharacters(phraseStart, i);
      } else {
        // Longer than a line: it breaks where a line may, and a piece
        // longer than a line between any two characters.
        std::size_t pieceStart = phraseStart;
        for (std::size_t j = phraseStart + 1; j <= i; ++j) {
          if (j < i && !MayBreak(word[j - 1].point, word[j].point)) {
            continue;
          }
          if (widthOf(pieceStart, j) <= room) {
            putCharacters(pieceStart, j);
          } else {
            for (std::size_t k = pieceStart; k < j; ++k) {
              putCharacters(k, k + 1);
            }
          }
          pieceStart = j;
        }
      }
      phraseStart = i;
    }
    at = wordEnd + 1;
  }
  return wrapped;
}

}  // namespace text
