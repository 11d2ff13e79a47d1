// What ruraza-put refuses before anything is written, beyond its plan's own
// rules: edits of the disk file's structure (never written, --force or not),
// files that belong to another disk (refused unless --force), and a folder
// that offers nothing; and what it warns of.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "d88/d88_reader.h"
#include "extract/extraction.h"
#include "tests/put_test.h"
#include "tests/run_tool.h"
#include "tests/test_support.h"

namespace {

using d88test::Unwrapped;

using d88test::ListDir;
using d88test::ReadFile;
using d88test::TempDir;
using d88test::WriteFile;
using puttest::Bytes;
using puttest::HomeOf;
using puttest::NAMES;
using puttest::OffsetOf;

// The five files ruraza extracts from `disk`.
std::array<Bytes, 5> Extract(const Bytes& disk) {
  d88::D88Reader reader;
  EXPECT_TRUE(reader.Open(disk.data(), disk.size()));
  std::array<Bytes, 5> files;
  const std::array<ruraza::OutputBytes, ruraza::JOB_COUNT> extracted = ruraza::ExtractFiles(reader);
  for (std::size_t file = 0; file < files.size(); ++file) {
    files[file] = extracted[file];
  }
  return files;
}

// A sector header as d88/d88_layout.h draws it, for a track of one sector
// of 512 bytes.
void PutLoneHeader(Bytes& bytes, std::size_t at, std::uint8_t c, std::uint8_t h, std::uint8_t r) {
  const std::uint8_t header[16] = {c, h, r, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x02};
  std::copy(std::begin(header), std::end(header), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

// Two images; image 0's track 1 starts at offset 1, where a lone sector
// C0 H1 R6 N2 has its header in image 0's name and its data from offset 17
// on: over the write-protect byte (26), the media type (27), the disk size
// (28..31) and the track table (track 1's entry at 36..39). KUV02.BIN byte p
// is the file's byte 17 + p for p < 512.
Bytes HeaderInDataDisk() {
  d88test::ImageSpec first = d88test::UniformImage(61, 44, "");
  first.trackOffsets[1] = 1;
  const std::uint8_t header[16] = {0, 0, 1, 6, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00};
  for (std::size_t i = 1; i < 16; ++i) {
    first.headerBytes[i] = header[i];
  }
  first.headerBytes[16] = 0x02;  // the data size's high byte: 512
  return d88test::BuildD88({first, d88test::UniformImage(62, 44, "")});
}

// Two uniform images, but image 0's track 2 starts inside the data of track
// 1's R9, at its byte 100, with a lone sector C1 H0 R1 N2 there: KUV02.BIN
// bytes 1636..1651 (R9's bytes 100..115) are that sector's header.
Bytes HeaderInSectorDisk() {
  d88test::ImageSpec first = d88test::UniformImage(63, 44, "");
  PutLoneHeader(first.tracks[1].sectors[8].data, 100, 1, 0, 1);
  first.trackOffsets[2] = d88test::StoredTrackOffset(first, 1) + 8 * (16 + 512) + 16 + 100;
  return d88test::BuildD88({first, d88test::UniformImage(64, 44, "")});
}

// The same, but the header there says its track has no sectors (count 0):
// the walk of track 2 ends at it without a sector, and KUV02.BIN's run ends
// there. A count of 1 there (KUV02.BIN byte 1640) would give the run a
// sector more: no single structure byte says so, the file read through the
// edit does.
Bytes EmptyTrackHeaderDisk() {
  d88test::ImageSpec first = d88test::UniformImage(74, 44, "");
  PutLoneHeader(first.tracks[1].sectors[8].data, 100, 1, 0, 1);
  first.tracks[1].sectors[8].data[104] = 0;
  first.trackOffsets[2] = d88test::StoredTrackOffset(first, 1) + 8 * (16 + 512) + 16 + 100;
  return d88test::BuildD88({first, d88test::UniformImage(75, 44, "")});
}

struct StructureCase {
  const char* name;
  Bytes (*disk)();
  std::vector<std::int32_t> edited;  // bytes of KUV02.BIN, XOR 0x55
  const char* says;
};

const StructureCase STRUCTURE_CASES[] = {
    {"WriteProtectAndMedia",
     HeaderInDataDisk,
     {9, 10},
     "edits_structure: KUV02.BIN byte 9 is image 0's write-protect byte, not sector data"},
    {"MediaType", HeaderInDataDisk, {10}, "KUV02.BIN byte 10 is image 0's media-type byte"},
    {"DiskSize",
     HeaderInDataDisk,
     {12, 13},
     "KUV02.BIN bytes 12..13 are bytes 1..2 of image 0's "
     "disk size"},
    {"TrackEntry",
     HeaderInDataDisk,
     {19},
     "KUV02.BIN byte 19 is byte 0 of image 0's track-table entry for track 1"},
    {"NextSectorHeader",
     HeaderInSectorDisk,
     {1638},
     "KUV02.BIN byte 1638 is byte 2 of the header of image 0 track 2 C1 H0 R1 N2"},
    {"EditThatAddsASector",
     EmptyTrackHeaderDisk,
     {1640},
     "edits_structure: KUV02.BIN byte 1640 is edited, and the disk file with the edit would not be "
     "read as this one is"},
};

void PrintTo(const StructureCase& c, std::ostream* os) { *os << c.name; }

class PutStructureTest : public testing::TestWithParam<StructureCase> {};

// The plan refuses it, whatever is asked: no plan that "can be written",
// no patch, no new file; --force does not lift it.
TEST_P(PutStructureTest, IsRefusedBeforeAnythingIsWritten) {
  const StructureCase& row = GetParam();
  TempDir dir;
  const Bytes disk = row.disk();
  WriteFile(dir / "disk.d88", disk);
  Bytes kuv02 = Extract(disk)[1];
  for (const std::int32_t at : row.edited) {
    kuv02[at] ^= 0x55;
  }
  WriteFile(dir / "KUV02.BIN", kuv02);
  const std::vector<std::string> before = ListDir(dir.Path());
  const std::vector<std::vector<std::string>> asks = {
      {"--check", "disk.d88"},
      {"--patch", "p.rzp", "--bps", "p.bps", "disk.d88"},
      {"-o", "new.d88", "disk.d88"},
      {"--force", "--in-place", "disk.d88"}};
  for (const std::vector<std::string>& args : asks) {
    const d88test::ToolRun run = d88test::RunPut(args, dir.Path());
    EXPECT_EQ(run.status, 1) << args.front() << run.out << run.err;
    EXPECT_NE(Unwrapped(run.out).find(row.says), std::string::npos) << run.out;
    EXPECT_EQ(ListDir(dir.Path()), before);
  }
  const d88test::ToolRun run = d88test::RunPut({"--json", "disk.d88"}, dir.Path());
  const nlohmann::json doc = nlohmann::json::parse(run.out);
  EXPECT_EQ(doc["result"], "refused");
  EXPECT_EQ(doc["refusals"][0]["code"], "edits_structure");
  EXPECT_EQ(doc["refusals"][0]["start"], row.edited.front());
  EXPECT_EQ(ReadFile(dir / "disk.d88"), disk);
}

INSTANTIATE_TEST_SUITE_P(Cases, PutStructureTest, testing::ValuesIn(STRUCTURE_CASES),
                         [](const testing::TestParamInfo<StructureCase>& info) {
                           return std::string(info.param.name);
                         });

// The same disk, edited in sector data only, is written as before.
TEST(PutStructure, SectorDataOfTheSameDiskIsWritten) {
  TempDir dir;
  const Bytes disk = HeaderInDataDisk();
  WriteFile(dir / "disk.d88", disk);
  Bytes kuv02 = Extract(disk)[1];
  kuv02[300] ^= 0x55;  // the file's byte 317: past the image header
  WriteFile(dir / "KUV02.BIN", kuv02);
  const d88test::ToolRun run = d88test::RunPut({"-o", "new.d88", "disk.d88"}, dir.Path());
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  Bytes want = disk;
  want[17 + 300] ^= 0x55;
  EXPECT_EQ(ReadFile(dir / "new.d88"), want);
}

// ---------------------------------------------------------------------------
// Files of another disk.

// Two images of puttest's layout whose names say they are disks B and A.
puttest::Disk SwappedDisk() {
  puttest::Disk disk = puttest::MakeDisk(65);
  disk.images[0].name = "GAME B";
  disk.images[1].name = "GAME A";
  disk.bytes = d88test::BuildD88(disk.images);
  return disk;
}

TEST(PutOtherDisk, SwappedDisksAreRefusedWithTheSwapCommand) {
  TempDir dir;
  const puttest::Disk disk = SwappedDisk();
  WriteFile(dir / "disk.d88", disk.bytes);
  Bytes kuv04 = puttest::Outputs(disk, disk.bytes)[3];
  kuv04[7] ^= 0x01;
  WriteFile(dir / "KUV04.BIN", kuv04);
  d88test::ToolRun run = d88test::RunPut({"-o", "new.d88", "disk.d88"}, dir.Path());
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(Unwrapped(run.out).find(
                "images_out_of_order: image 0 \"GAME B\" is named as disk B and image 1 "
                "\"GAME A\" as disk A"),
            std::string::npos)
      << run.out;
  const std::string split = std::to_string(disk.starts[1]);
#ifndef _WIN32
  EXPECT_NE(
      Unwrapped(run.out).find("(tail -c +" + std::to_string(disk.starts[1] + 1) +
                              " disk.d88; head -c " + split + " disk.d88) > disk-swapped.d88"),
      std::string::npos)
      << run.out;
#endif
  EXPECT_FALSE(std::filesystem::exists(dir / "new.d88"));

  run = d88test::RunPut({"--force", "-o", "new.d88", "disk.d88"}, dir.Path());
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  Bytes want = disk.bytes;
  want[OffsetOf(disk, HomeOf(3, 7))] ^= 0x01;
  EXPECT_EQ(ReadFile(dir / "new.d88"), want);
}

// A dump cut short inside KUV04.BIN's R3: edits there and past it are
// refused as file_cut_short (one cause, not no_home); --force writes the
// bytes the file holds.
TEST(PutOtherDisk, CutShortDumpIsRefused) {
  TempDir dir;
  const puttest::Disk disk = puttest::MakeDisk(66);
  Bytes cut = disk.bytes;
  cut.resize(static_cast<std::size_t>(OffsetOf(disk, HomeOf(3, 1000))));  // in R3
  WriteFile(dir / "disk.d88", cut);
  const Bytes old = Extract(cut)[3];
  Bytes kuv04 = old;
  kuv04[990] ^= 0x01;  // R3, which the file holds in part
  WriteFile(dir / "KUV04.BIN", kuv04);
  d88test::ToolRun run = d88test::RunPut({"-o", "new.d88", "disk.d88"}, dir.Path());
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(Unwrapped(run.out).find("file_cut_short: KUV04.BIN byte 990 lies in a sector"),
            std::string::npos)
      << run.out;

  kuv04[2000] ^= 0x01;  // R5: past the end
  WriteFile(dir / "KUV04.BIN", kuv04);
  run = d88test::RunPut({"-o", "new.d88", "disk.d88"}, dir.Path());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(Unwrapped(run.out).find("file_cut_short: KUV04.BIN byte 2000 lies"), std::string::npos)
      << run.out;
  EXPECT_EQ(Unwrapped(run.out).find("no_home"), std::string::npos) << run.out;
  EXPECT_FALSE(std::filesystem::exists(dir / "new.d88"));

  kuv04[2000] ^= 0x01;
  kuv04[100] ^= 0x01;  // R2, whole
  WriteFile(dir / "KUV04.BIN", kuv04);
  run = d88test::RunPut({"--force", "-o", "new.d88", "disk.d88"}, dir.Path());
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  Bytes want = cut;
  want[OffsetOf(disk, HomeOf(3, 990))] ^= 0x01;
  want[OffsetOf(disk, HomeOf(3, 100))] ^= 0x01;
  EXPECT_EQ(ReadFile(dir / "new.d88"), want);
}

// A file that differs in more than half of its bytes is written, with a
// warning in the plan and in the JSON.
TEST(PutOtherDisk, MostlyDifferentIsWarnedOf) {
  TempDir dir;
  const puttest::Disk disk = puttest::MakeDisk(67);
  WriteFile(dir / "disk.d88", disk.bytes);
  Bytes kuv05 = puttest::Outputs(disk, disk.bytes)[4];
  for (std::int32_t at = 185; at < 385; ++at) {
    kuv05[at] ^= 0x80;  // all 200 bytes of the slice: more than half of 385
  }
  WriteFile(dir / "KUV05.BIN", kuv05);
  d88test::ToolRun run = d88test::RunPut({"disk.d88"}, dir.Path());
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(Unwrapped(run.out).find(
                "Warning: mostly_different: KUV05.BIN differs from what this disk file "
                "holds in 200 of its 385 bytes"),
            std::string::npos)
      << run.out;
  run = d88test::RunPut({"--json", "-o", "new.d88", "disk.d88"}, dir.Path());
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const nlohmann::json doc = nlohmann::json::parse(run.out);
  EXPECT_EQ(doc["result"], "written");
  ASSERT_EQ(doc["warnings"].size(), 1u);
  EXPECT_EQ(doc["warnings"][0]["code"], "mostly_different");
  EXPECT_EQ(doc["warnings"][0]["file"], "KUV05.BIN");
  EXPECT_EQ(doc["warnings"][0]["count"], 200);

  kuv05[185] ^= 0x80;  // 199 bytes, still more than half
  kuv05[186] ^= 0x80;
  kuv05[187] ^= 0x80;
  kuv05[188] ^= 0x80;
  kuv05[189] ^= 0x80;
  kuv05[190] ^= 0x80;
  kuv05[191] ^= 0x80;
  kuv05[192] ^= 0x80;  // 192 of 385: not more than half
  WriteFile(dir / "KUV05.BIN", kuv05);
  run = d88test::RunPut({"disk.d88"}, dir.Path());
  EXPECT_EQ(Unwrapped(run.out).find("mostly_different"), std::string::npos) << run.out;
}

// More than ten places of one code: ten are listed, the rest counted; the
// first refusal of each code leads (not_a_file, found last, comes second).
TEST(PutOtherDisk, ManyPlacesAreSummedUp) {
  TempDir dir;
  const puttest::Disk disk = puttest::MakeDisk(68);
  WriteFile(dir / "disk.d88", disk.bytes);
  Bytes kuv05 = puttest::Outputs(disk, disk.bytes)[4];
  for (std::int32_t at = 0; at < 185; at += 2) {
    kuv05[at] = 1;  // 93 separate bytes of the zero prefix
  }
  WriteFile(dir / "KUV05.BIN", kuv05);
  std::filesystem::create_directory(dir / "KUV01.BIN");
  const d88test::ToolRun run = d88test::RunPut({"disk.d88"}, dir.Path());
  EXPECT_EQ(run.status, 1);
  const std::string out = Unwrapped(run.out);
  const std::size_t refused = out.find("Refused: nothing is written.\n");
  ASSERT_NE(refused, std::string::npos) << run.out;
  const std::string list = out.substr(refused);
  EXPECT_EQ(list.rfind("Refused: nothing is written.\n"
                       "  no_home: KUV05.BIN byte 0 is edited, but no sector is behind it",
                       0),
            0u)
      << list;
  EXPECT_NE(list.find("behind it: the run never reads it from the disk file; give it back the "
                      "value ruraza extracts\n"
                      "  not_a_file: KUV01.BIN"),
            std::string::npos)
      << list;
  std::size_t lines = 0;
  for (std::size_t at = list.find("  no_home: KUV05.BIN"); at != std::string::npos;
       at = list.find("  no_home: KUV05.BIN", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 10u) << list;
  EXPECT_NE(list.find("  no_home: and 83 more\n"), std::string::npos) << list;
}

// Each refusal ends with what the user can do.
TEST(PutOtherDisk, RefusalsSayWhatToDo) {
  TempDir dir;
  const puttest::Disk disk = puttest::MakeDisk(73);
  WriteFile(dir / "disk.d88", disk.bytes);
  const std::array<Bytes, 5> old = puttest::Outputs(disk, disk.bytes);
  Bytes kuv02 = old[1];
  for (std::int32_t at = 0; at < 5; ++at) {
    kuv02[at] ^= 0x01;
  }
  WriteFile(dir / "KUV02.BIN", kuv02);
  WriteFile(dir / "KUV03.BIN", old[2]);  // unedited: its bytes 756..760 disagree
  Bytes kuv04 = old[3];
  kuv04.pop_back();
  WriteFile(dir / "KUV04.BIN", kuv04);
  const d88test::ToolRun run = d88test::RunPut({"disk.d88"}, dir.Path());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(Unwrapped(run.out).find(
                "  disagrees: KUV03.BIN bytes 756..760 and KUV02.BIN bytes 0..4 come from "
                "the same bytes of the disk file but hold different values; edit "
                "KUV03.BIN bytes 756..760 the same way, or leave KUV03.BIN out: its "
                "bytes follow\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(
      Unwrapped(run.out).find("  size_differs: KUV04.BIN is 3071 bytes; it must be 3072 bytes; "
                              "KUV04.BIN must keep its size: undo what added or removed bytes, or "
                              "leave KUV04.BIN out\n"),
      std::string::npos)
      << run.out;
}

// ---------------------------------------------------------------------------
// Nothing found is an error.

struct NothingCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  const char* inOut;
  const char* inErr;
};

const NothingCase NOTHING_CASES[] = {
    {"NoSuchFolder", {"--from", "kvu", "-o", "x.d88", "disk.d88"}, 2, "", "ruraza-put: kvu: "},
    {"FolderIsAFile",
     {"--from", "somefile", "-o", "x.d88", "disk.d88"},
     2,
     "",
     "ruraza-put: somefile: "},
    {"EmptyFolder",
     {"--from", "empty", "-o", "x.d88", "disk.d88"},
     1,
     "nothing_supplied: none of the five files (KUV01.BIN..KUV05.BIN) is in empty; put the "
     "edited files there, or name their folder with --from DIR",
     ""},
    {"CurrentFolder",
     {"-o", "x.d88", "disk.d88"},
     1,
     "nothing_supplied: none of the five files (KUV01.BIN..KUV05.BIN) is in the current folder",
     ""},
    {"FolderAsName",
     {"--from", "named", "disk.d88"},
     1,
     "not_a_file: KUV03.BIN is there but is not a regular file",
     ""},
};

void PrintTo(const NothingCase& c, std::ostream* os) { *os << c.name; }

class PutNothingTest : public testing::TestWithParam<NothingCase> {};

TEST_P(PutNothingTest, IsNoSuccess) {
  const NothingCase& row = GetParam();
  TempDir dir;
  const puttest::Disk disk = puttest::MakeDisk(69);
  WriteFile(dir / "disk.d88", disk.bytes);
  WriteFile(dir / "somefile", Bytes(3, 1));
  std::filesystem::create_directory(dir / "empty");
  std::filesystem::create_directories(dir / "named" / "KUV03.BIN");
  WriteFile(dir / "named" / "KUV04.BIN", puttest::Outputs(disk, disk.bytes)[3]);
  const d88test::ToolRun run = d88test::RunPut(row.args, dir.Path());
  EXPECT_EQ(run.status, row.status) << run.out << run.err;
  EXPECT_NE(Unwrapped(run.out).find(row.inOut), std::string::npos) << run.out;
  EXPECT_NE(run.err.find(row.inErr), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "x.d88"));
}

INSTANTIATE_TEST_SUITE_P(Cases, PutNothingTest, testing::ValuesIn(NOTHING_CASES),
                         [](const testing::TestParamInfo<NothingCase>& info) {
                           return std::string(info.param.name);
                         });

// A file named in the wrong case is named in the refusal (on a system whose
// names differ by case).
TEST(PutNothing, NamesInTheWrongCaseAreNamed) {
  TempDir dir;
  const puttest::Disk disk = puttest::MakeDisk(70);
  WriteFile(dir / "disk.d88", disk.bytes);
  std::filesystem::create_directory(dir / "edits");
  WriteFile(dir / "edits" / "kuv02.bin", puttest::Outputs(disk, disk.bytes)[1]);
  if (std::filesystem::exists(dir / "edits" / "KUV02.BIN")) {
    GTEST_SKIP() << "names differing in case name one file here";
  }
  const d88test::ToolRun run = d88test::RunPut({"--from", "edits", "disk.d88"}, dir.Path());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(Unwrapped(run.out).find("is in edits; kuv02.bin differs from one only in case"),
            std::string::npos)
      << run.out;
}

// With -o and nothing to change, the new file is a verified copy.
TEST(PutNothing, NothingToChangeStillWritesTheNewFile) {
  TempDir dir;
  const puttest::Disk disk = puttest::MakeDisk(71);
  WriteFile(dir / "disk.d88", disk.bytes);
  WriteFile(dir / "KUV01.BIN", puttest::Outputs(disk, disk.bytes)[0]);
  const d88test::ToolRun run = d88test::RunPut({"--json", "-o", "x.d88", "disk.d88"}, dir.Path());
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(ReadFile(dir / "x.d88"), disk.bytes);
  const nlohmann::json doc = nlohmann::json::parse(run.out);
  EXPECT_EQ(doc["result"], "nothing_to_change");
  EXPECT_EQ(doc["output"], "x.d88");
  EXPECT_EQ(doc["verified"], true);
}

// A file of the wrong size is supplied, with its size, never "unchanged".
TEST(PutNothing, WrongSizeIsNotUnchanged) {
  TempDir dir;
  const puttest::Disk disk = puttest::MakeDisk(72);
  WriteFile(dir / "disk.d88", disk.bytes);
  Bytes kuv04 = puttest::Outputs(disk, disk.bytes)[3];
  kuv04.push_back(0);
  WriteFile(dir / "KUV04.BIN", kuv04);
  const d88test::ToolRun run = d88test::RunPut({"disk.d88"}, dir.Path());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(Unwrapped(run.out).find("KUV04.BIN: supplied, 3073 bytes (must be 3072)"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(Unwrapped(run.out).find("unchanged"), std::string::npos) << run.out;
}

}  // namespace
