/*
 * Fills numbered placeholders in one pass from left to right, so a % inside an argument is copied
 * as it stands, not expanded again.
 */
#include "inspect/language.h"

#include <cstring>
#include <vector>

namespace inspect {

namespace {

std::string Substitute(const char* text, std::initializer_list<std::string> args) {
  const std::vector<std::string> values(args);
  std::string result;
  const std::size_t length = std::strlen(text);
  for (std::size_t at = 0; at < length; ++at) {
    if (text[at] != '%') {
      result += text[at];
      continue;
    }
    if (at + 1 < length && text[at + 1] == '%') {
      result += '%';
      ++at;
      continue;
    }
    // %N$s with N a single digit 1..9.
    if (at + 3 < length && text[at + 1] >= '1' && text[at + 1] <= '9' && text[at + 2] == '$' &&
        text[at + 3] == 's') {
      const auto index = static_cast<std::size_t>(text[at + 1] - '1');
      if (index < values.size()) {
        result += values[index];
        // The loop's own ++at makes this four, the length of %N$s.
        at += 3;
        continue;
      }
    }
    // With one argument, "%2$s" lands here: its % is kept and the rest follows as plain text.
    result += '%';
  }
  return result;
}

}  // namespace

std::string Language::Format(const char* text, std::initializer_list<std::string> args) const {
  return Substitute(text, args);
}

std::string Language::Plural(const char* singular, const char* plural, std::uint64_t count,
                             std::initializer_list<std::string> args) const {
  // A count of 0 takes the plural; the number shows only if args holds it.
  return Substitute(count == 1 ? singular : plural, args);
}

}  // namespace inspect
