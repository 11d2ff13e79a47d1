#include "text/layout.h"

#include <algorithm>
#include <iterator>
#include <utility>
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

// The closing brackets, which end an aside or a quotation.
bool IsClosingBracket(char32_t point) {
  static const std::u32string marks = U"）」』】〕〉》)]}";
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
  if (IsClosingBracket(before) && IsHiragana(after)) {
    return false;  // 「完全」と, (4194304 バイト)を: the particle goes with its aside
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

namespace {

// A part of the text after which a line may break: a word of ASCII, or a
// phrase of a word with other characters.
struct Piece {
  std::size_t from;  // of its bytes in the text
  std::size_t to;
  std::size_t width;  // in columns
  bool space;         // a space stands before it (it starts a word, and not the text)
  bool ascii;
  int glue;  // how firmly it holds to the piece before it: NOT_GLUED, WORD or ASIDE
};

// How firmly a piece holds to the one before it. A line breaks between
// pieces held as a WORD only where what they hold together is longer than
// a line, and between those held as in an ASIDE only where the aside is.
constexpr int NOT_GLUED = 0;
constexpr int WORD = 1;
constexpr int ASIDE = 2;

// The pieces of `text`, split at its spaces and between the phrases of its
// words with other characters than ASCII.
std::vector<Piece> Pieces(std::string_view text) {
  std::vector<Piece> pieces;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t wordEnd = text.find(' ', at);
    if (wordEnd == std::string::npos) {
      wordEnd = text.size();
    }
    const bool space = !pieces.empty();
    if (IsAscii(text.substr(at, wordEnd - at))) {
      pieces.push_back(Piece{at, wordEnd, wordEnd - at, space, true, NOT_GLUED});
    } else {
      const std::vector<Character> word = Characters(text.substr(at, wordEnd - at));
      std::size_t phraseStart = 0;
      std::size_t width = 0;
      for (std::size_t i = 1; i <= word.size(); ++i) {
        width += IsWide(word[i - 1].point) ? 2 : 1;
        if (i < word.size() && !EndsPhrase(word[i - 1].point, word[i].point)) {
          continue;
        }
        const std::size_t to = i < word.size() ? at + word[i].start : wordEnd;
        pieces.push_back(Piece{at + word[phraseStart].start, to, width, phraseStart == 0 && space,
                               false, NOT_GLUED});
        phraseStart = i;
        width = 0;
      }
    }
    at = wordEnd + 1;
  }
  return pieces;
}

// The counters that follow a number after a space in Japanese (268 バイト目,
// 3 個, 2 回): a line never starts with one.
bool StartsWithCounter(std::string_view word) {
  static const std::string_view counters[] = {"バイト", "セクタ", "個", "目",   "枚",
                                              "回",     "行",     "件", "番目", "文字"};
  return std::any_of(std::begin(counters), std::end(counters), [word](std::string_view counter) {
    return word.substr(0, counter.size()) == counter;
  });
}

// An aside in parentheses at most this wide is not broken.
constexpr std::size_t SHORT_ASIDE_COLUMNS = 32;

// The byte ranges [open, close] of the short parenthesised asides of
// `text` that hold Japanese: (4194304 バイト), (A-Z は 10-35、* はそれ以上).
// An aside all ASCII is English, which breaks at any of its spaces.
std::vector<std::pair<std::size_t, std::size_t>> ShortAsides(std::string_view text) {
  std::vector<std::pair<std::size_t, std::size_t>> asides;
  const std::vector<Character> characters = Characters(text);
  std::vector<std::size_t> opened;  // indexes of the ( not yet closed
  for (std::size_t i = 0; i < characters.size(); ++i) {
    const char32_t point = characters[i].point;
    if (point == U'(' || point == U'（') {
      opened.push_back(i);
    } else if ((point == U')' || point == U'）') && !opened.empty()) {
      const std::size_t open = opened.back();
      opened.pop_back();
      std::size_t width = 0;
      bool ascii = true;
      for (std::size_t k = open; k <= i; ++k) {
        width += IsWide(characters[k].point) ? 2 : 1;
        ascii = ascii && characters[k].point < 0x80;
      }
      if (!ascii && width <= SHORT_ASIDE_COLUMNS) {
        asides.emplace_back(characters[open].start, characters[i].start);
      }
    }
  }
  return asides;
}

// Marks the pieces that a line must not break before: in Japanese, a word
// after a space that starts with hiragana (a particle: R4 の) or with a
// counter (268 バイト目), katakana after a Latin word or a number (D88
// ファイル), and anything inside a short aside.
void Glue(std::string_view text, std::vector<Piece>& pieces) {
  const std::vector<std::pair<std::size_t, std::size_t>> asides = ShortAsides(text);
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    Piece& piece = pieces[i];
    const Piece& before = pieces[i - 1];
    const bool inAside = std::any_of(asides.begin(), asides.end(), [&piece](const auto& aside) {
      return aside.first < piece.from && piece.from <= aside.second;
    });
    if (inAside) {
      piece.glue = ASIDE;
      continue;
    }
    if (!piece.space || piece.ascii || piece.from == piece.to || before.from == before.to) {
      continue;
    }
    const char32_t next = Characters(text.substr(piece.from, piece.to - piece.from)).front().point;
    const char32_t last =
        Characters(text.substr(before.from, before.to - before.from)).back().point;
    if (IsHiragana(next) || StartsWithCounter(text.substr(piece.from)) ||
        (IsLatinOrDigit(last) && IsKatakana(next))) {
      piece.glue = WORD;
    }
  }
}

}  // namespace

std::string Wrap(const std::string& text, std::size_t indent, std::size_t columns) {
  std::string wrapped;
  wrapped.reserve(text.size() + text.size() / (columns / 2 + 1) * (indent + 1));
  std::size_t lineColumns = 0;
  bool first = true;
  // Appends the bytes [from, to) of `width` columns, after a space when
  // `space`, or on a new line when they do not fit or `newLine` asks.
  const auto put = [&](std::size_t from, std::size_t to, std::size_t width, bool space,
                       bool newLine) {
    if (!first && (newLine || lineColumns + (space ? 1 : 0) + width > columns)) {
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
  // Puts a piece; a phrase longer than a line breaks where a line may, and
  // a part of it longer than a line between any two characters. A line
  // breaks inside no ASCII word.
  const auto putPiece = [&](const Piece& piece, bool newLine) {
    if (piece.ascii || piece.width <= room) {
      put(piece.from, piece.to, piece.width, piece.space, newLine);
      return;
    }
    const std::vector<Character> phrase = Characters(all.substr(piece.from, piece.to - piece.from));
    const auto widthOf = [&](std::size_t from, std::size_t to) {
      std::size_t width = 0;
      for (std::size_t i = from; i < to; ++i) {
        width += IsWide(phrase[i].point) ? 2 : 1;
      }
      return width;
    };
    const auto startOf = [&](std::size_t i) {
      return piece.from + (i < phrase.size() ? phrase[i].start : piece.to - piece.from);
    };
    const auto putCharacters = [&](std::size_t from, std::size_t to) {
      put(startOf(from), startOf(to), widthOf(from, to), from == 0 && piece.space,
          from == 0 && newLine);
    };
    std::size_t partStart = 0;
    for (std::size_t j = 1; j <= phrase.size(); ++j) {
      if (j < phrase.size() && !MayBreak(phrase[j - 1].point, phrase[j].point)) {
        continue;
      }
      if (widthOf(partStart, j) <= room) {
        putCharacters(partStart, j);
      } else {
        for (std::size_t k = partStart; k < j; ++k) {
          putCharacters(k, k + 1);
        }
      }
      partStart = j;
    }
  };
  std::vector<Piece> pieces = Pieces(all);
  Glue(all, pieces);
  // Lays out the pieces [from, to), keeping those glued at `firmness` or
  // more on one line: on a new one when they fit there but not on this
  // one. Those longer than a line hold only as firmly as the next level,
  // and at the last break where they must.
  const auto layOut = [&](std::size_t from, std::size_t to, int firmness,
                          const auto& self) -> void {
    for (std::size_t i = from; i < to;) {
      std::size_t end = i + 1;
      std::size_t width = pieces[i].width;
      while (end < to && pieces[end].glue >= firmness) {
        width += (pieces[end].space ? 1 : 0) + pieces[end].width;
        ++end;
      }
      if (end - i > 1 && width > room && firmness < ASIDE) {
        self(i, end, firmness + 1, self);
      } else {
        const bool newLine = end - i > 1 && width <= room &&
                             lineColumns + (pieces[i].space ? 1 : 0) + width > columns;
        for (std::size_t k = i; k < end; ++k) {
          putPiece(pieces[k], k == i && newLine);
        }
      }
      i = end;
    }
  };
  layOut(0, pieces.size(), WORD, layOut);
  return wrapped;
}

}  // namespace text
