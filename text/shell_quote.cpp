#include "text/shell_quote.h"

#include <algorithm>
#include <cstddef>

namespace text {

std::string ShellQuotePath(const std::string& path) {
  if (path.empty()) {
    return "''";
  }
  const std::string prefix = path[0] == '-' ? "./" : "";
  // Characters that no POSIX shell, nor bash, zsh, csh or fish, treats
  // specially anywhere in a word.
  const bool plain = std::all_of(path.begin(), path.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.' || c == '/' || c == '-' || c == '+' || c == ',' || c == ':' || c == '@';
  });
  if (plain) {
    return prefix + path;
  }
  // Within single quotes nothing is special but the quote itself, which
  // closes them: ' becomes '\'' (close, an escaped quote, open again).
  std::string quoted = "'" + prefix;
  for (const char c : path) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

std::string PowerShellQuote(const std::string& text) {
  // PowerShell closes a single-quoted string at ' and at the typographic
  // quotes U+2018..U+201B as well; each is doubled to stand for itself.
  std::string quoted = "'";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\'') {
      quoted += "''";
      continue;
    }
    // U+2018..U+201B in UTF-8: E2 80 98..9B.
    if (static_cast<unsigned char>(c) == 0xE2 && i + 2 < text.size() &&
        static_cast<unsigned char>(text[i + 1]) == 0x80 &&
        static_cast<unsigned char>(text[i + 2]) >= 0x98 &&
        static_cast<unsigned char>(text[i + 2]) <= 0x9B) {
      const std::string quote = text.substr(i, 3);
      quoted += quote + quote;
      i += 2;
      continue;
    }
    quoted += c;
  }
  return quoted + "'";
}

}  // namespace text
