// The page's own texts in a language, from the catalog compiled into the
// module. The module's other entry points are the programs' own:
// inspect/page_entry.cpp (the report and the five files) and
// put/page_entry.cpp (the put and the patches).

#include <emscripten/emscripten.h>

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "text/catalog.h"
#include "text/language.h"

namespace {

// The parts of `text` between its zero bytes: a catalog holds a plural
// message's singular and plural, and a plural translation's forms, so.
std::vector<std::string_view> Parts(std::string_view text) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t zero = text.find('\0', start);
    parts.push_back(text.substr(start, zero == std::string_view::npos ? zero : zero - start));
    if (zero == std::string_view::npos) {
      return parts;
    }
    start = zero + 1;
  }
}

}  // namespace

extern "C" {

// The page's texts in the language of the code `language`: a JSON object
// {"language": code, "plural_forms": n, "messages": {...}} whose messages
// map each English message to its translation, and the singular of each
// plural message to the list of its forms (form 0 for a count of 1 when
// there are two). English ("en", and any language without a catalog) has no
// messages. The text ends with a zero byte and lives until the next call.
EMSCRIPTEN_KEEPALIVE const char* RurazaCatalog(const char* language) {
  static std::string text;
  const text::Language words = text::Language::ForCode(language);
  const text::Catalog* catalog = words.CompiledCatalog();
  nlohmann::ordered_json messages = nlohmann::ordered_json::object();
  if (catalog != nullptr) {
    catalog->ForEach([&](std::string_view original, std::string_view translation) {
      const std::string singular(Parts(original).front());
      if (original.find('\0') == std::string_view::npos) {
        messages[singular] = std::string(translation);
        return;
      }
      nlohmann::ordered_json forms = nlohmann::ordered_json::array();
      for (std::string_view form : Parts(translation)) {
        forms.push_back(std::string(form));
      }
      messages[singular] = std::move(forms);
    });
  }
  const nlohmann::ordered_json document{
      {"language", words.Code()},
      {"plural_forms", catalog != nullptr ? catalog->PluralForms() : 2},
      {"messages", std::move(messages)}};
  text = document.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  return text.c_str();
}

}  // extern "C"
