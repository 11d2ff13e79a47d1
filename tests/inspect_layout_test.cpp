// The text reports' layout: the lines of ruraza-inspect's and ruraza-put's
// reports are no wider than asked, and break between words, never inside a
// word of katakana, of Latin letters or a number, in English and in
// Japanese; the image table's header stands over its columns in English and
// in Japanese.

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "d88/verdict.h"
#include "extract/byte_sources.h"
#include "inspect/report.h"
#include "put/plan.h"
#include "put/report.h"
#include "tests/put_test.h"
#include "tests/test_support.h"
#include "text/layout.h"

namespace {

using d88test::Bytes;
using d88test::ImageSpec;

// --- Characters, read here independently of the code under test.

// The code points of UTF-8 `text`.
std::u32string Decode(const std::string& text) {
  std::u32string points;
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length && at + i < text.size(); ++i) {
      point = point << 6 | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    }
    points += point;
    at += length;
  }
  return points;
}

// The kana, kanji, Japanese punctuation and full-width forms take two
// columns on a terminal; the rest of what these reports hold one.
std::size_t Width(const std::string& text) {
  std::size_t width = 0;
  for (const char32_t point : Decode(text)) {
    width += (point >= 0x3000 && point <= 0x9FFF) || (point >= 0xFF01 && point <= 0xFF60) ? 2 : 1;
  }
  return width;
}

bool IsKatakana(char32_t point) {
  return (point >= 0x30A1 && point <= 0x30FA) || point == 0x30FC;  // ー goes with the word
}

bool IsDigit(char32_t point) {
  return (point >= '0' && point <= '9') || (point >= 0xFF10 && point <= 0xFF19);
}

bool IsHiragana(char32_t point) { return point >= 0x3041 && point <= 0x309F; }

bool IsLatinOrDigit(char32_t point) {
  return IsDigit(point) || (point >= 'A' && point <= 'Z') || (point >= 'a' && point <= 'z');
}

// The counters of these reports, which stay with the number before them
// (not セクタ数, the number of sectors).
bool StartsWithCounter(const std::string& text) {
  for (const char* counter : {"バイト", "セクタ", "個", "目"}) {
    if (text.rfind(counter, 0) == 0) {
      return true;
    }
  }
  return false;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

// --- Reports.

// Japanese as ruraza-inspect speaks it where the user asks for it (the
// build's catalog), for the life of this object; nullopt when the build
// has no catalog.
class JapaneseLanguage {
 public:
  JapaneseLanguage() : language(Ask()) {}
  ~JapaneseLanguage() {
    Put("LANGUAGE", savedLanguage);
    Put("LC_ALL", savedLocale);
    std::setlocale(LC_ALL, "C");
  }
  JapaneseLanguage(const JapaneseLanguage&) = delete;
  JapaneseLanguage& operator=(const JapaneseLanguage&) = delete;

  const std::optional<text::Language>& Get() const { return language; }

 private:
  static std::optional<std::string> Saved(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::nullopt : std::optional<std::string>(value);
  }
  static void Put(const char* name, const std::optional<std::string>& value) {
#ifdef _WIN32
    _putenv_s(name, value ? value->c_str() : "");
#else
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
#endif
  }
  std::optional<text::Language> Ask() {
    Put("LANGUAGE", "ja");
    Put("LC_ALL", "C.UTF-8");  // gettext honours LANGUAGE in any locale but C
    const text::Language asked = text::Language::FromEnvironment();
    return asked.Code() == "ja" ? std::optional<text::Language>(asked) : std::nullopt;
  }

  std::optional<std::string> savedLanguage = Saved("LANGUAGE");
  std::optional<std::string> savedLocale = Saved("LC_ALL");
  std::optional<text::Language> language;
};

std::string TextReport(const Bytes& disk, const text::Language& language,
                       std::size_t columns = text::LINE_COLUMNS, bool sectors = false) {
  d88::D88Reader reader;
  EXPECT_TRUE(reader.Open(disk.data(), disk.size()));
  inspect::ReportOptions options;
  options.language = language;
  options.sectors = sectors;
  options.lineColumns = columns;
  std::ostringstream out;
  inspect::WriteTextReport(reader, d88::JudgeFile(reader), "disk.d88", options, out);
  return out.str();
}

d88test::SectorSpec& Sector(ImageSpec& image, std::size_t track, std::size_t position) {
  return image.tracks.at(track).sectors.at(position);
}

// An image with a problem or a note on many of its tracks, and a header no
// disk has.
ImageSpec Spoiled(std::uint32_t seed, const std::string& name) {
  ImageSpec image = d88test::UniformImage(seed, 44, name);
  Sector(image, 1, 2).deleted = 0x10;
  Sector(image, 3, 5).r = 3;
  Sector(image, 4, 4).sectorCount = 5;
  Sector(image, 5, 1).data.resize(256);
  for (d88test::SectorSpec& sector : image.tracks[6].sectors) {
    sector.h = 0;
  }
  Sector(image, 7, 6).status = 0xB0;
  Sector(image, 9, 0).sectorCount = 0;
  image.trackOffsets[12] = 0x7FFFFF00U;
  image.mediaType = 0x11;
  image.headerBytes[0x1A] = 0x01;
  return image;
}

// Disk files whose reports say much: two spoiled disks in the wrong order;
// one cut short; a second disk alone, named in Shift-JIS ("ディスク２"); a
// file of text.
std::vector<Bytes> TroubledDisks() {
  Bytes cut = d88test::BuildD88({Spoiled(3, "\x83\x51\x81\x5B\x83\x80")});  // ゲーム
  cut.resize(cut.size() - 5000);
  return {
      d88test::BuildD88({Spoiled(1, "GAME B"), Spoiled(2, "GAME A")}), cut,
      d88test::BuildD88({d88test::UniformImage(4, 80, "\x83\x66\x83\x42\x83\x58\x83\x4E\x82\x51")}),
      Bytes(1000, 'a')};
}

// --- Japanese lines.

// Where a report broke a line of the same report that never breaks: the
// end of the line before, the start of the line after, and whether the
// break took a space.
struct Break {
  std::string before;
  std::string after;
  bool spaced;
};

// The breaks of `narrow`, found by laying its lines over those of `wide`:
// a line that goes on past the narrow one continues on the next narrow
// line, after its indent (and the space the break took, if any). Fails
// when the narrow lines do not spell the wide ones.
std::vector<Break> Breaks(const std::string& narrow, const std::string& wide) {
  const std::vector<std::string> narrowLines = Lines(narrow);
  std::vector<Break> breaks;
  std::size_t at = 0;
  for (const std::string& line : Lines(wide)) {
    if (at >= narrowLines.size() || line.compare(0, narrowLines[at].size(), narrowLines[at]) != 0) {
      ADD_FAILURE() << "lost: " << line;
      return breaks;
    }
    std::size_t done = narrowLines[at].size();
    while (done < line.size()) {
      const std::string& last = narrowLines[at];
      ++at;
      const std::string rest =
          at < narrowLines.size()
              ? narrowLines[at].substr(
                    std::min(narrowLines[at].find_first_not_of(' '), narrowLines[at].size()))
              : "";
      const bool spaced = done < line.size() && line[done] == ' ';
      done = std::min(line.find_first_not_of(' ', done), line.size());
      if (rest.empty() || line.compare(done, rest.size(), rest) != 0) {
        ADD_FAILURE() << "lost: " << line.substr(done);
        return breaks;
      }
      breaks.push_back(Break{last, rest, spaced});
      done += rest.size();
    }
    ++at;
  }
  return breaks;
}

TEST(JapaneseLayoutTest, LinesBreakBetweenWordsAtAnyWidth) {
  const JapaneseLanguage japanese;
  if (!japanese.Get()) {
    GTEST_SKIP() << "the build has no Japanese catalog";
  }
  const std::vector<Bytes> disks = TroubledDisks();
  for (const std::size_t columns : {60, 80, 120}) {
    std::size_t count = 0;
    for (const Bytes& disk : disks) {
      const std::string report = TextReport(disk, *japanese.Get(), columns);
      SCOPED_TRACE(std::to_string(columns) + " columns:\n" + report);
      const std::vector<Break> breaks = Breaks(report, TextReport(disk, *japanese.Get(), 100000));
      count += breaks.size();
      for (const Break& at : breaks) {
        const char32_t end = Decode(at.before).back();
        const char32_t start = Decode(at.after).front();
        EXPECT_FALSE(IsKatakana(end) && IsKatakana(start)) << at.before << " | " << at.after;
        EXPECT_FALSE(IsDigit(end) && IsDigit(start)) << at.before << " | " << at.after;
        // A particle, a counter or the katakana after a Latin word never
        // starts a line; hiragana does after 、 and 。 only.
        EXPECT_FALSE(IsHiragana(start) && end != U'、' && end != U'。')
            << at.before << " | " << at.after;
        EXPECT_FALSE(IsDigit(end) && StartsWithCounter(at.after)) << at.before << " | " << at.after;
        EXPECT_FALSE(IsLatinOrDigit(end) && IsKatakana(start)) << at.before << " | " << at.after;
        EXPECT_LE(Width(at.before), columns) << at.before;
      }
    }
    EXPECT_GT(count, 20U) << "the texts are long enough to break at " << columns << " columns";
  }
}

// --- ruraza-put's report.

// Reports of a put whose lines are long: refused (a flagged sector, bytes
// no sector is behind, a file of the wrong size); a plan, with patches,
// for a disk file in a folder of a long name; written in place.
std::vector<put::PutReport> PutReports() {
  puttest::Disk disk = puttest::MakeDisk(5);
  disk.images[1].tracks[7].sectors[5].deleted = 0x10;  // behind KUV01.BIN 0..511
  disk.images[1].tracks[7].sectors[5].status = 0xB0;
  disk.bytes = d88test::BuildD88(disk.images);
  const std::array<Bytes, 5> old = puttest::Outputs(disk, disk.bytes);
  d88::D88Reader reader;
  EXPECT_TRUE(reader.Open(disk.bytes.data(), disk.bytes.size()));

  put::SuppliedFiles refused;
  for (std::size_t file = 0; file < old.size(); ++file) {
    refused[file] = old[file];
  }
  (*refused[0])[3] ^= 0xFF;  // the flagged sector
  (*refused[4])[7] ^= 0xFF;  // the zeros before KUV05.BIN's sector
  refused[1]->resize(100);   // KUV02.BIN too short
  put::SuppliedFiles changed;
  changed[0] = old[0];
  (*changed[0])[600] ^= 0xFF;  // image 1 track 7 R7
  changed[2] = old[2];
  for (const std::size_t byte : {5, 6, 7, 300}) {
    (*changed[2])[byte] ^= 0xFF;  // image 0 track 1 R4 and R5
  }

  const std::string folder = "a-folder-whose-name-goes-on-and-on/";
  std::vector<put::PutReport> reports(3);
  reports[0].diskPath = folder + "disk.d88";
  reports[0].plan = put::MakePlan(ruraza::TraceFiles(reader), refused, false);
  EXPECT_EQ(reports[0].plan.outcome, put::Outcome::REFUSED);
  for (put::PutReport& report : {std::ref(reports[1]), std::ref(reports[2])}) {
    report.diskPath = folder + "disk.d88";
    report.plan = put::MakePlan(ruraza::TraceFiles(reader), changed, false);
    EXPECT_EQ(report.plan.outcome, put::Outcome::CHANGES);
    report.before = {"0123abcd", "0123456789abcdef0123456789abcdef01234567"};
  }
  reports[1].shared = {folder + "disk.rzp", folder + "disk.bps"};
  reports[2].writeAsked = true;
  reports[2].target = {put::Target::Kind::IN_PLACE, reports[2].diskPath,
                       reports[2].diskPath + ".bak"};
  reports[2].write.ok = true;
  reports[2].write.after = {"89abcdef", "89abcdef0123456789abcdef0123456789abcdef"};
  return reports;
}

std::string PutTextReport(const put::PutReport& report, const text::Language& language,
                          std::size_t columns) {
  std::ostringstream out;
  put::WriteTextReport(report, language, out, columns);
  return out.str();
}

TEST(PutLayoutTest, LinesFitAndBreakBetweenWordsInEveryLanguage) {
  const JapaneseLanguage japanese;
  std::vector<text::Language> languages = {text::Language()};
  if (japanese.Get()) {
    languages.push_back(*japanese.Get());
  }
  const std::vector<put::PutReport> reports = PutReports();
  for (const text::Language& language : languages) {
    for (const std::size_t columns : {60, 80}) {
      std::size_t count = 0;
      for (const put::PutReport& report : reports) {
        const std::string narrow = PutTextReport(report, language, columns);
        SCOPED_TRACE(language.Code() + ", " + std::to_string(columns) + " columns:\n" + narrow);
        for (const std::string& line : Lines(narrow)) {
          EXPECT_LE(Width(line), columns) << line;
        }
        const std::vector<Break> breaks = Breaks(narrow, PutTextReport(report, language, 100000));
        count += breaks.size();
        for (const Break& at : breaks) {
          const char32_t end = Decode(at.before).back();
          const char32_t start = Decode(at.after).front();
          EXPECT_FALSE(IsKatakana(end) && IsKatakana(start)) << at.before << " | " << at.after;
          EXPECT_FALSE(IsLatinOrDigit(end) && IsLatinOrDigit(start) && !at.spaced)
              << at.before << " | " << at.after;
        }
      }
      EXPECT_GT(count, 5U) << "the lines are long enough to break at " << columns << " columns";
    }
  }
}

// The line breaker's own cases, for a Japanese text: between phrases, a
// word of katakana with Latin letters whole, and a word longer than the
// line cut as a last resort; an ASCII word stays whole however long.
TEST(JapaneseLayoutTest, WrapBreaksBetweenPhrasesAndCutsOnlyWhatCannotFit) {
  struct Case {
    const char* text;
    std::size_t indent;
    std::size_t columns;
    const char* wrapped;
  };
  const Case cases[] = {
      {"ファイルのトラック", 0, 10, "ファイルの\nトラック"},
      {"これはFDCステータスです", 0, 20, "これは\nFDCステータスです"},
      {"アアアアアアアアアア", 2, 10, "アアアアア\n  アアアア\n  ア"},
      {"a verylongword", 0, 6, "a\nverylongword"},
      // A number and its counter go to the next line together; English
      // breaks at any space, in its asides too.
      {"ファイル R4 の 268 バイト目から", 0, 20, "ファイル R4 の\n268 バイト目から"},
      {"see (A-Z 10-35, * more)", 0, 12, "see (A-Z\n10-35, *\nmore)"},
      // Words glued together but longer than a line break where they must.
      {"(4194304 バイト) を超えて", 2, 12, "(4194304\n  バイト) を\n  超えて"},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(text::Wrap(test.text, test.indent, test.columns), test.wrapped) << test.text;
  }
}

// Japanese sentences of the reports, as the catalog words them, and the
// words in each that a line never parts: a counter from its number, a
// particle from the word before it, katakana from the Latin word before it,
// a short aside, at every width where they fit on a line.
TEST(JapaneseLayoutTest, WrapKeepsCountersParticlesAndShortAsidesWhole) {
  struct Case {
    const char* text;
    std::vector<std::string> together;
  };
  const Case cases[] = {
      {"イメージ 0 トラック 2 C1 H0 R4..R6、R4 の 268 バイト目から", {"R4 の", "268 バイト目から"}},
      {"イメージ 1 トラック 20 C10 H0 R3、セクタの 185..384 バイト目", {"185..384 バイト目"}},
      {"1 文字が 1 つのトラックを表します。0-9 はセクタ数 (A-Z は 10-35、* はそれ以上)、. はトラ"
       "ックなし、! は問題あり (「問題」を参照) です。",
       {"1 文字が", "1 つのトラックを", "(A-Z は 10-35、* はそれ以上)、.", "(「問題」を参照)"}},
      {"このファイルにはディスクイメージがありません。D88 ファイルではないか、最初のイメージヘッダ "
       "(688 バイト) の途中でファイルが終わっています。",
       {"D88 ファイルではないか、", "(688 バイト) の"}},
      {"イメージ 0 のディスクサイズ 5242880 が 4 MiB (4194304 バイト) を超えています。これほど大容"
       "量のフロッピーディスクはありません",
       {"0 の", "5242880 が", "(4194304 バイト) を"}},
  };
  const std::size_t indent = 2;
  for (const Case& test : cases) {
    std::size_t widest = 0;
    for (const std::string& words : test.together) {
      ASSERT_NE(std::string(test.text).find(words), std::string::npos) << words;
      widest = std::max(widest, Width(words));
    }
    for (std::size_t columns = widest + indent; columns <= Width(test.text) + 2; ++columns) {
      const std::string wrapped = text::Wrap(test.text, indent, columns);
      SCOPED_TRACE(std::to_string(columns) + " columns:\n" + wrapped);
      for (const std::string& line : Lines(wrapped)) {
        EXPECT_LE(Width(line), columns);
      }
      // Nothing but spaces goes or comes.
      const auto squeezed = [](std::string text) {
        text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
        text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
        return text;
      };
      EXPECT_EQ(squeezed(wrapped), squeezed(test.text));
      for (const std::string& words : test.together) {
        EXPECT_NE(wrapped.find(words), std::string::npos) << words;
      }
    }
  }
}

// --- The image table.

// The fields of a table line, which two spaces or more part: where each
// starts and ends, in columns.
struct Field {
  std::size_t start;
  std::size_t end;
};

std::vector<Field> Fields(const std::string& line) {
  std::vector<Field> fields;
  std::size_t column = 0;
  std::size_t at = 0;
  while (at < line.size()) {
    if (line[at] == ' ') {
      ++column;
      ++at;
      continue;
    }
    std::size_t end = line.find("  ", at);
    end = end == std::string::npos ? line.size() : end;
    const std::size_t width = Width(line.substr(at, end - at));
    fields.push_back(Field{column, column + width});
    column += width;
    at = end;
  }
  return fields;
}

// The table's header and rows: the lines after "Images" up to the blank
// line, without the checksum lines.
std::vector<std::string> TableLines(const std::string& report, const std::string& title) {
  const std::vector<std::string> lines = Lines(report);
  std::vector<std::string> table;
  bool in = false;
  for (const std::string& line : lines) {
    if (in && line.empty()) {
      break;
    }
    if (in && line.find("CRC32") == std::string::npos) {
      table.push_back(line);
    }
    in = in || line == title;
  }
  return table;
}

TEST(ImageTableTest, HeaderStandsOverItsColumnsInEveryLanguage) {
  ImageSpec first = d88test::UniformImage(1, 12, "SAMPLE DISK A");
  ImageSpec second = d88test::UniformImage(2, 12, "\x83\x66\x83\x42\x83\x58\x83\x4E B");
  second.mediaType = 0x20;
  second.headerBytes[0x1A] = 0x10;
  const Bytes disk = d88test::BuildD88({first, second});
  const JapaneseLanguage japanese;
  std::vector<std::pair<text::Language, std::string>> languages = {{text::Language(), "Images"}};
  if (japanese.Get()) {
    languages.emplace_back(*japanese.Get(), "イメージ");
  }
  for (const auto& [language, title] : languages) {
    const std::string report = TextReport(disk, language);
    const std::vector<std::string> table = TableLines(report, title);
    ASSERT_EQ(table.size(), 3U) << report;
    const std::vector<Field> header = Fields(table[0]);
    ASSERT_EQ(header.size(), 6U) << table[0];
    for (std::size_t row = 1; row < table.size(); ++row) {
      const std::vector<Field> fields = Fields(table[row]);
      ASSERT_EQ(fields.size(), 6U) << table[row];
      // The index and the disk size stand to the right, the rest to the left.
      for (const std::size_t right : {0, 2}) {
        EXPECT_EQ(fields[right].end, header[right].end) << table[0] << "\n" << table[row];
      }
      for (const std::size_t left : {1, 3, 4, 5}) {
        EXPECT_EQ(fields[left].start, header[left].start) << table[0] << "\n" << table[row];
      }
    }
  }
}

// --- The sector table.

// With --sectors, each sector's row ends in the file offset of its data,
// under its header, in every language: the offsets come from where the
// fixture stores each image, track and sector. No line is wider than the
// report's columns.
TEST(SectorTableTest, DataOffsetsStandUnderTheirHeaderInEveryLanguage) {
  std::vector<ImageSpec> images = {d88test::UniformImage(1, 6, "GAME A"),
                                   d88test::UniformImage(2, 6, "GAME B")};
  images[0].tracks[2].sectors[3].data.resize(128);  // a short sector moves those after it
  const Bytes disk = d88test::BuildD88(images);
  std::vector<std::uint64_t> offsets;
  std::uint64_t imageStart = 0;
  for (const ImageSpec& image : images) {
    for (std::size_t position = 0; position < image.tracks.size(); ++position) {
      std::uint64_t at = imageStart + d88test::StoredTrackOffset(image, position);
      for (const d88test::SectorSpec& sector : image.tracks[position].sectors) {
        offsets.push_back(at + 16);
        at += 16 + sector.data.size();
      }
    }
    imageStart += d88test::BuildImage(image).size();
  }
  const JapaneseLanguage japanese;
  std::vector<std::pair<text::Language, std::string>> languages = {
      {text::Language(), "Sectors, in stored order"}};
  if (japanese.Get()) {
    languages.emplace_back(*japanese.Get(), japanese.Get()->Format("Sectors, in stored order"));
  }
  for (const auto& [language, title] : languages) {
    const std::string report = TextReport(disk, language, text::LINE_COLUMNS, true);
    SCOPED_TRACE(report);
    std::vector<std::string> lines = Lines(report);
    const auto from = std::find(lines.begin(), lines.end(), title);
    ASSERT_NE(from, lines.end());
    std::optional<Field> header;
    std::size_t row = 0;
    for (auto at = from + 1; at != lines.end() && !at->empty(); ++at) {
      EXPECT_LE(Width(*at), text::LINE_COLUMNS) << *at;
      const std::vector<Field> fields = Fields(*at);
      if (at->rfind("      C    H", 0) == 0) {
        ASSERT_EQ(fields.size(), 9u) << *at;
        header = fields.back();
      } else if (at->rfind("    ", 0) == 0) {
        ASSERT_TRUE(header) << *at;
        ASSERT_EQ(fields.size(), 9u) << *at;
        ASSERT_LT(row, offsets.size());
        EXPECT_EQ(at->substr(at->find_last_of(' ') + 1), std::to_string(offsets[row])) << *at;
        EXPECT_EQ(fields.back().end, header->end) << *at;
        ++row;
      }
    }
    EXPECT_EQ(row, offsets.size());
  }
}

}  // namespace
