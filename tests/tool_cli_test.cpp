// The command line of the ruraza program: usage errors and files that cannot
// be opened, seen from outside the process.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/run_tool.h"
#include "tests/test_support.h"

namespace {

using d88test::RunTool;
using d88test::TempDir;

const std::string USAGE = "Usage: ruraza [d88file]\n";
// Shift-JIS text of the open-failure message, byte for byte.
const std::string OPEN_FAILED(
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x49\x81\x5B\x83\x76\x83\x93\x82\xC5\x82\xAB"
    "\x82\xDC\x82\xB9\x82\xF1\x2E\x0A",
    30);

struct RefusedCase {
  const char* label;
  std::vector<std::string> args;
  std::string err;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.label; }

class RefusedRunTest : public ::testing::TestWithParam<RefusedCase> {};

// The folder of a refused run: a disk file, files that hold no disk image, a
// folder, a FIFO that no one writes (POSIX), and a good output file of an
// earlier run that must stay as it is.
TEST_P(RefusedRunTest, PrintsOneMessageTouchesNothingAndExitsOne) {
  TempDir work;
  std::filesystem::create_directory(work / "folder");
  d88test::WriteFile(work / "disk.d88", d88test::BuildD88({d88test::UniformImage(1, 2)}));
  d88test::WriteFile(work / "empty.d88", {});
  d88test::WriteFile(work / "short.d88", d88test::Bytes(100, 0x55));
  d88test::WriteFile(work / "header-less.d88", d88test::Bytes(687, 0x10));
  const d88test::Bytes earlier = d88test::Pattern(5, 2048);
  d88test::WriteFile(work / "KUV01.BIN", earlier);
#ifndef _WIN32
  ASSERT_EQ(mkfifo((work / "disk.fifo").c_str(), 0600), 0);
#endif
  const std::vector<std::string> before = d88test::ListDir(work.Path());

  const d88test::ToolRun run = RunTool(GetParam().args, work.Path());

  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, GetParam().err);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(d88test::ListDir(work.Path()), before);
  EXPECT_EQ(d88test::ReadFile(work / "KUV01.BIN"), earlier);
}

const RefusedCase REFUSED_CASES[] = {
    {"NoArgument", {}, USAGE},
    {"TwoArguments", {"disk.d88", "disk.d88"}, USAGE},
    {"MissingFile", {"missing.d88"}, OPEN_FAILED},
    {"EmptyPath", {""}, OPEN_FAILED},
    {"Directory", {"folder"}, OPEN_FAILED},
    // Files that open but hold no disk image: too short for one image header.
    {"EmptyFile", {"empty.d88"}, OPEN_FAILED},
    {"HundredBytes", {"short.d88"}, OPEN_FAILED},
    {"OneByteShortOfAHeader", {"header-less.d88"}, OPEN_FAILED},
#ifndef _WIN32
    // POSIX: /dev/null opens and reads as an empty file; a FIFO without a
    // writer is refused without waiting for one.
    {"DevNull", {"/dev/null"}, OPEN_FAILED},
    {"FifoWithoutWriter", {"disk.fifo"}, OPEN_FAILED},
#endif
};

INSTANTIATE_TEST_SUITE_P(CommandLines, RefusedRunTest, ::testing::ValuesIn(REFUSED_CASES),
                         [](const auto& info) { return std::string(info.param.label); });

// Files that are plainly no disk: an archive by its signature, or an image 0
// whose write-protect byte and media type are both unknown. Each case is a
// good disk of two images with its first bytes or header bytes changed, so
// only the rule under test decides; good outputs of an earlier run are in the
// folder and stay as they are when the file is refused.
struct KindCase {
  const char* label;
  std::size_t offset;  // where `bytes` replace the good disk's bytes
  std::string bytes;
  bool refused;
};

void PrintTo(const KindCase& c, std::ostream* os) { *os << c.label; }

class FileKindRunTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(FileKindRunTest, ArchivesAndHeadersOfNoDiskAreRefused) {
  const KindCase& kind = GetParam();
  TempDir work;
  d88test::Bytes disk =
      d88test::BuildD88({d88test::UniformImage(1, 44), d88test::UniformImage(2, 44)});
  ASSERT_EQ(disk[0x1A], 0x00);  // writable
  ASSERT_EQ(disk[0x1B], 0x00);  // 2D
  std::copy(kind.bytes.begin(), kind.bytes.end(),
            disk.begin() + static_cast<std::ptrdiff_t>(kind.offset));
  d88test::WriteFile(work / "disk.d88", disk);
  const char* const names[] = {"KUV01.BIN", "KUV02.BIN", "KUV03.BIN", "KUV04.BIN", "KUV05.BIN"};
  for (std::uint32_t job = 0; job < 5; ++job) {
    d88test::WriteFile(work / names[job], d88test::Pattern(job, 100));
  }

  const d88test::ToolRun run = RunTool({"disk.d88"}, work.Path());

  if (kind.refused) {
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, OPEN_FAILED);
    EXPECT_EQ(run.out, "");
    for (std::uint32_t job = 0; job < 5; ++job) {
      EXPECT_EQ(d88test::ReadFile(work / names[job]), d88test::Pattern(job, 100)) << names[job];
    }
    EXPECT_EQ(d88test::ListDir(work.Path()).size(), 6u);  // no temporary left
  } else {
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.size(), 5 * std::string("KUV01.BIN was created.\n").size());
    EXPECT_EQ(d88test::ReadFile(work / "KUV01.BIN").size(), 2048u);
  }
}

// A README of plain text: its bytes 0x1A and 0x1B are letters.
const std::string README = "Read me first: these are the game's two disk images.\n";

const KindCase KIND_CASES[] = {
    {"ZipEntry", 0, std::string("PK\x03\x04", 4), true},
    {"EmptyZip", 0, std::string("PK\x05\x06", 4), true},
    {"LzhLh5", 0, std::string("\x24\x9B-lh5-", 7), true},
    {"LzhLz4", 0, std::string("\x22\x00-lz4-", 7), true},
    {"SevenZip", 0, std::string("7z\xBC\xAF\x27\x1C", 6), true},
    {"Rar", 0, std::string("Rar!\x1A\x07", 6), true},
    {"Gzip", 0, std::string("\x1F\x8B\x08", 3), true},
    {"Cab", 0, "MSCF", true},
    {"TextFile", 0, README, true},
    {"BothHeaderBytesOdd", 0x1A, "\x55\x55", true},
    // One odd byte alone is still a disk, and only archives are refused by
    // their signature.
    {"WriteProtectOdd", 0x1A, "\x55", false},
    {"MediaTypeOdd", 0x1B, "\x55", false},
    {"PngSignature", 0, "\x89PNG\r\n\x1A\n", false},
    {"PdfSignature", 0, "%PDF-", false},
    {"LhAtByteZero", 0, "-lh5-", false},
};

INSTANTIATE_TEST_SUITE_P(Files, FileKindRunTest, ::testing::ValuesIn(KIND_CASES),
                         [](const auto& info) { return std::string(info.param.label); });

// Text goes out as the system writes text: CRLF ends lines on Windows. The
// open-failure message keeps its 29 Shift-JIS bytes before the line end.
TEST(LineEndTest, MessagesEndLinesAsTheSystemWritesText) {
  TempDir work;
  d88test::WriteFile(work / "disk.d88", d88test::BuildD88({d88test::UniformImage(1, 2)}));
  const std::string newline = d88test::NEWLINE;

  EXPECT_EQ(RunTool({}, work.Path()).rawErr, "Usage: ruraza [d88file]" + newline);
  EXPECT_EQ(RunTool({"missing.d88"}, work.Path()).rawErr, OPEN_FAILED.substr(0, 29) + newline);
  std::string created;
  for (int job = 1; job <= 5; ++job) {
    created += "KUV0" + std::to_string(job) + ".BIN was created." + newline;
  }
  EXPECT_EQ(RunTool({"disk.d88"}, work.Path()).rawOut, created);
}

// A disk file named in any script opens, whatever the system's code page:
// the name reaches the program as UTF-8 and the reader opens it as such.
TEST(NameRunTest, DiskFileNamedInAnyScript) {
  const char* const names[] = {"ディスク.d88", "Δίσκος.d88", "диск A.d88", "디스크 💾.d88"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    TempDir work;
    d88test::WriteFile(
        work.Path() / std::filesystem::u8path(name),
        d88test::BuildD88({d88test::UniformImage(1, 2), d88test::UniformImage(2, 2)}));
    const d88test::ToolRun run = RunTool({name}, work.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.size(), 5 * std::string("KUV01.BIN was created.\n").size());
    EXPECT_EQ(d88test::ReadFile(work / "KUV01.BIN").size(), 2048u);
  }
}

#ifndef _WIN32
// The words of the open-failure message in UTF-8, byte for byte.
const std::string OPEN_FAILED_UTF8(
    "\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB\xE3\x82\x92\xE3\x82\xAA\xE3\x83\xBC"
    "\xE3\x83\x97\xE3\x83\xB3\xE3\x81\xA7\xE3\x81\x8D\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93\x2E\x0A",
    44);

// The encoding of the LC_CTYPE category of `locale`, "" when there is no
// such locale.
std::string CodesetOf(const char* locale) {
  const locale_t found = newlocale(LC_CTYPE_MASK, locale, nullptr);
  if (found == nullptr) {
    return "";
  }
  const std::string codeset = nl_langinfo_l(CODESET, found);
  freelocale(found);
  return codeset;
}

// On a terminal the message is in the encoding the user's locale names
// (LC_CTYPE, not the language of messages); where the locale cannot hold
// the words, or cannot be set, it is the 30 bytes as ever. (POSIX
// pseudo-terminals.)
TEST(TerminalRunTest, OpenFailureInTheLocalesEncoding) {
  if (CodesetOf("C.UTF-8") != "UTF-8") {
    GTEST_SKIP() << "this system has no C.UTF-8 locale";
  }
  const struct {
    const char* label;
    std::vector<std::string> env;
    std::string err;
  } cases[] = {
      {"UTF-8 locale", {"LANG=C.UTF-8"}, OPEN_FAILED_UTF8},
      {"UTF-8 characters, C messages", {"LANG=C", "LC_CTYPE=C.UTF-8"}, OPEN_FAILED_UTF8},
      {"C locale", {"LANG=C"}, OPEN_FAILED},
      {"locale not installed", {"LANG=xx_XX.UTF-8"}, OPEN_FAILED},
  };
  TempDir work;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const d88test::ToolRun run = d88test::RunToolOnTerminal({"missing.d88"}, work.Path(), c.env);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.rawErr, c.err);
    EXPECT_EQ(run.out, "");
  }
  // Not a terminal: the 30 bytes, whatever the locale.
  EXPECT_EQ(RunTool({"missing.d88"}, work.Path(), {}, {"LANG=C.UTF-8"}).rawErr, OPEN_FAILED);
}

// A terminal of a Shift-JIS locale gets the 30 bytes themselves. The
// locale is made for the test (glibc's localedef), where it can be.
TEST(TerminalRunTest, OpenFailureOnAShiftJisTerminalIsTheThirtyBytes) {
  TempDir locales;
  const std::string made = (locales / "ja_JP.SJIS").string();
  const std::string command =
      "localedef --no-warnings=ascii -f SHIFT_JIS -i ja_JP '" + made + "' >/dev/null 2>&1";
  std::string codeset;
  if (std::system(command.c_str()) == 0) {
    // Asked of glibc's `locale` in a process of its own: a locale this
    // process loaded through LOCPATH would stay loaded (a leak, to ASan).
    const std::string ask =
        "LOCPATH='" + locales.Path().string() + "' LC_ALL=ja_JP.SJIS locale charmap 2>/dev/null";
    if (FILE* answer = popen(ask.c_str(), "r")) {
      char line[64] = {};
      codeset = std::fgets(line, sizeof line, answer) != nullptr ? line : "";
      pclose(answer);
    }
  }
  if (codeset != "SHIFT_JIS\n") {
    GTEST_SKIP() << "no Shift-JIS locale can be made here (localedef, or its sources for "
                    "ja_JP and SHIFT_JIS, missing)";
  }
  TempDir work;

  const d88test::ToolRun run = d88test::RunToolOnTerminal(
      {"missing.d88"}, work.Path(), {"LOCPATH=" + locales.Path().string(), "LANG=ja_JP.SJIS"});

  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.rawErr, OPEN_FAILED);
  EXPECT_EQ(run.out, "");
}

// A disk file fed through a FIFO cannot be read by offset: it is refused
// rather than read as a file of no images. (POSIX FIFO.)
TEST(FifoRunTest, DiskFileThroughAFifoIsRefused) {
  TempDir work;
  ASSERT_EQ(mkfifo((work / "disk.fifo").c_str(), 0600), 0);
  d88test::FifoWriter writer(work / "disk.fifo", d88test::BuildD88({d88test::UniformImage(1, 2),
                                                                    d88test::UniformImage(2, 2)}));

  const d88test::ToolRun run = RunTool({"disk.fifo"}, work.Path());

  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, OPEN_FAILED);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(d88test::ListDir(work.Path()), std::vector<std::string>{"disk.fifo"});
}
#endif

}  // namespace
