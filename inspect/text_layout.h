// Laying out the text report on a terminal: how many columns a text takes
// (East Asian characters take two), and breaking long lines at spaces or, in
// Japanese text, between characters.

#ifndef RURAZA_INSPECT_TEXT_LAYOUT_H_
#define RURAZA_INSPECT_TEXT_LAYOUT_H_

#include <cstddef>
#include <string>

namespace inspect {

// The report's lines are at most this many columns.
inline constexpr std::size_t LINE_COLUMNS = 78;

// The number of columns `text` (UTF-8) takes on a terminal: two for the
// wide characters of the East Asian scripts and the full-width forms, one
// for any other character.
std::size_t Columns(const std::string& text);

// `text` with spaces after it up to `columns` columns (as it is when wider).
std::string PadColumns(const std::string& text, std::size_t columns);

// `text` broken into lines of at most LINE_COLUMNS columns; lines after the
// first start with `indent` spaces. Lines break at a space (which goes), or
// between two characters of which one is wide (Japanese has no spaces),
// though not before a closing mark such as 、 or 」 nor after an opening one.
// A word longer than a line stays whole.
std::string Wrap(const std::string& text, std::size_t indent);

}  // namespace inspect

#endif  // RURAZA_INSPECT_TEXT_LAYOUT_H_
