// Sharing a change: the BPS encoder's numbers and CRC32s against bytes worked
// out by hand and libgcrypt's CRC32; sector patches as ruraza-put writes
// them (checked against the fixture's own bytes) and applies them to other
// dumps: one whose untouched sectors differ, one whose touched sector holds
// other data, one that lacks it, one already patched; damaged patch files.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "digest/checksum.h"
#include "digest/crc32.h"
#include "put/bps.h"
#include "tests/put_test.h"
#include "tests/run_tool.h"
#include "tests/test_support.h"

namespace {

using d88test::ListDir;
using d88test::ReadFile;
using d88test::TempDir;
using d88test::WriteFile;
using puttest::Bytes;
using puttest::Disk;
using puttest::Home;
using puttest::HomeOf;
using puttest::NAMES;
using puttest::OffsetOf;

std::uint32_t GcryptCrc32(const Bytes& bytes) {
  return static_cast<std::uint32_t>(
      std::stoul(digest::ChecksumsOf(bytes.data(), bytes.size()).crc32, nullptr, 16));
}

std::string Sha1(const Bytes& bytes) {
  return digest::ChecksumsOf(bytes.data(), bytes.size()).sha1;
}

// ---------------------------------------------------------------------------
// The BPS encoder.

struct NumberCase {
  std::uint64_t value;
  Bytes bytes;
};

// Worked out from the format's rule: 7 bits a byte, lowest first, the last
// with its top bit set, each further byte counting from one past the range
// of the bytes before it (128 for two bytes, 128 + 16384 for three).
const NumberCase NUMBER_CASES[] = {
    {0, {0x80}},
    {1, {0x81}},
    {127, {0xFF}},
    {128, {0x00, 0x80}},           // 0 + 128
    {255, {0x7F, 0x80}},           // 127 + 128
    {16511, {0x7F, 0xFF}},         // 127 + 128 + 127 * 128
    {16512, {0x00, 0x00, 0x80}},   // 128 + 16384
    {761696, {0x60, 0x3D, 0xAD}},  // 96 + 128 + 61 * 128 + 16384 + 45 * 16384
    {0xFFFFFFFFull, {0x7F, 0x7E, 0x7E, 0x7E, 0x8E}},
};

TEST(Bps, NumbersAsTheFormatEncodesThem) {
  for (const NumberCase& row : NUMBER_CASES) {
    Bytes out;
    put::AppendBpsNumber(out, row.value);
    EXPECT_EQ(out, row.bytes) << row.value;
  }
}

// The target's CRC32 worked out from the changes alone equals libgcrypt's
// of the changed bytes; the plain CRC32 and its hex equal libgcrypt's.
TEST(Bps, TargetCrcFromTheChangesAlone) {
  std::mt19937 random(7);
  for (const std::size_t size : {1u, 2u, 100u, 4096u, 70000u}) {
    Bytes source(size);
    for (auto& byte : source) {
      byte = static_cast<std::uint8_t>(random());
    }
    Bytes target = source;
    std::vector<put::Change> changes;
    for (std::size_t at = 0; at < size; at += 1 + random() % (size / 3 + 1)) {
      const auto to = static_cast<std::uint8_t>(source[at] ^ (1 + random() % 255));
      changes.push_back(put::Change{static_cast<std::int64_t>(at), source[at], to});
      target[at] = to;
    }
    if (changes.back().offset != static_cast<std::int64_t>(size - 1)) {  // the last byte too
      changes.push_back(put::Change{static_cast<std::int64_t>(size - 1), source[size - 1],
                                    static_cast<std::uint8_t>(~source[size - 1])});
      target[size - 1] = changes.back().to;
    }
    EXPECT_EQ(digest::Crc32(source.data(), source.size()), GcryptCrc32(source)) << size;
    EXPECT_EQ(digest::Crc32Hex(digest::Crc32(target.data(), target.size())),
              digest::ChecksumsOf(target.data(), target.size()).crc32)
        << size;
    EXPECT_EQ(put::Crc32AfterChanges(GcryptCrc32(source), size, changes), GcryptCrc32(target))
        << size;
    EXPECT_EQ(put::Crc32AfterChanges(GcryptCrc32(source), size, {}), GcryptCrc32(source));
  }
}

TEST(Bps, PatchOfATenByteFile) {
  const Bytes source{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  const Bytes target{0, 1, 0xAA, 0xBB, 4, 5, 6, 7, 8, 0xCC};
  const std::vector<put::Change> changes{{2, 2, 0xAA}, {3, 3, 0xBB}, {9, 9, 0xCC}};
  const Bytes patch = put::EncodeBps(10, GcryptCrc32(source), changes);

  Bytes want{'B',  'P',  'S',  '1', 0x8A, 0x8A, 0x80,  // sizes 10, 10; no metadata
             0x84,                                     // SourceRead 2: (1 << 2) | 0
             0x85, 0xAA, 0xBB,                         // TargetRead 2: (1 << 2) | 1
             0x90,                                     // SourceRead 5: (4 << 2) | 0
             0x81, 0xCC};                              // TargetRead 1
  for (const std::uint32_t crc : {GcryptCrc32(source), GcryptCrc32(target)}) {
    for (int shift = 0; shift < 32; shift += 8) {
      want.push_back(static_cast<std::uint8_t>(crc >> shift));
    }
  }
  const std::uint32_t patchCrc = GcryptCrc32(want);
  for (int shift = 0; shift < 32; shift += 8) {
    want.push_back(static_cast<std::uint8_t>(patchCrc >> shift));
  }
  EXPECT_EQ(patch, want);
}

// ---------------------------------------------------------------------------
// Sector patches, end to end.

// Base64 for the expected bytes, written apart from the program's.
std::string Base64(const Bytes& bytes) {
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bits;
  for (const std::uint8_t byte : bytes) {
    for (int bit = 7; bit >= 0; --bit) {
      bits += ((byte >> bit) & 1) != 0 ? '1' : '0';
    }
  }
  while (bits.size() % 6 != 0) {
    bits += '0';
  }
  std::string text;
  for (std::size_t at = 0; at < bits.size(); at += 6) {
    text += alphabet[std::stoul(bits.substr(at, 6), nullptr, 2)];
  }
  while (text.size() % 4 != 0) {
    text += '=';
  }
  return text;
}

// A folder with the disk (two images), and the patch made by editing
// KUV02.BIN bytes 3..7 (image 0, track 1, C0 H1 R6, bytes 3..7).
struct PatchScene {
  TempDir dir;
  Disk disk = puttest::MakeDisk(41);
  Bytes edited;  // the disk with the edit

  PatchScene() {
    WriteFile(dir / "disk.d88", disk.bytes);
    Bytes kuv02 = puttest::Outputs(disk, disk.bytes)[1];
    edited = disk.bytes;
    for (std::int32_t p = 3; p <= 7; ++p) {
      kuv02[p] ^= 0x5A;
      edited[OffsetOf(disk, HomeOf(1, p))] ^= 0x5A;
    }
    WriteFile(dir / "KUV02.BIN", kuv02);
  }
  std::int64_t Offset(const Home& home) const { return OffsetOf(disk, home); }
};

// A byte of image 0, track 30 (C15 H0), R1: no file reads it (a saved game).
const Home UNREAD{false, 0, 30, 1, 100};
// A byte of the touched sector that the edit leaves alone.
const Home TOUCHED_UNEDITED{false, 0, 1, 6, 200};
// A byte KUV01.BIN reads that the patch does not touch.
const Home READ_UNTOUCHED{false, 1, 7, 6, 0};

TEST(SectorPatch, FileHoldsTheFixturesBytes) {
  PatchScene scene;
  const d88test::ToolRun run =
      d88test::RunPut({"--patch", "change.rzp", "disk.d88"}, scene.dir.Path());
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("Sector patch written to change.rzp."), std::string::npos) << run.out;
  EXPECT_EQ(ReadFile(scene.dir / "disk.d88"), scene.disk.bytes);

  const auto doc = nlohmann::json::parse(ReadFile(scene.dir / "change.rzp"));
  EXPECT_EQ(doc["format"], "ruraza-sector-patch");
  EXPECT_EQ(doc["version"], 1);
  ASSERT_EQ(doc["sectors"].size(), 1u);
  const auto& sector = doc["sectors"][0];
  EXPECT_EQ(sector["image"], 0);
  EXPECT_EQ(sector["track"], 1);
  EXPECT_EQ(sector["c"], 0);
  EXPECT_EQ(sector["h"], 1);
  EXPECT_EQ(sector["r"], 6);
  EXPECT_EQ(sector["n"], 2);
  EXPECT_EQ(sector["position"], 6);  // R1..R9 stored in order
  EXPECT_EQ(sector["size"], 512);
  const Bytes& old = d88test::SectorData(scene.disk.images[0], 1, 0, 1, 6);
  const auto start = static_cast<std::size_t>(scene.Offset(Home{false, 0, 1, 6, 0}));
  const Bytes now = d88test::Slice(scene.edited, start, 512);
  EXPECT_EQ(sector["old_sha1"], Sha1(old));
  EXPECT_EQ(sector["new_sha1"], Sha1(now));
  EXPECT_EQ(sector["data"], Base64(now));
  const std::array<Bytes, 5> after = puttest::Outputs(scene.disk, scene.edited);
  ASSERT_EQ(doc["files"].size(), 5u);
  for (int file = 0; file < 5; ++file) {
    EXPECT_EQ(doc["files"][file]["file"], NAMES[file]);
    EXPECT_EQ(doc["files"][file]["sha1"], Sha1(after[file])) << NAMES[file];
  }
}

struct ApplyCase {
  const char* name;
  std::vector<std::pair<Home, std::uint8_t>> dumpEdits;  // bytes of the dump XOR'ed
  bool patched;                                          // the dump already holds the patch
  bool shortTrack;  // the dump's image 0 track 1 holds R1..R5 only
  int status;
  bool written;
  const char* inOut;
};

const ApplyCase APPLY_CASES[] = {
    {"SavedGame", {{UNREAD, 0xFF}}, false, false, 0, true, "verified by extracting again"},
    {"SameDump", {}, false, false, 0, true, "verified by extracting again"},
    {"AlreadyApplied", {{UNREAD, 0x01}}, true, false, 0, false, "Already applied: every sector"},
    {"TouchedSectorDiffers",
     {{TOUCHED_UNEDITED, 0x01}},
     false,
     false,
     1,
     false,
     "sector_differs: image 0 track 1 C0 H1 R6 N2, place 6 in its track"},
    {"SectorMissing",
     {},
     false,
     true,
     1,
     false,
     "sector_missing: the disk file has no sector image 0 track 1 C0 H1 R6 N2 at place 6"},
    {"FilesDiffer",
     {{READ_UNTOUCHED, 0x01}},
     false,
     false,
     1,
     false,
     "files_differ: with the "
     "patch applied, KUV01.BIN"},
};

class SectorPatchApplyTest : public testing::TestWithParam<ApplyCase> {};

TEST_P(SectorPatchApplyTest, AppliesWhereTheSectorsHoldTheOldData) {
  const ApplyCase& row = GetParam();
  PatchScene scene;
  d88test::ToolRun run = d88test::RunPut({"--patch", "change.rzp", "disk.d88"}, scene.dir.Path());
  ASSERT_EQ(run.status, 0) << run.out << run.err;

  Disk dumpDisk = scene.disk;
  if (row.shortTrack) {
    dumpDisk.images[0].tracks[1] = d88test::UniformTrack(41, 1, 1, 5);
    dumpDisk.bytes = d88test::BuildD88(dumpDisk.images);
  }
  Bytes dump = row.patched ? scene.edited : dumpDisk.bytes;
  for (const auto& [home, mask] : row.dumpEdits) {
    dump[OffsetOf(dumpDisk, home)] ^= mask;
  }
  WriteFile(scene.dir / "dump.d88", dump);
  const std::vector<std::string> before = ListDir(scene.dir.Path());

  run = d88test::RunPut({"--apply", "change.rzp", "-o", "new.d88", "dump.d88"}, scene.dir.Path());
  EXPECT_EQ(run.status, row.status) << run.out << run.err;
  // The report's lines with their breaks (at a space, four spaces in)
  // joined back.
  std::string joined = run.out;
  for (std::size_t at = joined.find("\n    "); at != std::string::npos;
       at = joined.find("\n    ", at)) {
    joined.replace(at, 5, " ");
  }
  EXPECT_NE(joined.find(row.inOut), std::string::npos) << run.out;
  EXPECT_EQ(ReadFile(scene.dir / "dump.d88"), dump);
  if (!row.written) {
    EXPECT_EQ(ListDir(scene.dir.Path()), before);
    return;
  }
  // The dump with the patch's bytes, and its own untouched ones.
  Bytes want = dump;
  for (std::int32_t p = 3; p <= 7; ++p) {
    want[OffsetOf(dumpDisk, HomeOf(1, p))] ^= 0x5A;
  }
  EXPECT_EQ(ReadFile(scene.dir / "new.d88"), want);

  // Twice: already applied, nothing written.
  run = d88test::RunPut({"--apply", "change.rzp", "--in-place", "new.d88"}, scene.dir.Path());
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("Already applied"), std::string::npos) << run.out;
  EXPECT_FALSE(std::filesystem::exists(scene.dir / "new.d88.bak"));
}

INSTANTIATE_TEST_SUITE_P(Cases, SectorPatchApplyTest, testing::ValuesIn(APPLY_CASES),
                         [](const testing::TestParamInfo<ApplyCase>& info) {
                           return std::string(info.param.name);
                         });

// A patch file is a new file: one that exists is refused before any work.
TEST(SectorPatch, PatchFileThatExistsIsRefused) {
  PatchScene scene;
  WriteFile(scene.dir / "change.rzp", Bytes{'x'});
  for (const char* option : {"--patch", "--bps"}) {
    const d88test::ToolRun run =
        d88test::RunPut({option, "change.rzp", "-o", "new.d88", "disk.d88"}, scene.dir.Path());
    EXPECT_EQ(run.status, 2) << option;
    EXPECT_NE(run.err.find("ruraza-put: change.rzp: exists"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(scene.dir / "change.rzp"), Bytes{'x'});
    EXPECT_FALSE(std::filesystem::exists(scene.dir / "new.d88"));
  }
}

// The JSON of an apply: its result, its refusal with the sector named.
TEST(SectorPatch, ApplyJson) {
  PatchScene scene;
  ASSERT_EQ(d88test::RunPut({"--patch", "change.rzp", "disk.d88"}, scene.dir.Path()).status, 0);
  Bytes dump = scene.disk.bytes;
  dump[OffsetOf(scene.disk, TOUCHED_UNEDITED)] ^= 1;
  WriteFile(scene.dir / "dump.d88", dump);
  d88test::ToolRun run =
      d88test::RunPut({"--json", "--apply", "change.rzp", "dump.d88"}, scene.dir.Path());
  ASSERT_EQ(run.status, 1) << run.err;
  auto doc = nlohmann::json::parse(run.out);
  EXPECT_EQ(doc["result"], "refused");
  EXPECT_EQ(doc["refusals"][0]["code"], "sector_differs");
  EXPECT_EQ(doc["refusals"][0]["sector"]["r"], 6);
  EXPECT_EQ(doc["refusals"][0]["sector"]["position"], 6);
  EXPECT_EQ(doc["refusals"][0]["sector"]["data_offset"],
            OffsetOf(scene.disk, Home{false, 0, 1, 6, 0}));
  EXPECT_EQ(doc["apply"]["sectors"][0]["state"], "differs");

  run = d88test::RunPut({"--json", "--apply", "change.rzp", "disk.d88"}, scene.dir.Path());
  ASSERT_EQ(run.status, 0) << run.err;
  doc = nlohmann::json::parse(run.out);
  EXPECT_EQ(doc["result"], "plan");
  EXPECT_EQ(doc["changed_bytes"], 5);
  EXPECT_EQ(doc["apply"]["patch"], "change.rzp");
  EXPECT_EQ(doc["apply"]["sectors"][0]["state"], "to_apply");
}

// Files that are not sector patches, or damaged ones: exit 2, nothing written.
TEST(SectorPatch, DamagedPatchesAreRefused) {
  PatchScene scene;
  ASSERT_EQ(d88test::RunPut({"--patch", "change.rzp", "disk.d88"}, scene.dir.Path()).status, 0);
  const Bytes raw = ReadFile(scene.dir / "change.rzp");
  const auto good = nlohmann::json::parse(raw);
  struct Row {
    const char* name;
    std::string text;
    const char* inErr;
  };
  auto with = [&](const std::function<void(nlohmann::json&)>& change) {
    nlohmann::json doc = good;
    change(doc);
    return doc.dump();
  };
  const Row rows[] = {
      {"NotJson", "{\"format\":", "not a ruraza sector patch"},
      {"OtherFormat", with([](auto& d) { d["format"] = "ips"; }), "not a ruraza sector patch"},
      {"NewerVersion", with([](auto& d) { d["version"] = 2; }), "of version 2"},
      {"NoOldSha1", with([](auto& d) { d["sectors"][0].erase("old_sha1"); }),
       "sectors[0].old_sha1 is missing or not valid"},
      {"TrackOutOfRange", with([](auto& d) { d["sectors"][0]["track"] = 164; }),
       "sectors[0].track is missing"},
      {"DataAltered", with([](auto& d) {
         std::string data = d["sectors"][0]["data"];
         data[0] = data[0] == 'A' ? 'B' : 'A';
         d["sectors"][0]["data"] = data;
       }),
       "sectors[0].data does not have its new_sha1"},
      {"SectorTwice", with([](auto& d) { d["sectors"].push_back(d["sectors"][0]); }),
       "sectors[1] names a sector that an earlier entry names"},
      {"FileMissing", with([](auto& d) { d["files"].erase(4); }), "files is missing"},
  };
  for (const Row& row : rows) {
    WriteFile(scene.dir / "bad.rzp", Bytes(row.text.begin(), row.text.end()));
    const d88test::ToolRun run =
        d88test::RunPut({"--apply", "bad.rzp", "-o", "new.d88", "disk.d88"}, scene.dir.Path());
    EXPECT_EQ(run.status, 2) << row.name;
    EXPECT_NE(run.err.find(row.inErr), std::string::npos) << row.name << ": " << run.err;
    EXPECT_FALSE(std::filesystem::exists(scene.dir / "new.d88")) << row.name;
  }
}

}  // namespace
