// Paths in commands that a report gives the user to run: quoted so that each
// stays one word and runs nothing, in a POSIX shell and in PowerShell.
// Part of text/ (text/language.h says what the room promises and may use).

#ifndef RURAZA_TEXT_SHELL_QUOTE_H_
#define RURAZA_TEXT_SHELL_QUOTE_H_

#include <string>

namespace text {

// `path` quoted for a POSIX shell, so that it stays one word and runs
// nothing: as it is when it holds only characters no shell treats
// specially, else in single quotes. A path that starts with '-' gets "./"
// before it, so no command takes it for an option.
std::string ShellQuotePath(const std::string& path);

// `text` as a single-quoted PowerShell string, which expands nothing.
std::string PowerShellQuote(const std::string& text);

}  // namespace text

#endif  // RURAZA_TEXT_SHELL_QUOTE_H_
