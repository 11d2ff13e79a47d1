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

using d88test::Unwrapped;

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

// The bytes of the scene's edit, each XOR'ed with 0x5A: KUV02.BIN bytes
// 3..7 and 20..21 (image 0, track 1, C0 H1 R6, bytes 3..7 and 20..21) and
// KUV05.BIN bytes 190..191 (image 1, track 20, C10 H0 R3, bytes 190..191).
const std::pair<int, std::int32_t> EDITED[] = {{1, 3},  {1, 4},  {1, 5},   {1, 6},  {1, 7},
                                               {1, 20}, {1, 21}, {4, 190}, {4, 191}};

// A folder with the disk (two images) and the edited KUV02.BIN and KUV05.BIN.
struct PatchScene {
  TempDir dir;
  Disk disk = puttest::MakeDisk(41);
  Bytes edited;  // the disk with the edit

  PatchScene() {
    WriteFile(dir / "disk.d88", disk.bytes);
    std::array<Bytes, 5> files = puttest::Outputs(disk, disk.bytes);
    edited = disk.bytes;
    for (const auto& [file, p] : EDITED) {
      files[static_cast<std::size_t>(file)][static_cast<std::size_t>(p)] ^= 0x5A;
      edited[static_cast<std::size_t>(OffsetOf(disk, HomeOf(file, p)))] ^= 0x5A;
    }
    WriteFile(dir / "KUV02.BIN", files[1]);
    WriteFile(dir / "KUV05.BIN", files[4]);
  }
  std::int64_t Offset(const Home& home) const { return OffsetOf(disk, home); }
};

// The two sectors the edit touches, in the order of their data in the file.
const Home TOUCHED[] = {{false, 0, 1, 6, 0}, {false, 1, 20, 3, 0}};
const std::uint8_t TOUCHED_CHR[][3] = {{0, 1, 6}, {10, 0, 3}};

// A byte of image 0, track 30 (C15 H0), R1: no file reads it (a saved game).
const Home UNREAD{false, 0, 30, 1, 100};
// A byte of the first touched sector that the edit leaves alone.
const Home TOUCHED_UNEDITED{false, 0, 1, 6, 200};
// A byte of the second touched sector that no file reads (KUV05.BIN reads
// bytes 185..384 of it).
const Home TOUCHED_UNREAD{false, 1, 20, 3, 50};
// A byte of the edit's second range of the first sector.
const Home IN_SECOND_RANGE{false, 0, 1, 6, 21};
// A byte KUV01.BIN reads that the patch does not touch.
const Home READ_UNTOUCHED{false, 1, 7, 6, 0};

std::string Sha1Of(const Bytes& bytes, std::size_t start, std::size_t length) {
  return Sha1(d88test::Slice(bytes, start, length));
}

// The version 1 patch of the scene's edit, written from the fixture's bytes:
// the touched sectors whole, before and after.
nlohmann::json VersionOnePatch(const PatchScene& scene) {
  nlohmann::json sectors = nlohmann::json::array();
  for (std::size_t k = 0; k < 2; ++k) {
    const Home& home = TOUCHED[k];
    const auto start = static_cast<std::size_t>(scene.Offset(home));
    const Bytes now = d88test::Slice(scene.edited, start, 512);
    sectors.push_back({{"image", home.image},
                       {"track", home.track},
                       {"c", TOUCHED_CHR[k][0]},
                       {"h", TOUCHED_CHR[k][1]},
                       {"r", TOUCHED_CHR[k][2]},
                       {"n", 2},
                       {"position", home.r},  // R1..R9 stored in order
                       {"size", 512},
                       {"old_sha1", Sha1Of(scene.disk.bytes, start, 512)},
                       {"new_sha1", Sha1(now)},
                       {"data", Base64(now)}});
  }
  nlohmann::json files = nlohmann::json::array();
  const std::array<Bytes, 5> after = puttest::Outputs(scene.disk, scene.edited);
  for (int file = 0; file < 5; ++file) {
    files.push_back({{"file", NAMES[file]}, {"sha1", Sha1(after[file])}});
  }
  return {
      {"format", "ruraza-sector-patch"}, {"version", 1}, {"sectors", sectors}, {"files", files}};
}

// Version 2, as --patch writes it: for each touched sector its changed
// ranges only, with their new bytes and the SHA-1 of their old bytes; no
// byte the edit leaves alone.
TEST(SectorPatch, FileHoldsOnlyTheChangedBytes) {
  PatchScene scene;
  const d88test::ToolRun run =
      d88test::RunPut({"--patch", "change.rzp", "disk.d88"}, scene.dir.Path());
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("Sector patch written to change.rzp."), std::string::npos) << run.out;
  EXPECT_EQ(ReadFile(scene.dir / "disk.d88"), scene.disk.bytes);

  const auto doc = nlohmann::json::parse(ReadFile(scene.dir / "change.rzp"));
  EXPECT_EQ(doc["format"], "ruraza-sector-patch");
  EXPECT_EQ(doc["version"], 2);
  ASSERT_EQ(doc["sectors"].size(), 2u);
  // Ranges of each sector: start and length, as the edit's bytes give them.
  const std::vector<std::pair<std::int32_t, std::int32_t>> ranges[] = {{{3, 5}, {20, 2}},
                                                                       {{190, 2}}};
  for (std::size_t k = 0; k < 2; ++k) {
    const auto& sector = doc["sectors"][k];
    const Home& home = TOUCHED[k];
    EXPECT_EQ(sector["image"], home.image);
    EXPECT_EQ(sector["track"], home.track);
    EXPECT_EQ(sector["c"], TOUCHED_CHR[k][0]);
    EXPECT_EQ(sector["h"], TOUCHED_CHR[k][1]);
    EXPECT_EQ(sector["r"], TOUCHED_CHR[k][2]);
    EXPECT_EQ(sector["n"], 2);
    EXPECT_EQ(sector["position"], home.r);  // R1..R9 stored in order
    for (const char* whole : {"size", "old_sha1", "new_sha1", "data"}) {
      EXPECT_FALSE(sector.contains(whole)) << whole;
    }
    ASSERT_EQ(sector["ranges"].size(), ranges[k].size()) << k;
    for (std::size_t i = 0; i < ranges[k].size(); ++i) {
      const auto& range = sector["ranges"][i];
      const auto [start, length] = ranges[k][i];
      const auto at = static_cast<std::size_t>(scene.Offset(home) + start);
      const Bytes now = d88test::Slice(scene.edited, at, static_cast<std::size_t>(length));
      EXPECT_EQ(range["start"], start);
      EXPECT_EQ(range["length"], length);
      EXPECT_EQ(range["old_sha1"], Sha1Of(scene.disk.bytes, at, static_cast<std::size_t>(length)));
      EXPECT_EQ(range["new_sha1"], Sha1(now));
      EXPECT_EQ(range["data"], Base64(now));
    }
  }
  const std::array<Bytes, 5> after = puttest::Outputs(scene.disk, scene.edited);
  ASSERT_EQ(doc["files"].size(), 5u);
  for (int file = 0; file < 5; ++file) {
    EXPECT_EQ(doc["files"][file]["file"], NAMES[file]);
    EXPECT_EQ(doc["files"][file]["sha1"], Sha1(after[file])) << NAMES[file];
  }
}

// How a dump takes the patch, for each version.
struct ApplyOutcome {
  int status;
  bool written;
  const char* inOut;
};

struct ApplyCase {
  const char* name;
  std::vector<std::pair<Home, std::uint8_t>> dumpEdits;  // bytes of the dump XOR'ed
  bool patched;                                          // the dump already holds the patch
  bool shortTrack;  // the dump's image 0 track 1 holds R1..R5 only
  ApplyOutcome one;
  ApplyOutcome two;
};

const ApplyOutcome APPLIES{0, true, "verified by extracting again"};
const ApplyOutcome DIFFERS_WHOLE{1, false,
                                 "sector_differs: image 0 track 1 C0 H1 R6 N2, place 6 in its "
                                 "track, holds neither"};

const ApplyCase APPLY_CASES[] = {
    {"SavedGame", {{UNREAD, 0xFF}}, false, false, APPLIES, APPLIES},
    {"SameDump", {}, false, false, APPLIES, APPLIES},
    {"AlreadyApplied",
     {{UNREAD, 0x01}},
     true,
     false,
     {0, false, "Already applied: every sector"},
     {0, false, "Already applied: every sector"}},
    {"TouchedSectorDiffersInARange",
     {{IN_SECOND_RANGE, 0x01}},
     false,
     false,
     DIFFERS_WHOLE,
     {1, false,
      "sector_differs: image 0 track 1 C0 H1 R6 N2, place 6 in its track: bytes 20..21 hold "
      "neither"}},
    // Bytes of a touched sector that no range names (and ruraza never
    // reads): a whole sector differs, ranges still hold their old bytes.
    {"TouchedSectorDiffersElsewhere",
     {{TOUCHED_UNREAD, 0x01}},
     false,
     false,
     {1, false,
      "sector_differs: image 1 track 20 C10 H0 R3 N2, place 3 in its track, holds neither"},
     APPLIES},
    // One range holds its new bytes already, the other its old ones.
    {"PartlyApplied",
     {{{false, 0, 1, 6, 3}, 0x5A},
      {{false, 0, 1, 6, 4}, 0x5A},
      {{false, 0, 1, 6, 5}, 0x5A},
      {{false, 0, 1, 6, 6}, 0x5A},
      {{false, 0, 1, 6, 7}, 0x5A}},
     false,
     false,
     DIFFERS_WHOLE,
     APPLIES},
    {"SectorMissing",
     {},
     false,
     true,
     {1, false,
      "sector_missing: the disk file has no sector image 0 track 1 C0 H1 R6 N2 at place 6"},
     {1, false,
      "sector_missing: the disk file has no sector image 0 track 1 C0 H1 R6 N2 at place 6"}},
    {"FilesDiffer",
     {{READ_UNTOUCHED, 0x01}},
     false,
     false,
     {1, false, "files_differ: with the patch applied, KUV01.BIN"},
     {1, false, "files_differ: with the patch applied, KUV01.BIN"}},
};

class SectorPatchApplyTest : public testing::TestWithParam<ApplyCase> {};

TEST_P(SectorPatchApplyTest, AppliesWhereTheSectorsHoldTheOldData) {
  const ApplyCase& row = GetParam();
  PatchScene scene;
  d88test::ToolRun run = d88test::RunPut({"--patch", "two.rzp", "disk.d88"}, scene.dir.Path());
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const std::string one = VersionOnePatch(scene).dump();
  WriteFile(scene.dir / "one.rzp", Bytes(one.begin(), one.end()));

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

  for (const auto& [patchFile, want] :
       {std::make_pair("one.rzp", row.one), std::make_pair("two.rzp", row.two)}) {
    SCOPED_TRACE(patchFile);
    std::filesystem::remove(scene.dir / "new.d88");
    std::filesystem::remove(scene.dir / "new.d88.bak");
    const std::vector<std::string> before = ListDir(scene.dir.Path());
    run = d88test::RunPut({"--apply", patchFile, "-o", "new.d88", "dump.d88"}, scene.dir.Path());
    EXPECT_EQ(run.status, want.status) << run.out << run.err;
    EXPECT_NE(Unwrapped(run.out).find(want.inOut), std::string::npos) << run.out;
    EXPECT_EQ(ReadFile(scene.dir / "dump.d88"), dump);
    if (!want.written) {
      EXPECT_EQ(ListDir(scene.dir.Path()), before);
      continue;
    }
    // The dump with the patch's bytes, and its own untouched ones.
    Bytes expected = dump;
    for (const auto& [file, p] : EDITED) {
      const auto at = static_cast<std::size_t>(OffsetOf(dumpDisk, HomeOf(file, p)));
      expected[at] = scene.edited[at];
    }
    EXPECT_EQ(ReadFile(scene.dir / "new.d88"), expected);

    // Twice: already applied, nothing written.
    run = d88test::RunPut({"--apply", patchFile, "--in-place", "new.d88"}, scene.dir.Path());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("Already applied"), std::string::npos) << run.out;
    EXPECT_FALSE(std::filesystem::exists(scene.dir / "new.d88.bak"));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SectorPatchApplyTest, testing::ValuesIn(APPLY_CASES),
                         [](const testing::TestParamInfo<ApplyCase>& info) {
                           return std::string(info.param.name);
                         });

// A dump whose file ends inside the edited sector: its patch names only
// bytes the dump has, and applies to that very dump.
TEST(SectorPatch, PatchOfACutShortDumpAppliesToIt) {
  TempDir dir;
  const Disk disk = puttest::MakeDisk(41);
  const auto cut = static_cast<std::size_t>(OffsetOf(disk, Home{false, 1, 20, 3, 300}));
  const Bytes dump = d88test::Slice(disk.bytes, 0, cut);
  WriteFile(dir / "cut.d88", dump);
  // KUV05.BIN as ruraza extracts it from the dump, bytes 190..191 edited:
  // image 1, track 20, R3, bytes 190..191, before the cut.
  std::filesystem::create_directory(dir / "out");
  ASSERT_EQ(d88test::RunTool({"../cut.d88"}, dir / "out").status, 0);
  Bytes kuv05 = ReadFile(dir / "out" / "KUV05.BIN");
  ASSERT_EQ(kuv05.size(), 385u);
  std::filesystem::create_directory(dir / "edited");
  Bytes want = dump;
  for (const std::int32_t p : {190, 191}) {
    kuv05[static_cast<std::size_t>(p)] ^= 0x5A;
    want[static_cast<std::size_t>(OffsetOf(disk, HomeOf(4, p)))] ^= 0x5A;
  }
  WriteFile(dir / "edited" / "KUV05.BIN", kuv05);
  // The dump ends inside the edited sector: file_cut_short, which --force
  // lifts.
  d88test::ToolRun run = d88test::RunPut(
      {"--from", "edited", "--force", "--patch", "change.rzp", "cut.d88"}, dir.Path());
  ASSERT_EQ(run.status, 0) << run.out << run.err;

  run = d88test::RunPut({"--apply", "change.rzp", "-o", "new.d88", "cut.d88"}, dir.Path());
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("verified by extracting again"), std::string::npos) << run.out;
  EXPECT_EQ(ReadFile(dir / "new.d88"), want);
}

// The disk with image 0's track 30 stored where track 1 is (its table entry
// points there): track 30's C0 H1 R6 is track 1's, the same bytes of the
// file. No file reads track 30.
Bytes TrackThirtyIsTrackOne(const Disk& disk) {
  Bytes bytes = disk.bytes;
  d88test::PutLe32(bytes, 0x20 + 4 * 30,
                   static_cast<std::uint32_t>(StoredTrackOffset(disk.images[0], 1)));
  return bytes;
}

// A patch that names one byte of the disk file twice, through two sectors
// whose data share it: with the same value it counts once; with another it
// is refused, whatever the version.
TEST(SectorPatch, SharedBytesNamedTwice) {
  PatchScene scene;
  const Bytes aliased = TrackThirtyIsTrackOne(scene.disk);
  WriteFile(scene.dir / "disk.d88", aliased);
  ASSERT_EQ(d88test::RunPut({"--patch", "change.rzp", "disk.d88"}, scene.dir.Path()).status, 0);
  const auto two = nlohmann::json::parse(ReadFile(scene.dir / "change.rzp"));
  const nlohmann::json one = VersionOnePatch(scene);
  ASSERT_EQ(two["sectors"][0]["track"], 1);

  // Track 30's entry for the first sector: its data after as given, or
  // with bytes 3 and 5 (which the edit changes) and 100 given other values.
  auto withAlias = [&](nlohmann::json doc, bool conflicting) {
    nlohmann::json alias = doc["sectors"][0];
    alias["track"] = 30;
    const auto start = static_cast<std::size_t>(scene.Offset(TOUCHED[0]));
    if (doc["version"] == 1) {
      Bytes now = d88test::Slice(scene.edited, start, 512);
      if (conflicting) {
        for (const std::size_t at : {3u, 5u, 100u}) {
          now[at] ^= 0xFF;
        }
      }
      alias["new_sha1"] = Sha1(now);
      alias["data"] = Base64(now);
    } else if (conflicting) {
      Bytes now = d88test::Slice(scene.edited, start + 3, 5);
      now[0] ^= 0xFF;
      now[2] ^= 0xFF;
      alias["ranges"][0]["new_sha1"] = Sha1(now);
      alias["ranges"][0]["data"] = Base64(now);
    }
    doc["sectors"].push_back(alias);
    return doc.dump();
  };
  struct Row {
    const char* name;
    std::string patch;
    int status;
    int conflicting;  // bytes, for a conflict
    std::int32_t start;
    std::int32_t length;
  };
  const Row rows[] = {
      {"OneAgreeing", withAlias(one, false), 0, 0, 0, 0},
      {"TwoAgreeing", withAlias(two, false), 0, 0, 0, 0},
      {"OneConflicting", withAlias(one, true), 1, 3, 3, 98},
      {"TwoConflicting", withAlias(two, true), 1, 2, 3, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteFile(scene.dir / "twice.rzp", Bytes(row.patch.begin(), row.patch.end()));
    d88test::ToolRun run = d88test::RunPut(
        {"--json", "--apply", "twice.rzp", "-o", "new.d88", "disk.d88"}, scene.dir.Path());
    EXPECT_EQ(run.status, row.status) << run.out << run.err;
    const auto doc = nlohmann::json::parse(run.out);
    if (row.status == 0) {
      EXPECT_EQ(doc["result"], "written");
      EXPECT_EQ(doc["changed_bytes"], std::size(EDITED));  // each byte of the file once
      Bytes want = aliased;
      for (const auto& [file, p] : EDITED) {
        want[static_cast<std::size_t>(OffsetOf(scene.disk, HomeOf(file, p)))] ^= 0x5A;
      }
      EXPECT_EQ(ReadFile(scene.dir / "new.d88"), want);
      std::filesystem::remove(scene.dir / "new.d88");
      continue;
    }
    EXPECT_FALSE(std::filesystem::exists(scene.dir / "new.d88"));
    EXPECT_EQ(doc["result"], "refused");
    EXPECT_EQ(doc["changed_bytes"], 0);
    ASSERT_EQ(doc["refusals"].size(), 1u) << run.out;
    const auto& refusal = doc["refusals"][0];
    EXPECT_EQ(refusal["code"], "patch_conflict");
    EXPECT_EQ(refusal["sector"]["track"], 1);
    EXPECT_EQ(refusal["other_sector"]["track"], 30);
    EXPECT_EQ(refusal["other_sector"]["data_offset"], scene.Offset(TOUCHED[0]));
    EXPECT_EQ(refusal["conflicting_bytes"], row.conflicting);
    EXPECT_EQ(refusal["range"]["start"], row.start);
    EXPECT_EQ(refusal["range"]["length"], row.length);

    run = d88test::RunPut({"--apply", "twice.rzp", "disk.d88"}, scene.dir.Path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(Unwrapped(run.out).find(
                  "patch_conflict: image 0 track 1 C0 H1 R6 N2 (place 6 in its track) "
                  "and image 0 track 30 C0 H1 R6 N2 (place 6) share bytes of the disk "
                  "file, and the patch gives " +
                  std::to_string(row.conflicting) + " of them different values"),
              std::string::npos)
        << run.out;
  }
}

// A patch that names no sector changes nothing and proves nothing: refused,
// not "already applied", whatever the version.
TEST(SectorPatch, PatchOfNoSectorIsRefused) {
  PatchScene scene;
  for (const int version : {1, 2}) {
    nlohmann::json doc = VersionOnePatch(scene);
    doc["version"] = version;
    doc["sectors"] = nlohmann::json::array();
    const std::string text = doc.dump();
    WriteFile(scene.dir / "empty.rzp", Bytes(text.begin(), text.end()));
    d88test::ToolRun run = d88test::RunPut(
        {"--json", "--apply", "empty.rzp", "-o", "new.d88", "disk.d88"}, scene.dir.Path());
    EXPECT_EQ(run.status, 1) << version << run.out << run.err;
    const auto report = nlohmann::json::parse(run.out);
    EXPECT_EQ(report["result"], "refused");
    ASSERT_EQ(report["refusals"].size(), 1u);
    EXPECT_EQ(report["refusals"][0]["code"], "empty_patch");
    EXPECT_FALSE(std::filesystem::exists(scene.dir / "new.d88"));
    run = d88test::RunPut({"--apply", "empty.rzp", "disk.d88"}, scene.dir.Path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("empty_patch: the patch names no sector"), std::string::npos) << run.out;
  }
}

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

// The JSON of an apply: its result, its refusal with the sector and the
// range named.
TEST(SectorPatch, ApplyJson) {
  PatchScene scene;
  ASSERT_EQ(d88test::RunPut({"--patch", "change.rzp", "disk.d88"}, scene.dir.Path()).status, 0);
  Bytes dump = scene.disk.bytes;
  dump[OffsetOf(scene.disk, IN_SECOND_RANGE)] ^= 1;
  dump[OffsetOf(scene.disk, TOUCHED_UNEDITED)] ^= 1;  // no range holds it: not named
  WriteFile(scene.dir / "dump.d88", dump);
  d88test::ToolRun run =
      d88test::RunPut({"--json", "--apply", "change.rzp", "dump.d88"}, scene.dir.Path());
  ASSERT_EQ(run.status, 1) << run.err;
  auto doc = nlohmann::json::parse(run.out);
  EXPECT_EQ(doc["result"], "refused");
  ASSERT_EQ(doc["refusals"].size(), 1u) << run.out;
  EXPECT_EQ(doc["refusals"][0]["code"], "sector_differs");
  EXPECT_EQ(doc["refusals"][0]["sector"]["r"], 6);
  EXPECT_EQ(doc["refusals"][0]["sector"]["position"], 6);
  EXPECT_EQ(doc["refusals"][0]["sector"]["data_offset"], OffsetOf(scene.disk, TOUCHED[0]));
  EXPECT_EQ(doc["refusals"][0]["range"], nlohmann::json({{"start", 20}, {"length", 2}}));
  EXPECT_EQ(doc["apply"]["sectors"][0]["state"], "differs");
  EXPECT_EQ(doc["apply"]["sectors"][1]["state"], "to_apply");

  run = d88test::RunPut({"--json", "--apply", "change.rzp", "disk.d88"}, scene.dir.Path());
  ASSERT_EQ(run.status, 0) << run.err;
  doc = nlohmann::json::parse(run.out);
  EXPECT_EQ(doc["result"], "plan");
  EXPECT_EQ(doc["changed_bytes"], std::size(EDITED));
  EXPECT_EQ(doc["apply"]["patch"], "change.rzp");
  EXPECT_EQ(doc["apply"]["sectors"][0]["state"], "to_apply");

  // A patch of whole sectors names no range.
  const std::string one = VersionOnePatch(scene).dump();
  WriteFile(scene.dir / "one.rzp", Bytes(one.begin(), one.end()));
  run = d88test::RunPut({"--json", "--apply", "one.rzp", "dump.d88"}, scene.dir.Path());
  ASSERT_EQ(run.status, 1) << run.err;
  doc = nlohmann::json::parse(run.out);
  EXPECT_EQ(doc["refusals"][0]["code"], "sector_differs");
  EXPECT_TRUE(doc["refusals"][0]["range"].is_null()) << run.out;
}

// Files that are not sector patches, or damaged ones, of either version:
// exit 2, nothing written.
TEST(SectorPatch, DamagedPatchesAreRefused) {
  PatchScene scene;
  ASSERT_EQ(d88test::RunPut({"--patch", "change.rzp", "disk.d88"}, scene.dir.Path()).status, 0);
  const auto two = nlohmann::json::parse(ReadFile(scene.dir / "change.rzp"));
  const nlohmann::json one = VersionOnePatch(scene);
  struct Row {
    const char* name;
    std::string text;
    const char* inErr;
  };
  auto with = [](const nlohmann::json& good, const std::function<void(nlohmann::json&)>& change) {
    nlohmann::json doc = good;
    change(doc);
    return doc.dump();
  };
  auto altered = [](nlohmann::json& item) {
    std::string data = item["data"];
    data[0] = data[0] == 'A' ? 'B' : 'A';
    item["data"] = data;
  };
  const Row rows[] = {
      {"NotJson", "{\"format\":", "not a ruraza sector patch"},
      {"OtherFormat", with(two, [](auto& d) { d["format"] = "ips"; }), "not a ruraza sector patch"},
      {"NewerVersion", with(two, [](auto& d) { d["version"] = 3; }), "of version 3"},
      {"VersionZero", with(two, [](auto& d) { d["version"] = 0; }),
       "version is missing or not valid"},
      {"FileMissing", with(two, [](auto& d) { d["files"].erase(4); }), "files is missing"},
      // Version 1: whole sectors.
      {"OneNoOldSha1", with(one, [](auto& d) { d["sectors"][0].erase("old_sha1"); }),
       "sectors[0].old_sha1 is missing or not valid"},
      {"OneTrackOutOfRange", with(one, [](auto& d) { d["sectors"][0]["track"] = 164; }),
       "sectors[0].track is missing"},
      {"OneNoSize", with(one, [](auto& d) { d["sectors"][0].erase("size"); }),
       "sectors[0].size is missing"},
      {"OneDataAltered", with(one, [&](auto& d) { altered(d["sectors"][0]); }),
       "sectors[0].data does not have its new_sha1"},
      {"OneSectorTwice", with(one, [](auto& d) { d["sectors"].push_back(d["sectors"][0]); }),
       "sectors[2] names a sector that an earlier entry names"},
      {"OneRangesOnly", with(one, [&](auto& d) { d["sectors"] = two["sectors"]; }),
       "sectors[0].size is missing"},
      // Version 2: ranges.
      {"TwoTrackOutOfRange", with(two, [](auto& d) { d["sectors"][0]["track"] = 164; }),
       "sectors[0].track is missing"},
      {"TwoNoRanges", with(two, [](auto& d) { d["sectors"][0].erase("ranges"); }),
       "sectors[0].ranges is missing"},
      {"TwoEmptyRanges",
       with(two, [](auto& d) { d["sectors"][1]["ranges"] = nlohmann::json::array(); }),
       "sectors[1].ranges is missing"},
      {"TwoWholeSectorsOnly", with(two, [&](auto& d) { d["sectors"] = one["sectors"]; }),
       "sectors[0].ranges is missing"},
      {"TwoNoOldSha1", with(two, [](auto& d) { d["sectors"][0]["ranges"][1].erase("old_sha1"); }),
       "sectors[0].ranges[1].old_sha1 is missing or not valid"},
      {"TwoRangesOverlap", with(two, [](auto& d) { d["sectors"][0]["ranges"][1]["start"] = 7; }),
       "sectors[0].ranges[1].start is missing or not valid"},
      {"TwoRangesOutOfOrder",
       with(two,
            [](auto& d) { std::swap(d["sectors"][0]["ranges"][0], d["sectors"][0]["ranges"][1]); }),
       "sectors[0].ranges[1].start is missing or not valid"},
      {"TwoRangePastData",
       with(two, [](auto& d) { d["sectors"][1]["ranges"][0]["start"] = 65534; }),
       "sectors[1].ranges[0].length is missing or not valid"},
      {"TwoLengthNotData", with(two, [](auto& d) { d["sectors"][1]["ranges"][0]["length"] = 3; }),
       "sectors[1].ranges[0].data is missing or not valid"},
      {"TwoDataAltered", with(two, [&](auto& d) { altered(d["sectors"][0]["ranges"][1]); }),
       "sectors[0].ranges[1].data does not have its new_sha1"},
      {"TwoSectorTwice", with(two, [](auto& d) { d["sectors"].push_back(d["sectors"][0]); }),
       "sectors[2] names a sector that an earlier entry names"},
  };
  for (const Row& row : rows) {
    WriteFile(scene.dir / "bad.rzp", Bytes(row.text.begin(), row.text.end()));
    const d88test::ToolRun run =
        d88test::RunPut({"--apply", "bad.rzp", "-o", "new.d88", "disk.d88"}, scene.dir.Path());
    EXPECT_EQ(run.status, 2) << row.name;
    EXPECT_NE(run.err.find(row.inErr), std::string::npos) << row.name << ": " << run.err;
    EXPECT_FALSE(std::filesystem::exists(scene.dir / "new.d88")) << row.name;
  }
  // The patches these rows damage are good.
  for (const nlohmann::json* good : {&one, &two}) {
    const std::string text = good->dump();
    WriteFile(scene.dir / "good.rzp", Bytes(text.begin(), text.end()));
    EXPECT_EQ(d88test::RunPut({"--apply", "good.rzp", "disk.d88"}, scene.dir.Path()).status, 0);
  }
}

}  // namespace
