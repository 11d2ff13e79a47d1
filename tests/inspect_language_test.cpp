// ruraza-inspect in the user's language: Japanese where the locale asks for
// it, English otherwise, byte for byte as in a locale of no language; the
// JSON report in English whatever the locale.

#include <gtest/gtest.h>

#include <clocale>
#include <regex>
#include <string>
#include <vector>

#include "tests/d88_fixture.h"
#include "tests/run_tool.h"

namespace {

using d88test::Bytes;
using d88test::TempDir;

// One disk named in Shift-JIS ("ゲーム", a game), with a deleted-data mark
// and a sector of another size, so that the report has notes and problems.
Bytes OneJapaneseDisk() {
  d88test::ImageSpec image = d88test::UniformImage(900, 44, "\x83\x51\x81\x5B\x83\x80");
  image.tracks[3].sectors[2].deleted = 0x10;
  image.tracks[5].sectors[1].data.resize(256);
  return d88test::BuildD88({image});
}

struct Runs {
  d88test::ToolRun text;
  d88test::ToolRun sectors;
  d88test::ToolRun json;
  d88test::ToolRun help;
  d88test::ToolRun usage;
};

Runs RunIn(const std::vector<std::string>& env) {
  TempDir work;
  d88test::WriteFile(work / "disk.d88", OneJapaneseDisk());
  return Runs{d88test::RunInspect({"disk.d88"}, work.Path(), env),
              d88test::RunInspect({"--sectors", "disk.d88"}, work.Path(), env),
              d88test::RunInspect({"--json", "disk.d88"}, work.Path(), env),
              d88test::RunInspect({"--help"}, work.Path(), env),
              d88test::RunInspect({}, work.Path(), env)};
}

// The lines of `text` that hold an English word: three letters or more in a
// row, but for what stays as it is in every language (file and program
// names, IDs, checksums, commands).
std::vector<std::string> EnglishLines(const std::string& text) {
  static const std::regex kept(
      R"(KUV0\d\.BIN|disk\.d88|ruraza-inspect|ruraza|D88|DISKFILE|JSON|CRC32|SHA-1|FDC|GiB|MiB|--[a-z]+|[0-9a-f]{8,40})");
  static const std::regex word("[A-Za-z]{3,}");
  std::vector<std::string> english;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string line = text.substr(start, end - start);
    const bool command = line.rfind("    cat ", 0) == 0 || line.rfind("    copy /b ", 0) == 0;
    if (!command && std::regex_search(std::regex_replace(line, kept, ""), word)) {
      english.push_back(line);
    }
    start = end + 1;
  }
  return english;
}

void ExpectJapanese(const Runs& runs) {
  EXPECT_EQ(runs.text.status, 1);
  EXPECT_NE(runs.text.out.find("ディスクイメージがひとつしかありません"), std::string::npos)
      << runs.text.out;
  EXPECT_NE(runs.text.out.find("トラックマップ"), std::string::npos);
  EXPECT_NE(runs.text.out.find("削除データマーク"), std::string::npos);
  EXPECT_EQ(EnglishLines(runs.text.out), std::vector<std::string>{}) << runs.text.out;
  EXPECT_EQ(EnglishLines(runs.sectors.out), std::vector<std::string>{}) << runs.sectors.out;
  EXPECT_EQ(EnglishLines(runs.help.out), std::vector<std::string>{}) << runs.help.out;
  EXPECT_EQ(runs.usage.status, 2);
  EXPECT_EQ(EnglishLines(runs.usage.err), std::vector<std::string>{}) << runs.usage.err;
}

TEST(LanguageTest, EnglishIsTheSameInTheCLocaleAndWithoutOne) {
  const Runs c = RunIn({});
  const Runs unset = RunIn({"LANG="});
  const Runs english = RunIn({"LANG=en_US.UTF-8", "LANGUAGE=en"});
  for (const Runs* runs : {&unset, &english}) {
    EXPECT_EQ(runs->text.rawOut, c.text.rawOut);
    EXPECT_EQ(runs->sectors.rawOut, c.sectors.rawOut);
    EXPECT_EQ(runs->json.rawOut, c.json.rawOut);
    EXPECT_EQ(runs->help.rawOut, c.help.rawOut);
    EXPECT_EQ(runs->usage.rawErr, c.usage.rawErr);
  }
  EXPECT_NE(c.text.out.find("This file holds only one disk image."), std::string::npos);
}

// LANGUAGE asks for Japanese in any locale but C (gettext's rule); C.UTF-8
// is there on every Linux.
TEST(LanguageTest, LanguageVariableAsksForJapanese) {
  const Runs japanese = RunIn({"LANGUAGE=ja", "LANG=C.UTF-8"});
  ExpectJapanese(japanese);
  // The JSON report is the same in every language.
  EXPECT_EQ(japanese.json.rawOut, RunIn({}).json.rawOut);
}

TEST(LanguageTest, JapaneseLocaleGivesJapanese) {
#ifndef _WIN32
  // POSIX: gettext speaks the locale's language only where it is installed.
  if (std::setlocale(LC_ALL, "ja_JP.UTF-8") == nullptr) {
    GTEST_SKIP() << "the locale ja_JP.UTF-8 is not installed (locale-gen ja_JP.UTF-8)";
  }
  std::setlocale(LC_ALL, "C");
#endif
  const Runs japanese = RunIn({"LANG=ja_JP.UTF-8"});
  ExpectJapanese(japanese);
  EXPECT_EQ(japanese.json.rawOut, RunIn({}).json.rawOut);
}

}  // namespace
