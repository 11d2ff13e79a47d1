// A put on bytes in memory, as the page makes one: the same new disk file,
// sector patch and BPS patch as ruraza-put writes for the same disk and
// edited file, the new disk file checked against the fixture's own bytes;
// the patch applied in memory to a dump whose unread sectors differ, then
// found applied already; a refused edit makes nothing. And the page's report
// words the plan as the text report does.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "put/in_memory.h"
#include "put/report.h"
#include "tests/put_test.h"
#include "tests/run_tool.h"
#include "tests/test_support.h"
#include "text/language.h"

namespace {

using d88test::ReadFile;
using d88test::TempDir;
using d88test::WriteFile;
using puttest::Bytes;
using puttest::Disk;
using puttest::Home;
using puttest::HomeOf;
using puttest::OffsetOf;

constexpr std::int32_t KUV02 = 1;
constexpr std::int32_t KUV03 = 2;

nlohmann::json PageJson(const put::PutReport& report) {
  std::ostringstream out;
  put::WritePageJsonReport(report, text::Language(), out);
  return nlohmann::json::parse(out.str());
}

put::SuppliedFiles Supplied(const std::array<Bytes, 5>& files, std::initializer_list<int> which) {
  put::SuppliedFiles supplied;
  for (const int file : which) {
    supplied[static_cast<std::size_t>(file)] = files[static_cast<std::size_t>(file)];
  }
  return supplied;
}

TEST(PutInMemory, MakesWhatRurazaPutWritesAndAppliesItsPatch) {
  TempDir dir;
  const Disk disk = puttest::MakeDisk(23);
  std::array<Bytes, 5> files = puttest::Outputs(disk, disk.bytes);
  Bytes want = disk.bytes;  // KUV02.BIN bytes 3..7 edited: their homes change
  for (std::int32_t p = 3; p <= 7; ++p) {
    files[KUV02][static_cast<std::size_t>(p)] ^= 0x5A;
    want[static_cast<std::size_t>(OffsetOf(disk, HomeOf(KUV02, p)))] ^= 0x5A;
  }
  WriteFile(dir / "disk.d88", disk.bytes);
  WriteFile(dir / "KUV02.BIN", files[KUV02]);
  const d88test::ToolRun run = d88test::RunPut(
      {"--patch", "change.rzp", "--bps", "change.bps", "-o", "new.d88", "disk.d88"}, dir.Path());
  ASSERT_EQ(run.status, 0) << run.out << run.err;

  const put::InMemoryPut made = put::PutInMemory(disk.bytes.data(), disk.bytes.size(), "disk.d88",
                                                 Supplied(files, {KUV02}), "new.d88");
  EXPECT_STREQ(put::ResultName(made.report), "written");
  EXPECT_EQ(made.disk, want);
  EXPECT_EQ(ReadFile(dir / "new.d88"), want);
  const Bytes patch = ReadFile(dir / "change.rzp");
  EXPECT_EQ(made.sectorPatch, std::string(patch.begin(), patch.end()));
  EXPECT_EQ(made.bps, ReadFile(dir / "change.bps"));
  const nlohmann::json page = PageJson(made.report);
  EXPECT_EQ(page["files"][KUV02]["text"], "KUV02.BIN: supplied, 5 bytes changed: 3..7");
  EXPECT_EQ(page["summary"], "5 bytes of the disk file change.");
  EXPECT_EQ(page["verified"], true);
  EXPECT_EQ(page["failure"], nullptr);
  // The program's line of the sector, its lines after a break (at a space,
  // four spaces in) joined back, is the page's.
  std::string joined = run.out;
  for (std::size_t at = joined.find("\n    "); at != std::string::npos;
       at = joined.find("\n    ", at)) {
    joined.replace(at, 5, " ");
  }
  EXPECT_NE(joined.find("  " + page["sectors"][0]["text"].get<std::string>() + "\n"),
            std::string::npos)
      << run.out;

  // A dump whose unread sector differs takes the patch; the result has it.
  const put::PatchParse parse = put::ParseSectorPatch(made.sectorPatch);
  ASSERT_EQ(parse.problem, put::PatchProblem::NONE);
  Bytes dump = disk.bytes;
  const Home unread{false, 0, 30, 1, 100};
  dump[static_cast<std::size_t>(OffsetOf(disk, unread))] ^= 0xFF;
  Bytes dumpWant = want;
  dumpWant[static_cast<std::size_t>(OffsetOf(disk, unread))] ^= 0xFF;
  const put::InMemoryPut applied = put::ApplyInMemory(dump.data(), dump.size(), "dump.d88",
                                                      parse.patch, "change.rzp", "new.d88");
  EXPECT_STREQ(put::ResultName(applied.report), "written");
  EXPECT_EQ(applied.disk, dumpWant);
  const put::InMemoryPut again = put::ApplyInMemory(applied.disk.data(), applied.disk.size(),
                                                    "new.d88", parse.patch, "change.rzp", "x.d88");
  EXPECT_STREQ(put::ResultName(again.report), "already_applied");
  EXPECT_TRUE(again.disk.empty());
  EXPECT_EQ(PageJson(again.report)["apply"]["sectors"][0]["text"],
            "Already applied: image 0 track 1 C0 H1 R6 N2");
}

TEST(PutInMemory, RefusedEditMakesNothing) {
  const Disk disk = puttest::MakeDisk(23);
  std::array<Bytes, 5> files = puttest::Outputs(disk, disk.bytes);
  files[KUV02][0] ^= 1;  // KUV03.BIN bytes 756.. read the same sector bytes
  const put::InMemoryPut made = put::PutInMemory(disk.bytes.data(), disk.bytes.size(), "disk.d88",
                                                 Supplied(files, {KUV02, KUV03}), "new.d88");
  EXPECT_STREQ(put::ResultName(made.report), "refused");
  EXPECT_TRUE(made.disk.empty());
  EXPECT_TRUE(made.sectorPatch.empty());
  EXPECT_TRUE(made.bps.empty());
  const nlohmann::json page = PageJson(made.report);
  EXPECT_EQ(page["refusals"][0]["code"], "disagrees");
  EXPECT_EQ(page["summary"], "Refused: nothing is written.");
}

}  // namespace
