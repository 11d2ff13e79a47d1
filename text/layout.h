// Laying out the text report on a terminal: the characters of UTF-8 text,
// how many columns a text takes (East Asian characters take two), and
// breaking long lines at spaces or, in Japanese text, between phrases.
// Part of text/ (text/language.h says what the room promises and may use).

#ifndef RURAZA_TEXT_LAYOUT_H_
#define RURAZA_TEXT_LAYOUT_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace text {

// A character of UTF-8 text: where its bytes lie and its code point.
struct Character {
  std::size_t start;   // of its bytes
  std::size_t length;  // of its bytes
  char32_t point;
};

// The characters of `text` (UTF-8); a byte that starts no whole sequence
// stands for itself, its code point the byte's value.
std::vector<Character> Characters(std::string_view text);

// The report's lines are at most this many columns.
inline constexpr std::size_t LINE_COLUMNS = 78;

// The number of columns `text` (UTF-8) takes on a terminal: two for the
// wide characters of the East Asian scripts and the full-width forms, one
// for any other character.
std::size_t Columns(const std::string& text);

// `text` with spaces after it up to `columns` columns (as it is when wider).
std::string PadColumns(const std::string& text, std::size_t columns);

// `text` broken into lines of at most `columns` columns; lines after the
// first start with `indent` spaces. Lines break at a space (which goes).
// Japanese has no spaces between its words: there a line breaks between
// phrases (after a closing mark such as 、 or 」, before an opening one, or
// where a particle meets the next word), or, where a phrase is longer than a
// line, between two characters of which one is wide. Never before a closing
// mark nor after an opening one, and never inside a word: a run of katakana
// (ー and the small kana with it), of Latin letters and digits, or the two
// together (FDCステータス). Nor at a space in Japanese where the word after it
// starts with hiragana (R4 の) or a counter (268 バイト目), or is katakana
// after a Latin word or a number (D88 ファイル), nor inside a short aside
// in parentheses that holds Japanese ((A-Z は 10-35、* はそれ以上)): such
// words go to the next line together, unless together they are longer than
// a line. Text all in ASCII breaks at any space. A word of ASCII longer than
// a line stays whole; any other is cut where it must.
std::string Wrap(const std::string& text, std::size_t indent, std::size_t columns = LINE_COLUMNS);

}  // namespace text

#endif  // RURAZA_TEXT_LAYOUT_H_
