// The page's iconv: code page 932 (Shift-JIS) to UTF-8, decoded by the
// browser's own Shift_JIS decoder, which has Microsoft's code page (the
// Encoding Standard's Shift_JIS). text/shift_jis.cpp converts disk and
// image names through iconv with the system's tables (Windows' API, the C
// library's iconv elsewhere); in the browser the system is the browser.
// Linked into the module instead of the C library's iconv, whose tables of
// every legacy character set are most of the module's data; the module
// converts nothing else.

#include <emscripten/emscripten.h>
#include <iconv.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace {

// The one conversion there is: its handle.
char shiftJisToUtf8;

// Decodes the `size` bytes at `bytes`, Shift-JIS, into UTF-8 at `out`, which
// has room for `room` bytes: the count written, or -1 when the bytes are not
// whole characters or the UTF-8 does not fit.
EM_JS(int, RurazaDecodeShiftJis, (const char* bytes, int size, char* out, int room), {
  let text;
  try {
    text =
        new TextDecoder('shift_jis', {fatal : true}).decode(HEAPU8.subarray(bytes, bytes + size));
  } catch (error) {
    return -1;
  }
  const utf8 = new TextEncoder().encode(text);
  if (utf8.length > room) return -1;
  HEAPU8.set(utf8, out);
  return utf8.length;
});

bool Named(const char* name, const char* expected) {
  for (; *name != '\0' || *expected != '\0'; ++name, ++expected) {
    const char lower = *name >= 'A' && *name <= 'Z' ? static_cast<char>(*name - 'A' + 'a') : *name;
    if (lower != *expected) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" {

iconv_t iconv_open(const char* to, const char* from) {
  if (Named(to, "utf-8") && (Named(from, "cp932") || Named(from, "shift_jis"))) {
    return &shiftJisToUtf8;
  }
  errno = EINVAL;
  return reinterpret_cast<iconv_t>(-1);
}

// Converts the whole input at once (the module gives it one character at a
// time); a call without input resets nothing, as the conversion keeps no
// state.
std::size_t iconv(iconv_t cd, char** in, std::size_t* inLeft, char** out, std::size_t* outLeft) {
  if (cd != &shiftJisToUtf8) {
    errno = EBADF;
    return static_cast<std::size_t>(-1);
  }
  if (in == nullptr || *in == nullptr || *inLeft == 0) {
    return 0;
  }
  const int written =
      RurazaDecodeShiftJis(*in, static_cast<int>(*inLeft), *out, static_cast<int>(*outLeft));
  if (written < 0) {
    errno = EILSEQ;
    return static_cast<std::size_t>(-1);
  }
  *in += *inLeft;
  *inLeft = 0;
  *out += written;
  *outLeft -= static_cast<std::size_t>(written);
  return 0;
}

int iconv_close(iconv_t /*cd*/) { return 0; }

}  // extern "C"
