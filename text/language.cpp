/*
 * Picks the language of the program's messages and fills their placeholders. With RURAZA_GETTEXT
 * the words come from libintl; without it, from a catalog compiled into the program.
 * FromEnvironment or ForCode yields a Language whose `source` decides where Format and Plural
 * look, and both pass the chosen words to Substitute. Where no translation is found, the caller's
 * own text is used.
 */
#include "text/language.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "text/catalog.h"

#ifdef RURAZA_GETTEXT
#include <libintl.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <system_error>
#endif

#ifdef _WIN32
#include <windows.h>
#endif

#ifndef RURAZA_GETTEXT
// Written by the build from po/*.po (see po/CMakeLists.txt).
extern "C" const std::uint8_t RURAZA_CATALOG_JA[];
extern "C" const std::size_t RURAZA_CATALOG_JA_SIZE;
#endif

namespace text {

namespace {

#ifdef RURAZA_GETTEXT
constexpr char DOMAIN[] = "ruraza";
#endif

// Makes one pass over `text`, so a '%' inside an argument is never taken for a placeholder. "%2$s
// of %1$s" with "a" and "b" gives "b of a".
std::string Substitute(const char* text, std::initializer_list<std::string> args) {
  const std::string* values = args.begin();
  const std::size_t count = args.size();
  std::string result;
  const std::size_t length = std::strlen(text);
  result.reserve(length + 16 * count);
  for (std::size_t at = 0; at < length; ++at) {
    if (text[at] != '%') {
      // The text up to the next placeholder, at once.
      const char* next = static_cast<const char*>(std::memchr(text + at, '%', length - at));
      const std::size_t end = next == nullptr ? length : static_cast<std::size_t>(next - text);
      result.append(text + at, end - at);
      // One short of `end`, as the loop adds 1; `end` is past `at`, so this cannot go below 0.
      at = end - 1;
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
      if (index < count) {
        result += values[index];
        at += 3;
        continue;
      }
    }
    // A lone '%' or a number without an argument stays as written: with two arguments, "%5$s"
    // comes out unchanged.
    result += '%';
  }
  return result;
}

// The language part of a locale name or language code: "ja" of "ja_JP.UTF-8",
// "ja-JP" or "ja"; empty for "C" and "POSIX".
std::string LanguageOf(const std::string& name) {
  // With no separator `end` is npos and the whole name is kept; "C.UTF-8" is cut to "C" and so
  // gives an empty code.
  const std::size_t end = name.find_first_of("_-.@:");
  std::string language = name.substr(0, end);
  for (char& c : language) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return language == "c" || language == "posix" ? "" : language;
}

#ifdef RURAZA_GETTEXT
// Where the catalogs lie: share/locale beside the program's bin folder when
// installed, locale/ beside it in the build tree.
std::string LocaleFolder() {
  // Passing `error` keeps a failed lookup from throwing; the folder fixed at build time is then
  // the last resort.
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    const std::filesystem::path folder = self.parent_path();
    for (const std::filesystem::path& candidate :
         {folder / ".." / "share" / "locale", folder / "locale"}) {
      if (std::filesystem::is_directory(candidate, error)) {
        return candidate.string();
      }
    }
  }
  return RURAZA_LOCALEDIR;
}
#else
const Catalog* CompiledCatalogFor(const std::string& language) {
  if (language == "ja") {
    // Built on first use and kept until the program ends, so a Language may hold its address.
    static const Catalog japanese(RURAZA_CATALOG_JA, RURAZA_CATALOG_JA_SIZE);
    return japanese.Valid() ? &japanese : nullptr;
  }
  return nullptr;
}
#endif

}  // namespace

Language Language::FromEnvironment() {
  Language language;
#ifdef RURAZA_GETTEXT
  // Must come before dgettext, which translates according to the locale set here.
  if (std::setlocale(LC_ALL, "") == nullptr) {
    return language;  // the locale asked for is not installed: gettext stays English
  }
  bindtextdomain(DOMAIN, LocaleFolder().c_str());
  bind_textdomain_codeset(DOMAIN, "UTF-8");
  // gettext knows which language it speaks by the translation it gives for
  // the catalog's own header.
  const char* header = dgettext(DOMAIN, "");
  // "Language: " is 10 characters, and the tag runs from there to the line's end. Without a
  // catalog dgettext returns its argument, no tag is found and `source` is left alone.
  const char* tag = header != nullptr ? std::strstr(header, "Language: ") : nullptr;
  if (tag != nullptr) {
    language.source = Source::GETTEXT;
    language.code = LanguageOf(std::string(tag + 10, std::strcspn(tag + 10, "\n")));
  }
  return language;
#else
  // gettext's order: LANGUAGE (a list), then the first of LC_ALL,
  // LC_MESSAGES and LANG that is set.
  std::vector<std::string> wanted;
  if (const char* list = std::getenv("LANGUAGE"); list != nullptr) {
    std::string names = list;
    // "ja:en" gives "ja" at 0 and "en" at 3; then `at` is 6, past the size of 5, and the loop
    // ends.
    for (std::size_t at = 0; at <= names.size();) {
      const std::size_t end = std::min(names.find(':', at), names.size());
      wanted.push_back(names.substr(at, end - at));
      at = end + 1;
    }
  }
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] != '\0') {
      wanted.emplace_back(value);
      break;
    }
  }
#ifdef _WIN32
  if (wanted.empty()) {
    wanted.emplace_back(PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE ? "ja" : "en");
  }
#endif
  for (const std::string& name : wanted) {
    const std::string code = LanguageOf(name);
    // English needs no catalog and ends the search: "en:ja" stays English, while "fr:ja" passes
    // over "fr", which has no catalog, and takes Japanese.
    if (code == "en") {
      return language;
    }
    if (!code.empty() && CompiledCatalogFor(code) != nullptr) {
      return ForCode(code);
    }
  }
  return language;
#endif
}

Language Language::ForCode(const std::string& name) {
  Language language;
#ifndef RURAZA_GETTEXT
  const std::string code = LanguageOf(name);
  // `catalog` and Source::CATALOG are set together, since Format and Plural follow the pointer
  // without a check.
  if (const Catalog* catalog = CompiledCatalogFor(code); catalog != nullptr) {
    language.source = Source::CATALOG;
    language.catalog = catalog;
    language.code = code;
  }
#else
  (void)name;
#endif
  return language;
}

std::string Language::Format(const char* text, std::initializer_list<std::string> args) const {
  const char* words = text;
  switch (source) {
    case Source::ENGLISH:
      break;
    case Source::GETTEXT:
#ifdef RURAZA_GETTEXT
      words = dgettext(DOMAIN, text);
#endif
      break;
    case Source::CATALOG:
      if (const char* found = catalog->Find(text); found != nullptr) {
        words = found;
      }
      break;
  }
  return Substitute(words, args);
}

std::string Language::Plural(const char* singular, const char* plural, std::uint64_t count,
                             std::initializer_list<std::string> args) const {
  // The English rule, kept when no translation is found. `count` only picks the form: a number to
  // be shown must also be in `args`.
  const char* words = count == 1 ? singular : plural;
  switch (source) {
    case Source::ENGLISH:
      break;
    case Source::GETTEXT:
#ifdef RURAZA_GETTEXT
      words = dngettext(DOMAIN, singular, plural, static_cast<unsigned long>(count));
#endif
      break;
    case Source::CATALOG:
      if (const char* found = catalog->FindPlural(singular, count); found != nullptr) {
        words = found;
      }
      break;
  }
  return Substitute(words, args);
}

std::string ListText(const std::vector<std::string>& items, const Language& language) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Three items give "a, b and c" in English, two give "a and b", and one has no separator. The
    // separators go through Format, so they can be translated too.
    if (i > 0) {
      // The separators of a list: ", " between items, " and " before the last.
      text += i + 1 == items.size() ? language.Format(" and ") : language.Format(", ");
    }
    text += items[i];
  }
  return text;
}

}  // namespace text
