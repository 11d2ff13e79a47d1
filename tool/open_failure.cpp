#include "tool/open_failure.h"

#include <climits>
#include <clocale>
#include <cwchar>
#include <string>

#include "platform/platform.h"
#include "tool/messages.h"

namespace ruraza {

namespace {

// `text` in the multibyte encoding of the environment's locale, or "" when
// that encoding cannot hold all of it or the locale cannot be set.
std::string InUsersEncoding(const wchar_t* text) {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string previous = current != nullptr ? current : "C";
  std::string bytes;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    std::mbstate_t state{};
    char character[MB_LEN_MAX];
    const std::size_t length = std::wcslen(text);
    // The final zero too: it ends the text in the initial shift state.
    for (std::size_t at = 0; at <= length; ++at) {
      const std::size_t size = std::wcrtomb(character, text[at], &state);
      if (size == static_cast<std::size_t>(-1)) {
        bytes.clear();
        break;
      }
      bytes.append(character, at < length ? size : size - 1);  // not the zero itself
    }
  }
  std::setlocale(LC_CTYPE, previous.c_str());
  return bytes;
}

}  // namespace

void ReportOpenFailure(std::FILE* err) {
  if (IsTerminal(err)) {
    if (WriteToConsole(err, OPEN_FAILED_WORDS)) {
      return;
    }
    const std::string words = InUsersEncoding(OPEN_FAILED_WORDS);
    if (!words.empty()) {
      std::fwrite(words.data(), 1, words.size(), err);
      return;
    }
  }
  std::fputs(OPEN_FAILED_MESSAGE, err);
}

}  // namespace ruraza
