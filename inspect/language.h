// The words of ruraza-inspect's reports and messages, in one language.
//
// Texts are written in the sources in English, as format strings whose
// arguments are numbered: "offset %1$s lies beyond the disk size %2$s". A
// Language puts the arguments in place, in the words of its catalog where it
// has them; English, the language of the sources, needs no catalog. The JSON
// report is always English, so scripts never depend on the user's locale.

#ifndef RURAZA_INSPECT_LANGUAGE_H_
#define RURAZA_INSPECT_LANGUAGE_H_

#include <cstdint>
#include <initializer_list>
#include <string>

namespace inspect {

class Language {
 public:
  // English: every text as the sources write it.
  Language() = default;

  // `text` in this language with %1$s, %2$s, ... replaced by the arguments
  // (%% is a percent sign). A placeholder without its argument stays as it is.
  std::string Format(const char* text, std::initializer_list<std::string> args = {}) const;

  // The form of `singular` or `plural` that goes with `count` in this
  // language, formatted as Format does.
  std::string Plural(const char* singular, const char* plural, std::uint64_t count,
                     std::initializer_list<std::string> args = {}) const;
};

// The decimal digits of `value`, for arguments.
template <typename Integer>
std::string Num(Integer value) {
  return std::to_string(value);
}

}  // namespace inspect

#endif  // RURAZA_INSPECT_LANGUAGE_H_
