// A message catalog in GNU gettext's binary format (.mo), read from bytes in
// memory: the translations of one language, looked up by their English
// message. The programs built for Windows and the browser carry the catalog
// compiled from the same .po file that gettext installs on Linux.
// Part of text/ (text/language.h says what the room promises and may use).

#ifndef RURAZA_TEXT_CATALOG_H_
#define RURAZA_TEXT_CATALOG_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace text {

class Catalog {
 public:
  // A catalog over `size` bytes that must outlive it. Bytes that are not a
  // whole, well-formed catalog give an empty one.
  Catalog(const std::uint8_t* bytes, std::size_t size);

  // True when the bytes were a catalog.
  bool Valid() const { return count > 0; }

  // The translation of `message`, or nullptr when there is none.
  const char* Find(const char* message) const;

  // The translation of the plural message whose singular is `singular`, in
  // the form for `count`, or nullptr. A catalog of one plural form (Japanese)
  // has one form for every count; one of two takes the first for 1.
  const char* FindPlural(const char* singular, std::uint64_t count) const;

  // How many forms a plural message has in this language (the header's
  // nplurals; 2 when it says nothing).
  std::uint32_t PluralForms() const { return pluralForms; }

  // Calls visit(original, translation) for every message that has a
  // translation, in the catalog's order (sorted by original), the header
  // left out. As in the catalog, a plural message's original is its
  // singular, a zero byte and its plural, and its translation is its forms,
  // each but the last followed by a zero byte.
  void ForEach(const std::function<void(std::string_view original, std::string_view translation)>&
                   visit) const;

 private:
  // The translation of `message` and its length in bytes, or nullptr when
  // there is none.
  const char* Translation(const char* message, std::uint32_t* length) const;
  // The index of `message` among the catalog's originals, or -1.
  std::int64_t IndexOf(const char* message) const;
  // Entry `index` of the table at `table`: its bytes, or nullptr when it
  // does not lie within the catalog.
  const char* Entry(std::uint32_t table, std::uint32_t index, std::uint32_t* length) const;
  std::uint32_t Word(std::uint32_t offset) const;

  const std::uint8_t* bytes;
  std::size_t size;
  bool bigEndian = false;
  std::uint32_t count = 0;  // of entries, the header included
  std::uint32_t originals = 0;
  std::uint32_t translations = 0;
  std::uint32_t pluralForms = 2;
};

}  // namespace text

#endif  // RURAZA_TEXT_CATALOG_H_
