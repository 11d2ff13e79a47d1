// ruraza-put's decisions, in-process: which disk bytes an edit changes, which
// bytes of the files not supplied follow, and what is refused, on a two-image
// disk whose every byte's home the test works out by hand (tests/put_test.h).

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <ostream>
#include <vector>

#include "d88/d88_reader.h"
#include "extract/byte_sources.h"
#include "put/plan.h"
#include "tests/put_test.h"

namespace {

using puttest::Bytes;
using puttest::Disk;
using puttest::HomeOf;
using puttest::OffsetOf;

// Bytes start..start+length-1 of a file become their old values XOR `mask`.
struct Edit {
  int file;
  std::int32_t start;
  std::int32_t length;
  std::uint8_t mask;
};

// One expected refusal, matched by position with the plan's list, so the order of rows matters.
// The default otherFile of -1 is itself checked: a refusal that involves no second file must
// report -1 there. When a second file is named, its range must have the same length as the first.
struct RefusalRow {
  put::RefusalCode code;
  int file;
  std::int32_t start;
  std::int32_t length;
  int otherFile = -1;
  std::int32_t otherStart = 0;
};

// A range expected to take new values in a file because another file's edit changed the disk bytes
// behind it. The rows are compared only when the outcome is CHANGES.
struct FollowRow {
  int file;
  std::int32_t start;
  std::int32_t length;
};

// Each file in `edits`, and resizeFile if set, must also be listed in `supplied`, because the test
// dereferences that file's optional without checking it.
struct PlanCase {
  const char* name;
  std::vector<int> supplied;
  std::vector<Edit> edits;
  put::Outcome outcome;
  std::vector<RefusalRow> refusals;
  std::vector<FollowRow> following;
  bool flagged = false;  // image 1, track 7, R6 carries a deleted mark
  bool allowFlagged = false;
  int resizeFile = -1;  // supplied with `resizeTo` bytes
  std::int32_t resizeTo = 0;
};

// KUV02.BIN bytes 0..11 and KUV03.BIN bytes 756..767 share one home, hence the pairs 0/756 of
// length 12. In ZeroPrefixEndAndSliceStart the edit covers 184 and 185, but 185 has a home, so
// only 184 is refused. WrongSizeLong supplies 3100 bytes yet expects length 3073, one more than
// the 3072 due. FlaggedSectorLeftAlone edits from byte 512, one whole sector past the flagged one,
// so the mark does not matter.
const PlanCase PLAN_CASES[] = {
    {"SharedR6EditedAlike",
     {1, 2},
     {{1, 0, 12, 0x5A}, {2, 756, 12, 0x5A}},
     put::Outcome::CHANGES,
     {},
     {}},
    {"SharedR6EditedUnlike",
     {1, 2},
     {{1, 0, 12, 0x5A}, {2, 756, 12, 0x33}},
     put::Outcome::REFUSED,
     {{put::RefusalCode::DISAGREES, 2, 756, 12, 1, 0}},
     {}},
    {"SharedR6EditedInOneFileOnly",
     {1, 2},
     {{1, 0, 12, 0x5A}},
     put::Outcome::REFUSED,
     {{put::RefusalCode::DISAGREES, 2, 756, 12, 1, 0}},
     {}},
    {"SharedR6OtherFileNotSupplied",
     {1},
     {{1, 0, 12, 0x5A}},
     put::Outcome::CHANGES,
     {},
     {{2, 756, 12}}},
    {"WholeFileEditedOnlyItsR6BytesFollow",
     {2},
     {{2, 0, 768, 0x01}},
     put::Outcome::CHANGES,
     {},
     {{1, 0, 12}}},
    {"ZeroPrefix",
     {4},
     {{4, 0, 2, 0x01}},
     put::Outcome::REFUSED,
     {{put::RefusalCode::NO_HOME, 4, 0, 2}},
     {}},
    {"ZeroPrefixEndAndSliceStart",
     {4},
     {{4, 184, 2, 0x01}},
     put::Outcome::REFUSED,
     {{put::RefusalCode::NO_HOME, 4, 184, 1}},
     {}},
    {"WrongSizeShort",
     {0},
     {},
     put::Outcome::REFUSED,
     {{put::RefusalCode::SIZE_DIFFERS, 0, 0, 2047}},
     {},
     false,
     false,
     0,
     2047},
    {"WrongSizeLong",
     {3},
     {},
     put::Outcome::REFUSED,
     {{put::RefusalCode::SIZE_DIFFERS, 3, 0, 3073}},
     {},
     false,
     false,
     3,
     3100},
    {"FlaggedSectorRefused",
     {0},
     {{0, 0, 4, 0xFF}},
     put::Outcome::REFUSED,
     {{put::RefusalCode::FLAGGED_SECTOR, 0, 0, 4}},
     {},
     true},
    {"FlaggedSectorAllowed", {0}, {{0, 0, 4, 0xFF}}, put::Outcome::CHANGES, {}, {}, true, true},
    {"FlaggedSectorLeftAlone", {0}, {{0, 512, 4, 0xFF}}, put::Outcome::CHANGES, {}, {}, true},
    {"NothingToChange", {0, 1, 2, 3, 4}, {}, put::Outcome::NOTHING_TO_CHANGE, {}, {}},
    {"NothingSupplied", {}, {}, put::Outcome::NOTHING_TO_CHANGE, {}, {}},
};

// GoogleTest finds this overload through the argument's type and prints the case name in failures
// instead of a dump of the struct's bytes.
void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }

class PutPlanTest : public testing::TestWithParam<PlanCase> {};

// Applies each edit twice, to the supplied file and, through HomeOf, to a copy of the disk, then
// holds the plan against that copy.
TEST_P(PutPlanTest, PlansWhatTheHomesSay) {
  const PlanCase& row = GetParam();
  Disk disk = puttest::MakeDisk(7);
  // sectors[5] is R6. The image bytes were built before the mark was set, so they must be built
  // again, and before the files are taken from them below.
  if (row.flagged) {
    disk.images[1].tracks[7].sectors[5].deleted = 0x10;
    disk.bytes = d88test::BuildD88(disk.images);
  }
  const std::array<Bytes, 5> old = puttest::Outputs(disk, disk.bytes);

  // The supplied files, and the disk bytes the edits mean.
  put::SuppliedFiles supplied;
  Bytes patched = disk.bytes;
  for (const int file : row.supplied) {
    supplied[file] = old[file];
  }
  // Two files may edit the same disk byte, and the later edit wins in `patched`. With equal masks
  // both write the same value; the cases with unlike values are refused, and the test returns
  // before it looks at `patched`.
  for (const Edit& edit : row.edits) {
    for (std::int32_t p = edit.start; p < edit.start + edit.length; ++p) {
      (*supplied[edit.file])[p] ^= edit.mask;
      const puttest::Home home = HomeOf(edit.file, p);
      if (!home.none) {
        patched[OffsetOf(disk, home)] = (*supplied[edit.file])[p];
      }
    }
  }
  // Done after the edits, so their positions refer to the file's full size. Growing pads with
  // zeros.
  if (row.resizeFile >= 0) {
    supplied[row.resizeFile]->resize(row.resizeTo, 0);
  }

  d88::D88Reader reader;
  ASSERT_TRUE(reader.Open(disk.bytes.data(), disk.bytes.size()));
  const put::Plan plan = put::MakePlan(ruraza::TraceFiles(reader), supplied, row.allowFlagged);

  EXPECT_EQ(plan.outcome, row.outcome);
  // Fatal on a mismatch, because the loop below indexes the plan's refusals by the row count.
  ASSERT_EQ(plan.refusals.size(), row.refusals.size());
  for (std::size_t i = 0; i < row.refusals.size(); ++i) {
    const put::Refusal& got = plan.refusals[i];
    const RefusalRow& want = row.refusals[i];
    EXPECT_EQ(got.code, want.code) << i;
    EXPECT_EQ(got.place.file, want.file) << i;
    EXPECT_EQ(got.place.bytes.start, want.start) << i;
    EXPECT_EQ(got.place.bytes.length, want.length) << i;
    EXPECT_EQ(got.other.file, want.otherFile) << i;
    if (want.otherFile >= 0) {
      EXPECT_EQ(got.other.bytes.start, want.otherStart) << i;
      EXPECT_EQ(got.other.bytes.length, want.length) << i;
    }
    // The address reads track, C, H, R, N: track 7 is C3 H1, since 3 * 2 + 1 = 7.
    if (want.code == put::RefusalCode::FLAGGED_SECTOR) {
      EXPECT_EQ(got.sector.deleted, 0x10);
      EXPECT_EQ(got.sector.address, (d88::SectorAddress{7, 3, 1, 6, 2}));
    }
  }
  if (row.outcome != put::Outcome::CHANGES) {
    return;
  }

  // The changes are exactly the disk bytes that differ, and extracting from
  // the changed disk gives the files the plan says.
  std::vector<std::int64_t> want;
  // Offsets are collected in ascending order, so the plan must list its changes in that order too,
  // and list a byte edited through two files only once.
  for (std::size_t at = 0; at < patched.size(); ++at) {
    if (patched[at] != disk.bytes[at]) {
      want.push_back(static_cast<std::int64_t>(at));
    }
  }
  std::vector<std::int64_t> got;
  for (const put::Change& change : plan.changes) {
    got.push_back(change.offset);
    EXPECT_EQ(change.from, disk.bytes[change.offset]);
    EXPECT_EQ(change.to, patched[change.offset]);
  }
  EXPECT_EQ(got, want);
  // Covers files that were not supplied as well: their planned content must already include the
  // bytes that follow.
  const std::array<Bytes, 5> after = puttest::Outputs(disk, patched);
  for (int file = 0; file < 5; ++file) {
    EXPECT_EQ(plan.after[file], after[file]) << puttest::NAMES[file];
  }
  std::map<int, std::vector<std::pair<std::int32_t, std::int32_t>>> following;
  for (const FollowRow& follow : row.following) {
    following[follow.file].emplace_back(follow.start, follow.length);
  }
  for (int file = 0; file < 5; ++file) {
    std::vector<std::pair<std::int32_t, std::int32_t>> ranges;
    for (const put::ByteRange& range : plan.files[file].following) {
      ranges.emplace_back(range.start, range.length);
    }
    // Indexing the map gives an empty list for a file without rows, so an unexpected following
    // range in that file fails too.
    EXPECT_EQ(ranges, following[file]) << puttest::NAMES[file];
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PutPlanTest, testing::ValuesIn(PLAN_CASES),
                         [](const testing::TestParamInfo<PlanCase>& info) {
                           // GoogleTest allows only letters, digits and underscores in these names
                           // and needs them to be unique, which binds the `name` of each case.
                           return std::string(info.param.name);
                         });

// The touched sectors name the sector, its data's offset and the bytes.
TEST(PutPlan, TouchedSectorsNameTheirBytes) {
  const Disk disk = puttest::MakeDisk(9);
  const std::array<Bytes, 5> old = puttest::Outputs(disk, disk.bytes);
  put::SuppliedFiles supplied;
  supplied[3] = old[3];
  (*supplied[3])[510] ^= 1;  // R2's last two bytes and R3's first
  (*supplied[3])[511] ^= 1;
  (*supplied[3])[512] ^= 1;
  d88::D88Reader reader;
  ASSERT_TRUE(reader.Open(disk.bytes.data(), disk.bytes.size()));
  const put::Plan plan = put::MakePlan(ruraza::TraceFiles(reader), supplied, false);
  // Sectors hold 512 bytes, so the edit of 510..512 splits in two. Ranges count from the start of
  // each sector's data: 510..511 stay so in R2, and file byte 512 becomes byte 0 of R3.
  ASSERT_EQ(plan.sectors.size(), 2u);
  EXPECT_EQ(plan.sectors[0].sector.image, 1);
  EXPECT_EQ(plan.sectors[0].sector.address, (d88::SectorAddress{41, 20, 1, 2, 2}));
  EXPECT_EQ(plan.sectors[0].sector.dataOffset, OffsetOf(disk, HomeOf(3, 0)));
  ASSERT_EQ(plan.sectors[0].changed.size(), 1u);
  EXPECT_EQ(plan.sectors[0].changed[0].start, 510);
  EXPECT_EQ(plan.sectors[0].changed[0].length, 2);
  EXPECT_EQ(plan.sectors[1].sector.address, (d88::SectorAddress{41, 20, 1, 3, 2}));
  EXPECT_EQ(plan.sectors[1].changed[0].start, 0);
  EXPECT_EQ(plan.sectors[1].changed[0].length, 1);
  EXPECT_EQ(plan.files[3].changedBytes, 3);
}

// The homes the trace gives are the hand-worked ones, for every byte of
// every file (the zero prefix has none).
TEST(PutPlan, TraceGivesEveryByteItsHome) {
  const Disk disk = puttest::MakeDisk(11);
  d88::D88Reader reader;
  ASSERT_TRUE(reader.Open(disk.bytes.data(), disk.bytes.size()));
  const auto traced = ruraza::TraceFiles(reader);
  for (int file = 0; file < 5; ++file) {
    // Checked first so that the loop can index every source of the file.
    ASSERT_EQ(traced[file].sources.size(), static_cast<std::size_t>(puttest::SIZES[file]));
    for (std::int32_t p = 0; p < puttest::SIZES[file]; ++p) {
      const puttest::Home home = HomeOf(file, p);
      // A home is an offset into the disk file, with -1 for none. The assertion is fatal, so one
      // wrong mapping reports its first byte and not thousands.
      ASSERT_EQ(traced[file].sources[p].home, home.none ? -1 : OffsetOf(disk, home))
          << puttest::NAMES[file] << " byte " << p;
    }
  }
}

}  // namespace
