/*
 * Looks messages up directly in the caller's bytes: nothing is copied, so returned pointers and
 * views live only as long as those bytes. The constructor settles byte order, table positions and
 * plural count, and leaves the entry count at 0 on bad input, which makes lookups find nothing. A
 * lookup goes from IndexOf's binary search over the originals to the same index in the
 * translations, with Entry checking each string before use.
 */
#include "text/catalog.h"

#include <cstring>
#include <string_view>

namespace text {

namespace {

constexpr std::uint32_t MAGIC = 0x950412DE;
constexpr std::uint32_t HEADER_SIZE = 28;

}  // namespace

// Assembles the word byte by byte, so `offset` needs no alignment; the caller must know that four
// bytes lie there.
std::uint32_t Catalog::Word(std::uint32_t offset) const {
  const std::uint8_t* at = bytes + offset;
  if (bigEndian) {
    return static_cast<std::uint32_t>(at[0]) << 24 | static_cast<std::uint32_t>(at[1]) << 16 |
           static_cast<std::uint32_t>(at[2]) << 8 | at[3];
  }
  return static_cast<std::uint32_t>(at[3]) << 24 | static_cast<std::uint32_t>(at[2]) << 16 |
         static_cast<std::uint32_t>(at[1]) << 8 | at[0];
}

Catalog::Catalog(const std::uint8_t* bytes, std::size_t size) : bytes(bytes), size(size) {
  if (bytes == nullptr || size < HEADER_SIZE) {
    return;
  }
  // The magic number also tells the byte order: if it reads wrong as little-endian, it is read
  // once more as big-endian.
  if (Word(0) != MAGIC) {
    bigEndian = true;
    if (Word(0) != MAGIC) {
      return;
    }
  }
  const std::uint32_t entries = Word(8);
  originals = Word(12);
  translations = Word(16);
  // Both tables, 8 bytes an entry, must lie within the bytes.
  const std::uint64_t tableBytes = std::uint64_t{entries} * 8;
  // The sums are 64-bit and cannot wrap. Three entries with tables at 28 and 52 take 24 bytes each
  // and end at 76.
  if (entries == 0 || originals + tableBytes > size || translations + tableBytes > size) {
    return;
  }
  // Set before the header is looked up, since IndexOf searches only below `count`.
  count = entries;
  // The header is the translation of "": its Plural-Forms says how many
  // forms a plural message has.
  std::uint32_t length = 0;
  const char* header = IndexOf("") == 0 ? Entry(translations, 0, &length) : nullptr;
  if (header != nullptr) {
    const std::string_view text(header, length);
    const std::size_t at = text.find("nplurals=");
    if (at != std::string_view::npos && at + 9 < text.size() && text[at + 9] >= '1' &&
        text[at + 9] <= '9') {
      pluralForms = static_cast<std::uint32_t>(text[at + 9] - '0');
    }
  }
}

// `length` is written only on success. A string ending exactly at `size` is refused, because its
// zero byte would lie outside.
const char* Catalog::Entry(std::uint32_t table, std::uint32_t index, std::uint32_t* length) const {
  const std::uint32_t entryLength = Word(table + 8 * index);
  const std::uint32_t offset = Word(table + 8 * index + 4);
  // The string and the zero byte after it.
  if (std::uint64_t{offset} + entryLength >= size || bytes[offset + entryLength] != 0) {
    return nullptr;
  }
  *length = entryLength;
  return reinterpret_cast<const char*>(bytes + offset);
}

std::int64_t Catalog::IndexOf(const char* message) const {
  // The originals are sorted (msgfmt sorts them): a binary search. A plural
  // entry's original is its singular, a zero byte and its plural, so it
  // compares as its singular.
  std::uint32_t low = 0;
  std::uint32_t high = count;
  while (low < high) {
    const std::uint32_t middle = low + (high - low) / 2;
    std::uint32_t length = 0;
    const char* original = Entry(originals, middle, &length);
    // An unreadable entry gives no order to steer by, so the search ends as not found.
    if (original == nullptr) {
      return -1;
    }
    const int order = std::strcmp(original, message);
    if (order == 0) {
      return middle;
    }
    if (order < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return -1;
}

const char* Catalog::Translation(const char* message, std::uint32_t* length) const {
  if (count == 0 || message[0] == '\0') {
    return nullptr;
  }
  const std::int64_t index = IndexOf(message);
  const char* translation =
      index < 0 ? nullptr : Entry(translations, static_cast<std::uint32_t>(index), length);
  // An empty translation counts as none.
  return translation != nullptr && *length > 0 ? translation : nullptr;
}

const char* Catalog::Find(const char* message) const {
  std::uint32_t length = 0;
  return Translation(message, &length);
}

const char* Catalog::FindPlural(const char* singular, std::uint64_t count) const {
  std::uint32_t length = 0;
  const char* forms = Translation(singular, &length);
  if (forms == nullptr) {
    return nullptr;
  }
  const std::uint32_t form = pluralForms == 1 ? 0 : count == 1 ? 0 : 1;
  // The forms follow one another, each ended by a zero byte, within the
  // translation's length.
  const char* end = forms + length;
  const char* at = forms;
  // For "a", zero, "b" the length is 3: one skip moves to offset 2, the second form. With "a"
  // alone the skip passes the end, and the first form is returned.
  for (std::uint32_t skip = 0; skip < form && at < end; ++skip) {
    at += std::strlen(at) + 1;
  }
  return at < end ? at : forms;
}

void Catalog::ForEach(const std::function<void(std::string_view original,
                                               std::string_view translation)>& visit) const {
  for (std::uint32_t index = 0; index < count; ++index) {
    std::uint32_t originalLength = 0;
    std::uint32_t translationLength = 0;
    const char* original = Entry(originals, index, &originalLength);
    const char* translation = Entry(translations, index, &translationLength);
    // A damaged pair is passed over and the walk goes on, unlike in IndexOf.
    if (original == nullptr || originalLength == 0 || translation == nullptr ||
        translationLength == 0) {
      continue;
    }
    visit(std::string_view(original, originalLength),
          std::string_view(translation, translationLength));
  }
}

}  // namespace text
