// BPS patches that ruraza-put writes, applied by an independent applier
// (tests/bps_apply.py, written from the format's definition and sharing no
// code with the encoder): the result is the new disk file byte for byte, the
// CRC32s check, and a wrong source is refused by its CRC32. Needs python3;
// built on Linux when CMake finds it.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/put_test.h"
#include "tests/run_tool.h"
#include "tests/test_support.h"

#if !defined(RURAZA_PYTHON) || !defined(RURAZA_BPS_APPLY)
#error "RURAZA_PYTHON and RURAZA_BPS_APPLY must name python3 and tests/bps_apply.py"
#endif

namespace {

using d88test::ReadFile;
using d88test::TempDir;
using d88test::WriteFile;
using puttest::Bytes;
using puttest::HomeOf;
using puttest::OffsetOf;

// Runs the applier; its exit status, its standard error in `err`.
int ApplyBps(const TempDir& dir, const std::string& patch, const std::string& source,
             const std::string& target, std::string& err) {
  const std::string command = std::string("'") + RURAZA_PYTHON + "' '" + RURAZA_BPS_APPLY + "' '" +
                              d88test::Utf8(dir / patch) + "' '" + d88test::Utf8(dir / source) +
                              "' '" + d88test::Utf8(dir / target) + "' 2>'" +
                              d88test::Utf8(dir / "err.txt") + "'";
  const int status = std::system(command.c_str());
  const Bytes text = ReadFile(dir / "err.txt");
  err.assign(text.begin(), text.end());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct BpsCase {
  const char* name;
  std::vector<std::pair<int, std::int32_t>> edits;  // file, byte: XOR 0xA5
  int imageCount;
};

const BpsCase BPS_CASES[] = {
    {"OneByte", {{1, 5}}, 2},
    {"FirstAndLastOfAFile", {{0, 0}, {0, 2047}}, 2},
    {"EveryFile", {{0, 9}, {1, 100}, {1, 101}, {1, 2300}, {3, 3000}, {4, 384}}, 2},
    {"SixtyFourImages", {{3, 1}}, 64},
};

class PutBpsTest : public testing::TestWithParam<BpsCase> {};

TEST_P(PutBpsTest, IndependentApplierGivesTheNewDisk) {
  const BpsCase& row = GetParam();
  TempDir dir;
  const puttest::Disk disk = puttest::MakeDisk(51, row.imageCount);
  WriteFile(dir / "disk.d88", disk.bytes);
  std::array<Bytes, 5> files = puttest::Outputs(disk, disk.bytes);
  Bytes want = disk.bytes;
  std::vector<bool> supplied(5, false);
  for (const auto& [file, p] : row.edits) {
    files[file][p] ^= 0xA5;
    want[OffsetOf(disk, HomeOf(file, p))] ^= 0xA5;
    supplied[file] = true;
  }
  for (int file = 0; file < 5; ++file) {
    if (supplied[file]) {
      WriteFile(dir / puttest::NAMES[file], files[file]);
    }
  }
  const d88test::ToolRun run =
      d88test::RunPut({"--bps", "change.bps", "-o", "new.d88", "disk.d88"}, dir.Path());
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  ASSERT_EQ(ReadFile(dir / "new.d88"), want);

  std::string err;
  EXPECT_EQ(ApplyBps(dir, "change.bps", "disk.d88", "patched.d88", err), 0) << err;
  EXPECT_EQ(ReadFile(dir / "patched.d88"), want);

  // The new disk is the wrong source: refused by its CRC32.
  EXPECT_EQ(ApplyBps(dir, "change.bps", "new.d88", "wrong.d88", err), 1);
  EXPECT_NE(err.find("wrong source: its CRC32"), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(dir / "wrong.d88"));
}

INSTANTIATE_TEST_SUITE_P(Cases, PutBpsTest, testing::ValuesIn(BPS_CASES),
                         [](const testing::TestParamInfo<BpsCase>& info) {
                           return std::string(info.param.name);
                         });

// A sector patch applied to another dump (a saved game) gives a BPS patch of
// that dump, with --check: the patch alone.
TEST(PutBps, OfASectorPatchAppliedToAnotherDump) {
  TempDir dir;
  const puttest::Disk disk = puttest::MakeDisk(53);
  WriteFile(dir / "disk.d88", disk.bytes);
  Bytes kuv04 = puttest::Outputs(disk, disk.bytes)[3];
  kuv04[10] ^= 0x3C;
  WriteFile(dir / "KUV04.BIN", kuv04);
  ASSERT_EQ(d88test::RunPut({"--patch", "change.rzp", "disk.d88"}, dir.Path()).status, 0);

  Bytes dump = disk.bytes;
  dump[OffsetOf(disk, puttest::Home{false, 0, 30, 2, 7})] ^= 0xFF;  // read by no file
  WriteFile(dir / "dump.d88", dump);
  const d88test::ToolRun run = d88test::RunPut(
      {"--apply", "change.rzp", "--check", "--bps", "dump.bps", "dump.d88"}, dir.Path());
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(ReadFile(dir / "dump.d88"), dump);

  Bytes want = dump;
  want[OffsetOf(disk, HomeOf(3, 10))] ^= 0x3C;
  std::string err;
  EXPECT_EQ(ApplyBps(dir, "dump.bps", "dump.d88", "patched.d88", err), 0) << err;
  EXPECT_EQ(ReadFile(dir / "patched.d88"), want);
  EXPECT_EQ(ApplyBps(dir, "dump.bps", "disk.d88", "wrong.d88", err), 1);
  EXPECT_NE(err.find("wrong source"), std::string::npos) << err;
}

}  // namespace
