#include "text/shift_jis.h"

#include <cstddef>

#include "text/hex.h"
#include "text/layout.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace text {

namespace {

void AppendEscaped(std::string& text, unsigned char byte) { text += "\\x" + HexDigits(byte, 2); }

bool IsControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// Characters that change how a terminal shows what follows: the C0 and C1
// controls (a C1 control as a byte of its own too: Characters gives a byte
// that starts no UTF-8 character as itself), DEL, and the marks, embeddings,
// overrides and isolates of bidirectional text.
bool IsControlPoint(char32_t point) {
  return point < 0x20 || (point >= 0x7F && point <= 0x9F) || point == 0x061C || point == 0x200E ||
         point == 0x200F || (point >= 0x202A && point <= 0x202E) ||
         (point >= 0x2066 && point <= 0x2069);
}

// The shape of code page 932: ASCII and half-width katakana are one byte; a
// lead byte and a trail byte make the rest. Any other byte is no character.
bool IsSingleByte(unsigned char byte) { return byte < 0x80 || (byte >= 0xA1 && byte <= 0xDF); }
bool IsLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Converts one character of code page 932 to UTF-8 with the system's own
// tables: the Windows API there, iconv elsewhere.
class CharacterConverter {
 public:
#ifdef _WIN32
  // Appends the character's UTF-8 to `text`; false when it is none.
  bool Append(const char* bytes, int length, std::string& text) {
    wchar_t wide[2];
    const int units = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes, length, wide, 2);
    if (units <= 0) {
      return false;
    }
    char utf8[8];
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, wide, units, utf8, sizeof utf8, nullptr, nullptr);
    if (size <= 0) {
      return false;
    }
    text.append(utf8, static_cast<std::size_t>(size));
    return true;
  }
#else
  CharacterConverter() : cd(iconv_open("UTF-8", "CP932")) {
    if (cd == None()) {
      // C libraries without Microsoft's code page have plain Shift-JIS,
      // which lacks only vendor extensions. (The page's module links an
      // iconv of its own, web/page_iconv.cpp: the browser's decoder.)
      cd = iconv_open("UTF-8", "SHIFT_JIS");
    }
  }
  ~CharacterConverter() {
    if (cd != None()) {
      iconv_close(cd);
    }
  }
  CharacterConverter(const CharacterConverter&) = delete;
  CharacterConverter& operator=(const CharacterConverter&) = delete;

  bool Append(const char* bytes, int length, std::string& text) {
    if (cd == None()) {
      return false;
    }
    char* in = const_cast<char*>(bytes);
    auto inLeft = static_cast<std::size_t>(length);
    char utf8[8];
    char* out = utf8;
    std::size_t outLeft = sizeof utf8;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a fresh state
    if (iconv(cd, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0) {
      return false;
    }
    text.append(utf8, static_cast<std::size_t>(out - utf8));
    return true;
  }

 private:
  static iconv_t None() { return reinterpret_cast<iconv_t>(-1); }
  iconv_t cd;
#endif
};

std::string Convert(std::string_view bytes, bool escapeControls) {
  CharacterConverter converter;
  std::string text;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (escapeControls && IsControl(byte)) {
      AppendEscaped(text, byte);
      at += 1;
    } else if (byte < 0x80) {
      text += static_cast<char>(byte);  // ASCII is itself in code page 932
      at += 1;
    } else {
      const int length = IsSingleByte(byte) ? 1 : IsLeadByte(byte) && at + 1 < bytes.size() ? 2 : 0;
      if (length > 0 && converter.Append(bytes.data() + at, length, text)) {
        at += static_cast<std::size_t>(length);
      } else {
        AppendEscaped(text, byte);  // the next byte starts afresh
        at += 1;
      }
    }
  }
  return text;
}

}  // namespace

std::string ShiftJisToUtf8(std::string_view bytes) { return Convert(bytes, false); }

std::string ShiftJisToPrintable(std::string_view bytes) { return Convert(bytes, true); }

std::string EscapeControls(std::string_view text) {
  std::string escaped;
  for (const Character& character : Characters(text)) {
    const std::string_view bytes = text.substr(character.start, character.length);
    if (IsControlPoint(character.point)) {
      for (const char byte : bytes) {
        AppendEscaped(escaped, static_cast<unsigned char>(byte));
      }
    } else {
      escaped += bytes;
    }
  }
  return escaped;
}

}  // namespace text
