// Image names as text: D88 names are 8-bit, most often Japanese in Shift-JIS
// (code page 932).
// Part of text/ (text/language.h says what the room promises and may use).

#ifndef RURAZA_TEXT_SHIFT_JIS_H_
#define RURAZA_TEXT_SHIFT_JIS_H_

#include <string>
#include <string_view>

namespace text {

// Converts Shift-JIS (code page 932) bytes to UTF-8 with the system's own
// tables. A byte that does not start a valid character, or a lead byte
// without its second byte, becomes the four characters \xNN (upper-case hex)
// and conversion goes on with the next byte, so the result is valid UTF-8
// for any input. ASCII bytes stand for themselves.
std::string ShiftJisToUtf8(std::string_view bytes);

// The same, with ASCII control characters (0x00..0x1F, 0x7F) also written
// as \xNN, so that a name cannot move a terminal's cursor or colours.
std::string ShiftJisToPrintable(std::string_view bytes);

// `text` with control characters written as \xNN, byte by byte, for file
// names that are shown as they are: the C0 controls and DEL, the C1
// controls (U+0080..U+009F, and the bytes 0x80..0x9F where they start no
// UTF-8 character), and the bidirectional marks, embeddings, overrides and
// isolates (U+061C, U+200E, U+200F, U+202A..U+202E, U+2066..U+2069).
std::string EscapeControls(std::string_view text);

}  // namespace text

#endif  // RURAZA_TEXT_SHIFT_JIS_H_
