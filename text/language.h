// text/: the words every program and the page share, in one room: the
// languages and their catalogs (this header, text/catalog.h), Shift-JIS
// names as UTF-8 (text/shift_jis.h), text laid out on a terminal
// (text/layout.h), paths quoted for a shell (text/shell_quote.h) and numbers
// and bytes in hex (text/hex.h). It knows nothing of disks, reports or
// programs: it must not depend on d88/, extract/, digest/, platform/ nor any
// program's folder (tool/, inspect/, put/, web/); only on the standard
// library, the system's text conversion (iconv, Windows' code pages) and the
// message catalogs (po/).
//
// The words of the reports and messages, in one language.
//
// Texts are written in the sources in English, as format strings whose
// arguments are numbered: "offset %1$s lies beyond the disk size %2$s". A
// Language puts the arguments in place, in the words of its catalog where it
// has them; English, the language of the sources, needs no catalog. The JSON
// report's codes and names are the same in every language, so scripts never
// depend on the user's locale; its texts are in the report's language (the
// programs write the JSON in English, the page in the page's language).
//
// Catalogs: on Linux, GNU gettext's, installed beside the program
// (share/locale/LANG/LC_MESSAGES/ruraza.mo); on Windows and in the browser,
// the same catalogs compiled into the program.

#ifndef RURAZA_TEXT_LANGUAGE_H_
#define RURAZA_TEXT_LANGUAGE_H_

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace text {

class Catalog;

// Marks a text for the catalog without translating it, where it is written
// into a table and translated when used.
#define N_(text) text

class Language {
 public:
  // English: every text as the sources write it.
  Language() = default;

  // The language the user asks for: on POSIX systems by the variables
  // LANGUAGE, LC_ALL, LC_MESSAGES and LANG in gettext's order (through
  // gettext, which needs the locale to exist); on Windows by those variables
  // when set, else by the user's display language. English when the
  // catalogs have not that language. Sets the process's locale (setlocale)
  // on POSIX systems, as gettext needs.
  static Language FromEnvironment();

  // The language of an ISO 639 code ("ja", "en"; "ja-JP" and "ja_JP" too),
  // from the catalogs compiled into the program; English for any other.
  static Language ForCode(const std::string& code);

  // "ja", or "en" for English.
  const std::string& Code() const { return code; }

  // The catalog compiled into the program that this language's words come
  // from; nullptr for English, and where gettext supplies them.
  const Catalog* CompiledCatalog() const { return catalog; }

  // `text` in this language with %1$s, %2$s, ... replaced by the arguments
  // (%% is a percent sign). A placeholder without its argument stays as it is.
  std::string Format(const char* text, std::initializer_list<std::string> args = {}) const;

  // The form of `singular` or `plural` that goes with `count` in this
  // language, formatted as Format does.
  std::string Plural(const char* singular, const char* plural, std::uint64_t count,
                     std::initializer_list<std::string> args = {}) const;

 private:
  enum class Source { ENGLISH, GETTEXT, CATALOG };
  Source source = Source::ENGLISH;
  const Catalog* catalog = nullptr;
  std::string code = "en";
};

// The decimal digits of `value`, for arguments.
template <typename Integer>
std::string Num(Integer value) {
  return std::to_string(value);
}

// "A", "A and B", "A, B and C": `items` as a list in a sentence, in
// `language`'s words for the separators (the page's words.js lists so too).
std::string ListText(const std::vector<std::string>& items, const Language& language);

}  // namespace text

#endif  // RURAZA_TEXT_LANGUAGE_H_
