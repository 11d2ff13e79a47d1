// The message catalog read from bytes (.mo): every message it translates,
// as the page lists them, and the same translations that Find gives.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "text/catalog.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Messages = std::vector<std::pair<std::string, std::string>>;

// Writes the low byte first, so 0x950412DE lands as DE 12 04 95. It overwrites four bytes that
// must already exist and never grows the vector.
void PutWord(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    bytes[at++] = static_cast<std::uint8_t>(value >> shift);
  }
}

// A little-endian .mo catalog of `entries`, which must be sorted by original
// as msgfmt sorts them; strings may hold zero bytes (plural messages).
Bytes BuildCatalog(const Messages& entries) {
  constexpr std::size_t HEADER = 28;
  const std::size_t tables = HEADER + 16 * entries.size();
  // Sized for the header and both tables, so strings appended later start right after them: at 28
  // + 16 * 5 = 108 for five entries. Header words not set below stay zero.
  Bytes bytes(tables);
  PutWord(bytes, 0, 0x950412DE);
  PutWord(bytes, 8, static_cast<std::uint32_t>(entries.size()));
  PutWord(bytes, 12, HEADER);
  PutWord(bytes, 16, static_cast<std::uint32_t>(HEADER + 8 * entries.size()));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string* both[] = {&entries[i].first, &entries[i].second};
    for (std::size_t table = 0; table < 2; ++table) {
      // Table 0 holds the originals, table 1 the translations, each slot a length and then an
      // offset. With five entries, the translation of entry 2 has its slot at 28 + 8 * (5 + 2) =
      // 84.
      const std::size_t slot = HEADER + 8 * (table * entries.size() + i);
      PutWord(bytes, slot, static_cast<std::uint32_t>(both[table]->size()));
      // The size before the insert is where the string will start, so this must come before the
      // bytes are appended.
      PutWord(bytes, slot + 4, static_cast<std::uint32_t>(bytes.size()));
      bytes.insert(bytes.end(), both[table]->begin(), both[table]->end());
      // The closing zero is not counted in the stored length.
      bytes.push_back(0);
    }
  }
  return bytes;
}

Messages Visited(const text::Catalog& catalog) {
  Messages visited;
  catalog.ForEach([&](std::string_view original, std::string_view translation) {
    visited.emplace_back(original, translation);
  });
  return visited;
}

using namespace std::string_literals;

// The tests pick entries by index, so keep the order. The s suffix keeps the zero byte between
// singular and plural, where a plain literal would end.
const Messages JAPANESE = {
    {"", "Language: ja\nPlural-Forms: nplurals=1; plural=0;\n"},
    {"%1$s sector\0%1$s sectors"s, "%1$s セクタ"},
    {"Track maps", "トラックマップ"},
    {"no translation yet", ""},
    {"yes", "あり"},
};

TEST(CatalogTest, ForEachGivesEveryTranslatedMessageInOrderAsFindDoes) {
  const Bytes bytes = BuildCatalog(JAPANESE);
  const text::Catalog catalog(bytes.data(), bytes.size());
  ASSERT_TRUE(catalog.Valid());
  EXPECT_EQ(catalog.PluralForms(), 1U);
  // Left out are entry 0, the header with the empty original, and entry 3, whose translation is
  // empty.
  const Messages expected = {JAPANESE[1], JAPANESE[2], JAPANESE[4]};
  EXPECT_EQ(Visited(catalog), expected);
  for (const auto& [original, translation] : expected) {
    // Without a zero byte, find gives npos and substr keeps the whole original.
    const std::string singular = original.substr(0, original.find('\0'));
    // Must stop the test on null, because the next line compares the pointer with a std::string.
    ASSERT_NE(catalog.Find(singular.c_str()), nullptr) << singular;
    EXPECT_EQ(catalog.Find(singular.c_str()), translation);
  }
}

TEST(CatalogTest, ForEachGivesEveryFormOfAPluralMessage) {
  const Messages english = {{"", "Plural-Forms: nplurals=2; plural=(n != 1);\n"},
                            {"%1$s track\0%1$s tracks"s, "%1$s Spur\0%1$s Spuren"s}};
  const Bytes bytes = BuildCatalog(english);
  const text::Catalog catalog(bytes.data(), bytes.size());
  EXPECT_EQ(catalog.PluralForms(), 2U);
  EXPECT_EQ(Visited(catalog), Messages{english[1]});
  // For 2 the rule n != 1 gives form 1, the text after the zero byte.
  EXPECT_STREQ(catalog.FindPlural("%1$s track", 2), "%1$s Spuren");
}

TEST(CatalogTest, ForEachSkipsEntriesOutsideTheBytesAndVisitsNothingOfNoCatalog) {
  Bytes bytes = BuildCatalog(JAPANESE);
  // The translation of "Track maps" (entry 2) points past the end.
  const std::size_t translations = 28 + 8 * JAPANESE.size();
  const std::size_t entry = 2;
  // Overwrites only the offset, at 68 + 16 + 4 = 88; the length stays, so the string would start
  // exactly at the end.
  PutWord(bytes, translations + 8 * entry + 4, static_cast<std::uint32_t>(bytes.size()));
  const text::Catalog damaged(bytes.data(), bytes.size());
  EXPECT_EQ(Visited(damaged), (Messages{JAPANESE[1], JAPANESE[4]}));

  const Bytes text = {'n', 'o', ' ', 'c', 'a', 't', 'a', 'l', 'o', 'g'};
  EXPECT_EQ(Visited(text::Catalog(text.data(), text.size())), Messages{});
  EXPECT_EQ(Visited(text::Catalog(nullptr, 0)), Messages{});
}

}  // namespace
