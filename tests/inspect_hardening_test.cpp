// ruraza-inspect against what an attacker or an unlucky user hands it: a disk
// file that changes while it is read, standard output that fails, paths
// that would steer a terminal, and devices that never end or never answer.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#endif

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "inspect/inspector.h"
#include "tests/run_tool.h"
#include "tests/test_support.h"
#include "text/shift_jis.h"

namespace {

using d88test::TempDir;
using Json = nlohmann::json;

struct InProcessRun {
  int status = -1;
  std::string out;
  std::string err;
};

InProcessRun Inspect(const std::vector<std::string>& args, const inspect::RunHooks& hooks = {}) {
  std::ostringstream out;
  std::ostringstream err;
  InProcessRun run;
  run.status = inspect::RunInspector(args, text::Language(), out, err, hooks);
  run.out = out.str();
  run.err = err.str();
  return run;
}

std::vector<std::string> Codes(const Json& problems) {
  std::vector<std::string> codes;
  for (const Json& problem : problems) {
    codes.push_back(problem["code"].get<std::string>());
  }
  return codes;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// ----------------------------------------------------------------------------
// A disk file that changes once it is open: the report says so last, in
// both forms, and the status is 2.

class ChangedFileTest : public ::testing::Test {
 protected:
  ChangedFileTest() : path((work / "disk.d88").u8string()) {
    d88test::WriteFile(work / "disk.d88",
                       d88test::BuildD88({d88test::UniformImage(1, 44, "DISK A"),
                                          d88test::UniformImage(2, 44, "DISK B")}));
  }

  void Grow() const { std::ofstream(path, std::ios::binary | std::ios::app) << 'x'; }

  TempDir work;
  std::string path;
};

TEST_F(ChangedFileTest, UnchangedFileHasNoSuchProblem) {
  const InProcessRun run = Inspect({"--json", path});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Codes(Json::parse(run.out)["problems"]), std::vector<std::string>{});
}

TEST_F(ChangedFileTest, JsonReportEndsWithTheChange) {
  inspect::RunHooks hooks;
  hooks.afterOpen = [this] { Grow(); };
  const InProcessRun run = Inspect({"--json", path}, hooks);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "");
  const Json report = Json::parse(run.out);
  EXPECT_EQ(Codes(report["problems"]), std::vector<std::string>{"file_changed_during_run"});
  EXPECT_TRUE(Contains(report["problems"][0]["text"].get<std::string>(), "changed while"));
}

TEST_F(ChangedFileTest, TextReportEndsWithTheChange) {
  inspect::RunHooks hooks;
  hooks.afterOpen = [this] { Grow(); };
  const InProcessRun run = Inspect({path}, hooks);
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(Contains(run.out, "The file changed while it was read")) << run.out;
}

// ----------------------------------------------------------------------------
// Paths are shown with everything that steers a terminal escaped: C0 and C1
// controls, as characters and as bytes, and bidirectional controls.

struct EscapeCase {
  const char* label;
  std::string path;
  std::string shown;
};

void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.label; }

class EscapeTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeTest, ControlsAreWrittenAsBytes) {
  EXPECT_EQ(text::EscapeControls(GetParam().path), GetParam().shown);
}

const EscapeCase ESCAPE_CASES[] = {
    {"Plain", "disk A.d88", "disk A.d88"},
    {"Escape", "a\x1b[2Jb", "a\\x1B[2Jb"},
    {"Delete", "a\x7f", "a\\x7F"},
    {"CsiAsAByte",
     "a\x9b"
     "2Jb",
     "a\\x9B2Jb"},
    {"CsiAsACharacter",
     "a\xc2\x9b"
     "2Jb",
     "a\\xC2\\x9B2Jb"},
    {"LastC1Character", "a\xc2\x9f", "a\\xC2\\x9F"},
    {"RightToLeftOverride",
     "gnp.\xe2\x80\xae"
     "exe",
     "gnp.\\xE2\\x80\\xAEexe"},
    {"LeftToRightIsolate", "\xe2\x81\xa6x", "\\xE2\\x81\\xA6x"},
    {"RightToLeftMark", "\xe2\x80\x8fx", "\\xE2\\x80\\x8Fx"},
    {"ArabicLetterMark", "\xd8\x9cx", "\\xD8\\x9Cx"},
    // Text that only looks near them stays as it is.
    {"NoBreakSpace",
     "a\xc2\xa0"
     "b",
     "a\xc2\xa0"
     "b"},
    {"Japanese", "ディスク.d88", "ディスク.d88"},
    {"EnDash",
     "a\xe2\x80\x93"
     "b",
     "a\xe2\x80\x93"
     "b"},
    {"LatinOneByte", "caf\xe9", "caf\xe9"},
};

INSTANTIATE_TEST_SUITE_P(Paths, EscapeTest, ::testing::ValuesIn(ESCAPE_CASES),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(EscapeRunTest, MissingFileIsNamedEscaped) {
  const InProcessRun run = Inspect({"missing\xe2\x80\xae\xc2\x9b.d88"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "ruraza-inspect: missing\\xE2\\x80\\xAE\\xC2\\x9B.d88: " +
                         std::string(std::strerror(ENOENT)) + "\n");
}

#ifndef _WIN32
// ----------------------------------------------------------------------------
// POSIX: standard output that fails ends every run with status 2 and the
// system's own reason, for the help and the version too, and for a report
// that fails long before its end.

struct FullOutputCase {
  const char* label;
  std::vector<std::string> args;
};

void PrintTo(const FullOutputCase& c, std::ostream* os) { *os << c.label; }

class FullOutputTest : public ::testing::TestWithParam<FullOutputCase> {};

TEST_P(FullOutputTest, SaysWhyAndExitsTwo) {
  ASSERT_TRUE(std::filesystem::exists("/dev/full"));
  TempDir work;
  // Two images of 80 tracks: the report with its sectors runs to many times
  // any output buffer.
  d88test::WriteFile(work / "disk.d88",
                     d88test::BuildD88({d88test::UniformImage(1, 80, "DISK A"),
                                        d88test::UniformImage(2, 80, "DISK B")}));
  const d88test::ToolRun run = d88test::RunInspect(GetParam().args, work.Path(), {}, "/dev/full");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err,
            "ruraza-inspect: standard output: " + std::string(std::strerror(ENOSPC)) + "\n");
}

const FullOutputCase FULL_OUTPUT_CASES[] = {
    {"Help", {"--help"}},
    {"Version", {"--version"}},
    {"LongTextReport", {"--sectors", "disk.d88"}},
    {"LongJsonReport", {"--sectors", "--json", "disk.d88"}},
};

INSTANTIATE_TEST_SUITE_P(Runs, FullOutputTest, ::testing::ValuesIn(FULL_OUTPUT_CASES),
                         [](const auto& info) { return std::string(info.param.label); });

// ----------------------------------------------------------------------------
// POSIX: a file is read as the size it measures when it opens. A device that
// never ends reads as the 0 bytes it measures, at once; so does one whose
// reads would wait (the other end of a terminal that no one writes to).

Json InspectJson(const std::string& path) {
  const InProcessRun run = Inspect({"--json", path});
  EXPECT_EQ(run.err, "");
  return run.out.empty() ? Json() : Json::parse(run.out);
}

TEST(EndlessDeviceTest, RandomDeviceIsZeroBytes) {
  const Json report = InspectJson("/dev/urandom");
  EXPECT_EQ(report["file_size"], 0);
  EXPECT_EQ(report["images"].size(), 0u);
}

TEST(EndlessDeviceTest, TerminalThatNoOneWritesToDoesNotWait) {
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(grantpt(terminal), 0);
  ASSERT_EQ(unlockpt(terminal), 0);
  const std::string other = ptsname(terminal);

  const Json report = InspectJson(other);
  EXPECT_EQ(report["file_size"], 0);
  EXPECT_EQ(report["images"].size(), 0u);
  close(terminal);
}

// `written` tells what ruraza does with the device, which it reads: from
// /dev/zero (image headers of zeros, as far as it asks) it writes its five
// files; from /dev/null, which reads as empty, nothing. Each output the
// inspector says is written is a file ruraza writes, of the size the
// inspector gives and zero where it says so (here, everywhere: the tracks
// of a header of zeros are absent); one it says is not written is none.
TEST(EndlessDeviceTest, WrittenSaysWhatRurazaDoesWithTheDevice) {
  struct Case {
    const char* device;
    bool written;
  };
  for (const Case& c : {Case{"/dev/zero", true}, Case{"/dev/null", false}}) {
    SCOPED_TRACE(c.device);
    if (!std::filesystem::exists(c.device)) {
      GTEST_SKIP() << c.device << " is not there";
    }
    const Json report = InspectJson(c.device);
    TempDir work;
    const d88test::ToolRun tool = d88test::RunTool({c.device}, work.Path());
    ASSERT_EQ(report["outputs"].size(), 5u);
    for (const Json& output : report["outputs"]) {
      const std::string name = output["file"];
      SCOPED_TRACE(name);
      EXPECT_EQ(output["written"], c.written);
      ASSERT_EQ(std::filesystem::exists(work / name), c.written) << tool.err;
      if (!c.written) {
        continue;
      }
      const d88test::Bytes bytes = d88test::ReadFile(work / name);
      EXPECT_EQ(bytes.size(), output["size"]);
      for (const Json& piece : output["pieces"]) {
        ASSERT_EQ(piece["from"], "zero");
        const std::size_t start = piece["start"];
        const std::size_t length = piece["length"];
        ASSERT_LE(start + length, bytes.size());
        EXPECT_EQ(d88test::Slice(bytes, start, length), d88test::Bytes(length, 0));
      }
    }
    EXPECT_EQ(tool.status, c.written ? 0 : 1) << tool.err;
  }
}

TEST(EndlessDeviceTest, UnreadableDeviceSaysWhy) {
  TempDir work;
  const std::filesystem::path locked = work / "locked";
  d88test::WriteFile(locked, {});
  std::filesystem::permissions(locked, std::filesystem::perms::none);
  if (std::ifstream(locked).is_open()) {
    GTEST_SKIP() << "this process may read a file without permissions (root)";
  }
  const InProcessRun run = Inspect({locked.string()});
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(Contains(run.err, std::strerror(EACCES))) << run.err;
}
#endif

}  // namespace
