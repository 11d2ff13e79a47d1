// Whole runs of the built ruraza-put: what it writes (byte for byte against
// the disk bytes the test works out by hand), what it refuses, its exit
// statuses, and the round trip extract, edit, put, extract.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "d88/d88_reader.h"
#include "extract/extraction.h"
#include "put/putter.h"
#include "put/write.h"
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
using puttest::Disk;
using puttest::HomeOf;
using puttest::NAMES;
using puttest::OffsetOf;

// A folder with disk.d88 and the files supplied (none by default).
struct Scene {
  TempDir dir;
  Disk disk;
  std::array<Bytes, 5> old;  // on two images or more

  explicit Scene(std::uint32_t seed, int imageCount = 2)
      : disk(puttest::MakeDisk(seed, imageCount)) {
    WriteFile(dir / "disk.d88", disk.bytes);
    if (imageCount >= 2) {
      old = puttest::Outputs(disk, disk.bytes);
    }
  }
  void Supply(int file, const Bytes& bytes) { WriteFile(dir / NAMES[file], bytes); }
};

// ---------------------------------------------------------------------------
// An edit in each file lands on its sector's byte and nothing else.

struct LandCase {
  const char* name;
  int file;
  std::int32_t position;
};

const LandCase LAND_CASES[] = {
    {"Kuv01First", 0, 0},        {"Kuv01Last", 0, 2047}, {"Kuv02Track2R1", 1, 2300},
    {"Kuv03FromR4", 2, 0},       {"Kuv03Last", 2, 767},  {"Kuv04R5", 3, 1536},
    {"Kuv05SliceStart", 4, 185}, {"Kuv05Last", 4, 384},
};

void PrintTo(const LandCase& c, std::ostream* os) { *os << c.name; }

class PutLandTest : public testing::TestWithParam<LandCase> {};

TEST_P(PutLandTest, EditLandsOnItsSectorByte) {
  const LandCase& row = GetParam();
  Scene scene(21);
  Bytes edited = scene.old[row.file];
  edited[row.position] ^= 0xFF;
  scene.Supply(row.file, edited);

  const d88test::ToolRun run = d88test::RunPut({"-o", "new.d88", "disk.d88"}, scene.dir.Path());
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("verified by extracting again"), std::string::npos) << run.out;

  Bytes want = scene.disk.bytes;
  want[OffsetOf(scene.disk, HomeOf(row.file, row.position))] ^= 0xFF;
  EXPECT_EQ(ReadFile(scene.dir / "new.d88"), want);
  EXPECT_EQ(ReadFile(scene.dir / "disk.d88"), scene.disk.bytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, PutLandTest, testing::ValuesIn(LAND_CASES),
                         [](const testing::TestParamInfo<LandCase>& info) {
                           return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------
// Exit statuses, and which files exist afterwards.

struct StatusCase {
  const char* name;
  std::vector<std::string> args;
  int editFile;  // -1: the files supplied are unedited (KUV02 only)
  std::int32_t editAt;
  int status;
  bool newFile;       // new.d88 exists afterwards
  const char* inOut;  // in standard output
  const char* inErr;  // in standard error
};

const StatusCase STATUS_CASES[] = {
    {"PlanWithoutTarget", {"disk.d88"}, 1, 5, 0, false, "This is the plan", ""},
    {"CheckWithTarget",
     {"--check", "-o", "new.d88", "disk.d88"},
     1,
     5,
     0,
     false,
     "This is the plan",
     ""},
    {"Written", {"-o", "new.d88", "disk.d88"}, 1, 5, 0, true, "Written to new.d88", ""},
    {"RefusedZeroPrefix", {"-o", "new.d88", "disk.d88"}, 4, 3, 1, false, "no_home", ""},
    {"RefusedOneByte", {"disk.d88"}, 4, 3, 1, false, "KUV05.BIN byte 3 is edited, but", ""},
    {"PatchIsTheOutput",
     {"--patch", "new.d88", "-o", "new.d88", "disk.d88"},
     1,
     5,
     2,
     false,
     "",
     "ruraza-put: new.d88: is named for both -o and --patch"},
    {"BpsIsTheDisk",
     {"--bps", "./disk.d88", "-o", "new.d88", "disk.d88"},
     1,
     5,
     2,
     false,
     "",
     "ruraza-put: ./disk.d88: is the disk file itself"},
    {"PatchAndBpsOneName",
     {"--patch", "change", "--bps", "./change", "-o", "new.d88", "disk.d88"},
     1,
     5,
     2,
     false,
     "",
     "is named for both --patch and --bps"},
    {"NothingToChange", {"-o", "new.d88", "disk.d88"}, -1, 0, 0, true, "Nothing to change", ""},
    {"TargetExists",
     {"-o", "disk.d88.copy", "disk.d88"},
     1,
     5,
     2,
     false,
     "",
     "ruraza-put: disk.d88.copy: exists"},
    {"TargetIsTheDisk",
     {"-o", "./disk.d88", "disk.d88"},
     1,
     5,
     2,
     false,
     "",
     "is the disk file itself"},
    {"DiskMissing",
     {"-o", "new.d88", "missing.d88"},
     1,
     5,
     2,
     false,
     "",
     "ruraza-put: missing.d88: "},
    {"DiskIsAFolder", {"-o", "new.d88", "sub"}, 1, 5, 2, false, "", "ruraza-put: sub: "},
    {"NotD88", {"-o", "new.d88", "notd88.bin"}, 1, 5, 1, false, "not_d88", ""},
    {"UnknownOption",
     {"--frobnicate", "disk.d88"},
     1,
     5,
     2,
     false,
     "",
     "Try 'ruraza-put --help' for more information."},
    {"BothTargets",
     {"-o", "new.d88", "--in-place", "disk.d88"},
     1,
     5,
     2,
     false,
     "",
     "-o and --in-place do not go together"},
    {"NoDisk", {"--check"}, 1, 5, 2, false, "", "no disk file given"},
    {"OptionWithoutArgument", {"disk.d88", "-o"}, 1, 5, 2, false, "", "needs an argument"},
    {"Help", {"--help"}, 1, 5, 0, false, "Usage: ruraza-put", ""},
    {"Version", {"--version"}, 1, 5, 0, false, "ruraza-put 1.", ""},
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class PutStatusTest : public testing::TestWithParam<StatusCase> {};

TEST_P(PutStatusTest, ExitsAsDocumented) {
  const StatusCase& row = GetParam();
  Scene scene(23);
  WriteFile(scene.dir / "disk.d88.copy", scene.disk.bytes);
  WriteFile(scene.dir / "notd88.bin", Bytes(1000, 0x41));
  std::filesystem::create_directory(scene.dir / "sub");
  Bytes supplied = scene.old[row.editFile < 0 ? 1 : row.editFile];
  if (row.editFile >= 0) {
    supplied[row.editAt] ^= 0x01;
  }
  scene.Supply(row.editFile < 0 ? 1 : row.editFile, supplied);
  const std::vector<std::string> before = ListDir(scene.dir.Path());

  const d88test::ToolRun run = d88test::RunPut(row.args, scene.dir.Path());
  EXPECT_EQ(run.status, row.status) << run.out << run.err;
  EXPECT_NE(run.out.find(row.inOut), std::string::npos) << run.out;
  EXPECT_NE(run.err.find(row.inErr), std::string::npos) << run.err;
  EXPECT_EQ(std::filesystem::exists(scene.dir / "new.d88"), row.newFile);
  if (!row.newFile) {
    EXPECT_EQ(ListDir(scene.dir.Path()), before);  // no temporary file either
  }
  EXPECT_EQ(ReadFile(scene.dir / "disk.d88"), scene.disk.bytes);
  EXPECT_EQ(ReadFile(scene.dir / "disk.d88.copy"), scene.disk.bytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, PutStatusTest, testing::ValuesIn(STATUS_CASES),
                         [](const testing::TestParamInfo<StatusCase>& info) {
                           return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------

// --in-place twice: the backup made the first time holds the first original
// and is kept the second time, when the version it replaces goes to the
// next free name: no version is lost.
TEST(PutRun, InPlaceTwiceKeepsTheFirstOriginal) {
  Scene scene(25);
  Bytes first = scene.old[0];
  first[10] ^= 0x20;
  scene.Supply(0, first);
  d88test::ToolRun run = d88test::RunPut({"--in-place", "disk.d88"}, scene.dir.Path());
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("The original is kept as disk.d88.bak."), std::string::npos) << run.out;
  Bytes once = scene.disk.bytes;
  once[OffsetOf(scene.disk, HomeOf(0, 10))] ^= 0x20;
  EXPECT_EQ(ReadFile(scene.dir / "disk.d88"), once);
  EXPECT_EQ(ReadFile(scene.dir / "disk.d88.bak"), scene.disk.bytes);

  Bytes second = first;
  second[11] ^= 0x20;
  scene.Supply(0, second);
  run = d88test::RunPut({"--in-place", "disk.d88"}, scene.dir.Path());
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("The original is kept as disk.d88.bak.1."), std::string::npos) << run.out;
  Bytes twice = once;
  twice[OffsetOf(scene.disk, HomeOf(0, 11))] ^= 0x20;
  EXPECT_EQ(ReadFile(scene.dir / "disk.d88"), twice);
  EXPECT_EQ(ReadFile(scene.dir / "disk.d88.bak"), scene.disk.bytes);
  EXPECT_EQ(ReadFile(scene.dir / "disk.d88.bak.1"), once);
  EXPECT_EQ(ListDir(scene.dir.Path()),
            (std::vector<std::string>{"KUV01.BIN", "disk.d88", "disk.d88.bak", "disk.d88.bak.1"}));
}

// The JSON document: the result, the counts, the sector and the checksums;
// a refusal with its code and both places.
TEST(PutRun, JsonReportsTheFacts) {
  Scene scene(27);
  Bytes edited = scene.old[1];
  edited[0] ^= 1;
  edited[1] ^= 1;
  scene.Supply(1, edited);
  d88test::ToolRun run = d88test::RunPut({"--json", "-o", "new.d88", "disk.d88"}, scene.dir.Path());
  ASSERT_EQ(run.status, 0) << run.err;
  nlohmann::json doc = nlohmann::json::parse(run.out);
  EXPECT_EQ(doc["result"], "written");
  EXPECT_EQ(doc["changed_bytes"], 2);
  EXPECT_EQ(doc["refusals"].size(), 0u);
  EXPECT_EQ(doc["files"][1]["changed_bytes"], 2);
  EXPECT_EQ(doc["files"][2]["supplied"], false);
  EXPECT_EQ(doc["files"][2]["following"][0]["start"], 756);
  EXPECT_EQ(doc["files"][2]["following"][0]["length"], 2);
  EXPECT_EQ(doc["sectors"][0]["data_offset"], OffsetOf(scene.disk, HomeOf(1, 0)));
  EXPECT_EQ(doc["sectors"][0]["r"], 6);
  EXPECT_EQ(doc["before"]["sha1"].get<std::string>().size(), 40u);
  EXPECT_NE(doc["before"]["sha1"], doc["after"]["sha1"]);
  EXPECT_EQ(doc["output"], "new.d88");
  EXPECT_EQ(doc["verified"], true);

  scene.Supply(2, scene.old[2]);  // unedited, but its bytes 756..757 share R6
  run = d88test::RunPut({"--json", "disk.d88"}, scene.dir.Path());
  ASSERT_EQ(run.status, 1) << run.err;
  doc = nlohmann::json::parse(run.out);
  EXPECT_EQ(doc["result"], "refused");
  ASSERT_EQ(doc["refusals"].size(), 1u);
  EXPECT_EQ(doc["refusals"][0]["code"], "disagrees");
  EXPECT_EQ(doc["refusals"][0]["file"], "KUV03.BIN");
  EXPECT_EQ(doc["refusals"][0]["start"], 756);
  EXPECT_EQ(doc["refusals"][0]["length"], 2);
  EXPECT_EQ(doc["refusals"][0]["other"]["file"], "KUV02.BIN");
  EXPECT_EQ(doc["refusals"][0]["other"]["start"], 0);
  EXPECT_EQ(doc["changed_bytes"], 0);
  EXPECT_TRUE(doc["after"].is_null());
}

// One image: image 0's files can be edited; KUV01.BIN, whose image is
// missing, is zeros with no sector behind them.
TEST(PutRun, OneImage) {
  Scene scene(29, 1);
  Bytes kuv02(2560);
  const Bytes& bytes = scene.disk.bytes;
  for (std::int32_t p = 0; p < 2560; ++p) {
    kuv02[p] = bytes[OffsetOf(scene.disk, HomeOf(1, p))];
  }
  kuv02[100] ^= 0x80;
  scene.Supply(1, kuv02);
  d88test::ToolRun run = d88test::RunPut({"-o", "new.d88", "disk.d88"}, scene.dir.Path());
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  Bytes want = bytes;
  want[OffsetOf(scene.disk, HomeOf(1, 100))] ^= 0x80;
  EXPECT_EQ(ReadFile(scene.dir / "new.d88"), want);

  Bytes kuv01(2048, 0);
  kuv01[0] = 1;
  scene.Supply(0, kuv01);
  run = d88test::RunPut({"-o", "new2.d88", "disk.d88"}, scene.dir.Path());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(Unwrapped(run.out).find(
                "image_missing: KUV01.BIN comes from image 1, which the disk file does "
                "not have"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("no_home"), std::string::npos) << run.out;  // one cause, said once
  // --force lifts image_missing; the edit still has no sector behind it.
  run = d88test::RunPut({"--force", "-o", "new2.d88", "disk.d88"}, scene.dir.Path());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("no_home: KUV01.BIN byte 0 is edited"), std::string::npos) << run.out;
}

// 64 images: an edit of image 1 changes that byte and nothing else.
TEST(PutRun, SixtyFourImages) {
  Scene scene(31, 64);
  Bytes edited = scene.old[3];
  edited[3000] ^= 0x0F;
  scene.Supply(3, edited);
  const d88test::ToolRun run = d88test::RunPut({"-o", "new.d88", "disk.d88"}, scene.dir.Path());
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  Bytes want = scene.disk.bytes;
  want[OffsetOf(scene.disk, HomeOf(3, 3000))] ^= 0x0F;
  EXPECT_EQ(ReadFile(scene.dir / "new.d88"), want);
}

// The round trip, as a property: random disks from the writer, random edits
// that can be placed (values given to homes, seen through random supplied
// files); put, then extract again: the new disk is the edited one and every
// file extracted from it is what the edited disk holds.
TEST(PutRun, RoundTripProperty) {
  std::mt19937 random(20260101);
  for (int round = 0; round < 12; ++round) {
    TempDir dir;
    Disk disk = puttest::MakeDisk(random(), 2);
    // Now and then a track of another data size shifts every offset after it.
    if (round % 3 == 1) {
      disk.images[0].tracks[0] = d88test::UniformTrack(random(), 0, 1, 9, 256);
      disk.bytes = d88test::BuildD88(disk.images);
      disk.starts[1] = static_cast<std::int64_t>(d88test::BuildImage(disk.images[0]).size());
    }
    WriteFile(dir / "disk.d88", disk.bytes);

    std::vector<int> files;
    for (int file = 0; file < 5; ++file) {
      if (random() % 2 == 0) {
        files.push_back(file);
      }
    }
    if (files.empty()) {
      files.push_back(static_cast<int>(random() % 5));
    }
    Bytes edited = disk.bytes;
    const int edits = 1 + static_cast<int>(random() % 40);
    for (int i = 0; i < edits; ++i) {
      const int file = files[random() % files.size()];
      const auto p = static_cast<std::int32_t>(random() % puttest::SIZES[file]);
      const puttest::Home home = HomeOf(file, p);
      if (!home.none) {
        edited[OffsetOf(disk, home)] = static_cast<std::uint8_t>(random());
      }
    }
    const std::array<Bytes, 5> want = puttest::Outputs(disk, edited);
    for (const int file : files) {
      WriteFile(dir / NAMES[file], want[file]);
    }

    std::ostringstream out;
    std::ostringstream err;
    const int status =
        put::RunPut({"--from", d88test::Utf8(dir.Path()), "-o", d88test::Utf8(dir / "new.d88"),
                     d88test::Utf8(dir / "disk.d88")},
                    text::Language(), out, err);
    ASSERT_EQ(status, 0) << out.str() << err.str();
    if (edited == disk.bytes) {
      EXPECT_FALSE(std::filesystem::exists(dir / "new.d88"));
      continue;
    }
    const Bytes written = ReadFile(dir / "new.d88");
    EXPECT_EQ(written, edited) << "round " << round;
    d88::D88Reader reader;
    ASSERT_TRUE(reader.Open(written.data(), written.size()));
    const auto again = ruraza::ExtractFiles(reader);
    for (int file = 0; file < 5; ++file) {
      EXPECT_EQ(again[file], want[file]) << "round " << round << ' ' << NAMES[file];
    }
  }
}

// ---------------------------------------------------------------------------
// The disk file must not change under the run: another program's change
// made once the new file is complete, or just before it is committed, is
// refused as disk_changed (exit 1), and nothing is committed: the change
// stays, no new file, no backup, no temporary file.

enum class Meddle { APPEND, REWRITE, REPLACE, MOVE };

struct ChangedCase {
  const char* name;
  Meddle meddle;
};

const ChangedCase CHANGED_CASES[] = {
    {"Appended", Meddle::APPEND},
    {"SectorRewritten", Meddle::REWRITE},
    {"ReplacedByRenameSameSizeAndTime", Meddle::REPLACE},
    {"MovedAway", Meddle::MOVE},
};

void PrintTo(const ChangedCase& c, std::ostream* os) { *os << c.name; }

// Changes the disk file in `dir` as `meddle` says; returns what it holds
// afterwards (empty when moved away).
Bytes Change(const std::filesystem::path& dir, Meddle meddle, const Bytes& disk) {
  const std::filesystem::path path = dir / "disk.d88";
  const auto time = std::filesystem::last_write_time(path);
  Bytes now = disk;
  switch (meddle) {
    case Meddle::APPEND: {
      now.insert(now.end(), 4096, 0x5A);
      std::ofstream(path, std::ios::binary | std::ios::app)
          .write(reinterpret_cast<const char*>(now.data() + disk.size()), 4096);
      break;
    }
    case Meddle::REWRITE: {
      // A byte of image 1, the same size; its time one second on, as any
      // write moves it.
      now[disk.size() - 100] ^= 0xFF;
      std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
      file.seekp(static_cast<std::streamoff>(disk.size() - 100));
      file.put(static_cast<char>(now[disk.size() - 100]));
      file.close();
      std::filesystem::last_write_time(path, time + std::chrono::seconds(1));
      break;
    }
    case Meddle::REPLACE:
      // Only the file's identity tells: the same size and time.
      now[disk.size() - 100] ^= 0xFF;
      WriteFile(dir / "other.d88", now);
      std::filesystem::last_write_time(dir / "other.d88", time);
      std::filesystem::rename(dir / "other.d88", path);
      break;
    case Meddle::MOVE:
      std::filesystem::rename(path, dir / "moved.d88");
      now.clear();
      break;
  }
  return now;
}

class PutChangedTest : public testing::TestWithParam<ChangedCase> {};

TEST_P(PutChangedTest, ChangeDuringTheRunIsRefused) {
  const ChangedCase& row = GetParam();
  for (const put::DiskCheck stage :
       {put::DiskCheck::FILE_COMPLETE, put::DiskCheck::BEFORE_COMMIT}) {
#ifdef _WIN32
    // Windows neither renames over nor moves a file that is open.
    if (stage == put::DiskCheck::FILE_COMPLETE &&
        (row.meddle == Meddle::REPLACE || row.meddle == Meddle::MOVE)) {
      continue;
    }
#endif
    for (const bool inPlace : {true, false}) {
      SCOPED_TRACE(
          std::string(inPlace ? "--in-place" : "-o") +
          (stage == put::DiskCheck::FILE_COMPLETE ? ", file complete" : ", before commit"));
      Scene scene(33);
      Bytes edited = scene.old[1];
      edited[7] ^= 0x10;
      scene.Supply(1, edited);
      Bytes changed;
      bool done = false;
      put::SetDiskCheckHook([&](put::DiskCheck check) {
        if (check == stage && !done) {
          done = true;
          changed = Change(scene.dir.Path(), row.meddle, scene.disk.bytes);
        }
      });
      std::ostringstream out;
      std::ostringstream err;
      const std::string disk = d88test::Utf8(scene.dir / "disk.d88");
      const int status = put::RunPut(
          inPlace ? std::vector<std::string>{"--json", "--from", d88test::Utf8(scene.dir.Path()),
                                             "--in-place", disk}
                  : std::vector<std::string>{"--json", "--from", d88test::Utf8(scene.dir.Path()),
                                             "-o", d88test::Utf8(scene.dir / "new.d88"), disk},
          text::Language(), out, err);
      put::SetDiskCheckHook(nullptr);
      ASSERT_TRUE(done);
      EXPECT_EQ(status, 1) << out.str() << err.str();
      const nlohmann::json doc = nlohmann::json::parse(out.str());
      EXPECT_EQ(doc["result"], "refused");
      ASSERT_EQ(doc["refusals"].size(), 1u);
      EXPECT_EQ(doc["refusals"][0]["code"], "disk_changed");
      EXPECT_EQ(doc["verified"], false);
      if (row.meddle == Meddle::MOVE) {
        EXPECT_EQ(ReadFile(scene.dir / "moved.d88"), scene.disk.bytes);
        EXPECT_EQ(ListDir(scene.dir.Path()), (std::vector<std::string>{"KUV02.BIN", "moved.d88"}));
      } else {
        EXPECT_EQ(ReadFile(scene.dir / "disk.d88"), changed);
        EXPECT_EQ(ListDir(scene.dir.Path()), (std::vector<std::string>{"KUV02.BIN", "disk.d88"}));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PutChangedTest, testing::ValuesIn(CHANGED_CASES),
                         [](const testing::TestParamInfo<ChangedCase>& info) {
                           return std::string(info.param.name);
                         });

// Standard output that fails once the disk file is replaced: exit 2, and
// standard error says that the disk file is written, and where the original
// is.
TEST(PutRun, FailedOutputAfterTheWriteSaysItIsWritten) {
  for (const bool inPlace : {true, false}) {
    Scene scene(35);
    Bytes edited = scene.old[3];
    edited[9] ^= 0x01;
    scene.Supply(3, edited);
    Bytes want = scene.disk.bytes;
    want[OffsetOf(scene.disk, HomeOf(3, 9))] ^= 0x01;
    const std::string disk = d88test::Utf8(scene.dir / "disk.d88");
    const std::string target = inPlace ? disk : d88test::Utf8(scene.dir / "new.d88");
    std::ostream out(nullptr);  // every write fails
    std::ostringstream err;
    const int status =
        put::RunPut({"--from", d88test::Utf8(scene.dir.Path()), inPlace ? "--in-place" : "-o",
                     inPlace ? std::string("--") : target, disk},
                    text::Language(), out, err);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(ReadFile(target), want);
    const std::string said =
        inPlace ? target + " is written and verified all the same; the original is kept as " +
                      target + ".bak."
                : target + " is written and verified all the same.";
    EXPECT_NE(err.str().find("ruraza-put: standard output: "), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("ruraza-put: " + said), std::string::npos) << err.str();
  }
}

}  // namespace
