// ruraza-inspect in the user's language: Japanese where the locale asks for
// it, English otherwise, byte for byte as in a locale of no language; the
// JSON report in English whatever the locale.

#include <gtest/gtest.h>

#include <clocale>
#include <set>
#include <string>
#include <vector>

#include "tests/run_tool.h"
#include "tests/test_support.h"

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

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A token that stays as it is in every language: a name of a file, a
// program, a format or a checksum, an option, or a checksum's hex digits.
bool KeptToken(const std::string& token) {
  static const std::set<std::string> names = {
      "disk.d88", "ruraza",    "ruraza-inspect", "D88",       "DISKFILE",
      "JSON",     "CRC32",     "SHA-1",          "FDC",       "GiB",
      "MiB",      "KUV01.BIN", "KUV02.BIN",      "KUV03.BIN", "KUV04.BIN",
      "KUV05.BIN"};
  const bool option = token.rfind("--", 0) == 0;
  const bool hex = (token.size() == 8 || token.size() == 40) &&
                   token.find_first_not_of("0123456789abcdef") == std::string::npos;
  return names.count(token) > 0 || option || hex;
}

// The lines of `text` that hold an English word, three letters or more in a
// row, in a token that does not stay as it is in every language. Command
// lines (how to join two disk files, or to swap the disks of one) are
// commands, wherever they are indented.
std::vector<std::string> EnglishLines(const std::string& text) {
  std::vector<std::string> english;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    const std::string command = line.substr(std::min(line.find_first_not_of(' '), line.size()));
    if (command.rfind("cat ", 0) == 0 || command.rfind("copy /b ", 0) == 0 ||
        command.rfind("(tail -c ", 0) == 0 || command.rfind("$d = ", 0) == 0) {
      continue;
    }
    // Tokens: runs of ASCII letters, digits and . - _
    bool found = false;
    for (std::size_t at = 0; at < line.size() && !found;) {
      std::size_t tokenEnd = at;
      while (tokenEnd < line.size() &&
             (IsLetter(line[tokenEnd]) || (line[tokenEnd] >= '0' && line[tokenEnd] <= '9') ||
              line[tokenEnd] == '.' || line[tokenEnd] == '-' || line[tokenEnd] == '_')) {
        ++tokenEnd;
      }
      const std::string token = line.substr(at, tokenEnd - at);
      std::size_t letters = 0;
      for (const char c : token) {
        letters = IsLetter(c) ? letters + 1 : 0;
        found = found || (letters >= 3 && !KeptToken(token));
      }
      at = tokenEnd == at ? at + 1 : tokenEnd;
    }
    if (found) {
      english.push_back(line);
    }
  }
  return english;
}

void ExpectJapanese(const Runs& runs) {
  EXPECT_EQ(runs.text.status, 1);
  EXPECT_NE(runs.text.out.find("ディスクイメージが 1 つしかありません"), std::string::npos)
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
