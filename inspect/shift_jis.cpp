#include "inspect/shift_jis.h"

#include <iconv.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>

namespace inspect {

namespace {

void AppendEscaped(std::string& text, unsigned char byte) {
  char escape[5];
  std::snprintf(escape, sizeof escape, "\\x%02X", byte);
  text += escape;
}

bool IsControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// Converts as ShiftJisToUtf8 does; escapes controls too when asked.
std::string Convert(std::string_view bytes, bool escapeControls) {
  std::string text;
  iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    // C libraries without Microsoft's code page (musl, in the browser build)
    // have plain Shift-JIS, which lacks only the vendor extensions.
    cd = iconv_open("UTF-8", "SHIFT_JIS");
  }
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    // No Shift-JIS table here: ASCII as it is, everything else escaped.
    for (const char c : bytes) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x80 && !(escapeControls && IsControl(byte))) {
        text += c;
      } else {
        AppendEscaped(text, byte);
      }
    }
    return text;
  }

  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (escapeControls && IsControl(byte)) {
      AppendEscaped(text, byte);
      at += 1;
      continue;
    }
    // One character at a time: a lead byte and its trail byte at most.
    const std::size_t take = bytes.size() - at >= 2 ? 2 : 1;
    char out[8];
    for (std::size_t length = 1; length <= take; ++length) {
      char* in = const_cast<char*>(bytes.data() + at);
      std::size_t inLeft = length;
      char* outAt = out;
      std::size_t outLeft = sizeof out;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);  // reset the state
      const std::size_t result = iconv(cd, &in, &inLeft, &outAt, &outLeft);
      if (result != static_cast<std::size_t>(-1) && inLeft == 0) {
        text.append(out, static_cast<std::size_t>(outAt - out));
        at += length;
        break;
      }
      if (result == static_cast<std::size_t>(-1) && errno == EINVAL && length < take) {
        continue;  // a lead byte: try it with its trail byte
      }
      AppendEscaped(text, byte);
      at += 1;
      break;
    }
  }
  iconv_close(cd);
  return text;
}

}  // namespace

std::string ShiftJisToUtf8(std::string_view bytes) { return Convert(bytes, false); }

std::string ShiftJisToPrintable(std::string_view bytes) { return Convert(bytes, true); }

std::string EscapeControls(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsControl(byte)) {
      AppendEscaped(escaped, byte);
    } else {
      escaped += c;
    }
  }
  return escaped;
}

}  // namespace inspect
