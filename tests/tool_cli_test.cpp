// The command line of the ruraza program: usage errors and files that cannot
// be opened, seen from outside the process.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <string>
#include <vector>

#include "tests/d88_fixture.h"
#include "tests/run_tool.h"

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
