// Finding, reading and listing sectors of the selected image.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "d88/d88_reader.h"
#include "tests/reader_test.h"
#include "tests/test_support.h"

namespace {

using d88::D88Reader;
using d88test::BothSources;
using d88test::BuildD88;
using d88test::BuildImage;
using d88test::Bytes;
using d88test::CaseTestName;
using d88test::ImageSpec;
using d88test::OnBothSources;
using d88test::SectorData;
using d88test::SectorSpec;
using d88test::Slice;
using d88test::SourceTestName;
using d88test::StoredTrackOffset;
using d88test::TempDir;
using d88test::TrackSpec;

// Buffers are filled with this value before a read and then compared whole, so a byte written past
// the expected data fails the test as surely as a wrong byte inside it.
constexpr std::uint8_t UNTOUCHED = 0xEE;

// Every test here runs over a file and over memory.
class SectorTest : public d88test::EitherSourceTest {};

INSTANTIATE_TEST_SUITE_P(Sources, SectorTest, BothSources(), SourceTestName());

// ----------------------------------------------------------------------------
// Runs of sectors over one image of uniform tracks 0..41 and 163 (nine
// 512-byte sectors R1..R9 each), where track 42 holds a 256-byte R3.

ImageSpec RunImage() {
  // Track 42 is C 21, H 0 and track 163 is C 81, H 1. Tracks 43 to 162 are left out, so a run can
  // meet a track that does not exist.
  ImageSpec image = d88test::UniformImage(7, 42, "RUNS");
  TrackSpec shortSector = d88test::UniformTrack(7, 42);
  // Only the data shrinks. The sector keeps its ID, so a run with size code 2 still finds R3 but
  // gets 256 bytes where it asks for 512.
  shortSector.sectors[2].data.resize(256);
  image.tracks.push_back(shortSector);
  image.tracks.push_back(d88test::UniformTrack(7, 163));
  return image;
}

// One stretch of the expected buffer. Pieces lie end to end in the order listed, so a piece's
// place is the sum of the bytes before it.
struct Piece {
  std::int32_t track;
  std::uint8_t c, h, r;
  std::size_t bytes;  // leading bytes of that sector's data in the buffer
};

// EXPECT_EQ on two vectors of Piece needs this comparison.
bool operator==(const Piece& a, const Piece& b) {
  return a.track == b.track && a.c == b.c && a.h == b.h && a.r == b.r && a.bytes == b.bytes;
}

// GoogleTest finds this overload through the argument's namespace. The int conversions print c, h
// and r as numbers; streamed as they are, they would come out as characters.
void PrintTo(const Piece& p, std::ostream* os) {
  *os << "track " << p.track << " C" << int{p.c} << " H" << int{p.h} << " R" << int{p.r} << ": "
      << p.bytes << " bytes";
}

// A sector range: SetSectorRange's first and last R.
struct SectorRange {
  // After reading exactly R `last`, a run goes on at R `first` of the next track. With 1 to 5, a
  // start at R4 reads R4 and R5, then R1 of the next track. A start at R7 never meets 5, so it
  // reads R7 to R9 and ends when R10 is not found.
  std::int32_t first, last;
};

// The result and the buffer are stated separately because they can differ: a piece that comes up
// short stays in the buffer but is not counted. The run from track 42 leaves 512 + 512 + 256 =
// 1280 bytes and returns 1024.
struct RunCase {
  const char* label;
  SectorRange range;
  d88::SectorAddress start;  // the run's first sector
  std::int32_t length;       // bytes asked for
  std::int32_t result;
  std::vector<Piece> buffer;  // what stands in the buffer afterwards, in order
};

// Names a failing case by its label; the other case types below do the same.
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.label; }

class RunTest : public d88test::CaseTest<RunCase> {};

// Makes each run twice, once plain and once with an observer, and holds both to the same result
// and the same bytes. The pieces reported to the observer must then rebuild the expected list.
TEST_P(RunTest, ReadsConsecutiveSectorsAcrossTracks) {
  const RunCase& run = TestCase();
  const ImageSpec image = RunImage();
  // The image under test is the second in the file. Image 0 has the same shape but another seed,
  // so data taken from the wrong image would not match.
  Load({d88test::UniformImage(3, 44), image}, 1);
  reader.SetSectorRange(run.range.first, run.range.last);

  // Twice the longest length any case asks for, which leaves at least 4096 marked bytes behind the
  // run to show an overrun.
  Bytes expected(8192, UNTOUCHED);
  std::size_t at = 0;
  for (const Piece& piece : run.buffer) {
    const Bytes& data = SectorData(image, piece.track, piece.c, piece.h, piece.r);
    // Copies only the leading bytes of the sector: the last piece of a 1000-byte run takes 1000 -
    // 512 = 488 of its 512.
    std::copy_n(data.begin(), piece.bytes, expected.begin() + static_cast<std::ptrdiff_t>(at));
    at += piece.bytes;
  }

  Bytes buffer(8192, UNTOUCHED);
  EXPECT_EQ(reader.ReadSectors(run.start.track, run.start.c, run.start.h, run.start.r, run.start.n,
                               buffer.data(), run.length),
            run.result);
  EXPECT_EQ(buffer, expected);

  // Observed, the run reads the same and reports every piece it asks for:
  // whole pieces, then (when it ends early) the piece that ends it.
  Bytes observed(8192, UNTOUCHED);
  std::vector<d88::RunPiece> pieces;
  // This overload takes the start as one address and calls the observer with each piece; the
  // pieces are kept here and checked once the run is over.
  EXPECT_EQ(reader.ReadSectors(run.start, observed.data(), run.length,
                               [&](const d88::RunPiece& piece) { pieces.push_back(piece); }),
            run.result);
  EXPECT_EQ(observed, expected);
  std::vector<Piece> delivered;
  std::int32_t offset = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const d88::RunPiece& piece = pieces[i];
    SCOPED_TRACE("piece " + std::to_string(i));
    EXPECT_EQ(piece.address.n, run.start.n);
    // Offsets follow from the lengths asked for, not from what arrived. In the run from track 42,
    // the third piece stands at 1024.
    EXPECT_EQ(piece.bufferOffset, offset);
    const bool last = i + 1 == pieces.size();
    // A piece may fall short only if it is the last one and the run ended early. The check works
    // in both directions: a run that returns less than its length must also have reported the
    // piece that stopped it.
    EXPECT_EQ(piece.delivered == piece.length, !last || run.result == run.length);
    // The piece that ends a run may deliver nothing, as when track 163 leads on to track 164. It
    // puts no bytes in the buffer, so the case does not list it.
    if (piece.delivered > 0) {
      const d88::SectorAddress& address = piece.address;
      // Piece keeps these parts of the ID as bytes, and an initialiser in braces does not accept a
      // narrowing conversion, hence the casts.
      delivered.push_back({address.track, static_cast<std::uint8_t>(address.c),
                           static_cast<std::uint8_t>(address.h),
                           static_cast<std::uint8_t>(address.r),
                           static_cast<std::size_t>(piece.delivered)});
    }
    // Adds the length asked for. It differs from the bytes delivered only in a piece that ends the
    // run, after which no offset is checked.
    offset += piece.length;
  }
  EXPECT_EQ(delivered, run.buffer);
}

// clang-format off
// label, sector range, first sector {track, C, H, R, N}, bytes asked for,
// result, then what stands in the buffer: {track, C, H, R, bytes} each.
const RunCase RUN_CASES[] = {
    {"FromHead1IntoNextCylinderHead0", {1, 9}, {7, 3, 1, 6, 2}, 4096, 4096,
     {{7, 3, 1, 6, 512}, {7, 3, 1, 7, 512}, {7, 3, 1, 8, 512}, {7, 3, 1, 9, 512},
      {8, 4, 0, 1, 512}, {8, 4, 0, 2, 512}, {8, 4, 0, 3, 512}, {8, 4, 0, 4, 512}}},
    {"FromHead0IntoHead1SameCylinder", {1, 9}, {6, 3, 0, 8, 2}, 2048, 2048,
     {{6, 3, 0, 8, 512}, {6, 3, 0, 9, 512}, {7, 3, 1, 1, 512}, {7, 3, 1, 2, 512}}},
    {"RangeDecidesWhereTracksEnd", {1, 5}, {0, 0, 0, 4, 2}, 1536, 1536,
     {{0, 0, 0, 4, 512}, {0, 0, 0, 5, 512}, {1, 0, 1, 1, 512}}},
    {"FirstRAboveLastSectorNeverWraps", {1, 5}, {7, 3, 1, 7, 2}, 4096, 1536,
     {{7, 3, 1, 7, 512}, {7, 3, 1, 8, 512}, {7, 3, 1, 9, 512}}},
    {"ShortLastPieceCounts", {1, 9}, {7, 3, 1, 9, 2}, 1000, 1000,
     {{7, 3, 1, 9, 512}, {8, 4, 0, 1, 488}}},
    {"LengthBelowOnePiece", {1, 9}, {7, 3, 1, 9, 2}, 1, 1,
     {{7, 3, 1, 9, 1}}},
    {"LengthZero", {1, 9}, {7, 3, 1, 6, 2}, 0, 0,
     {}},
    {"LengthNegative", {1, 9}, {7, 3, 1, 6, 2}, -512, 0,
     {}},
    {"SmallerDataSizeEndsRunUncounted", {1, 9}, {42, 21, 0, 1, 2}, 4096, 1024,
     {{42, 21, 0, 1, 512}, {42, 21, 0, 2, 512}, {42, 21, 0, 3, 256}}},
    {"SizeCodeMismatchFindsNothing", {1, 9}, {7, 3, 1, 6, 3}, 4096, 0,
     {}},
    {"FromTrack163IntoAbsent164", {1, 9}, {163, 81, 1, 8, 2}, 4096, 1024,
     {{163, 81, 1, 8, 512}, {163, 81, 1, 9, 512}}},
    {"AbsentTrack", {1, 9}, {43, 21, 1, 1, 2}, 4096, 0,
     {}},
    {"SizeCodeAbove23", {1, 9}, {7, 3, 1, 6, 24}, 4096, 0,
     {}},
    {"SizeCodeNegative", {1, 9}, {7, 3, 1, 6, -1}, 4096, 0,
     {}},
    {"SizeCodeHuge", {1, 9}, {7, 3, 1, 6, 200}, 4096, 0,
     {}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Runs, RunTest, OnBothSources(RUN_CASES), CaseTestName());

// ----------------------------------------------------------------------------
// Finding one sector: each case is a single track 10 (C 5, H 0), stored as
// the first track of an image, followed by track 11.

SectorSpec Sector(std::uint8_t r, std::uint32_t seed, std::optional<std::uint16_t> count = {},
                  std::size_t size = 512) {
  // n is left at the default of SectorSpec, which the cases look up as 2, whatever the data size.
  // The sector named SmallDataSize therefore matches size code 2 with only 256 bytes.
  SectorSpec sector;
  sector.c = 5;
  sector.h = 0;
  sector.r = r;
  sector.data = d88test::Pattern(seed, size);
  // Without a value here, the header gets the number of sectors in its track, so the walk ends at
  // the track's own last sector.
  sector.sectorCount = count;
  return sector;
}

// `track` to `length` are the arguments of ReadSector in its order, with the buffer left out.
struct FindCase {
  const char* label;
  std::vector<SectorSpec> track10;
  std::int32_t track, c, h, r, n, length;
  std::int32_t result;
  // Where the expected bytes come from: (track, position in that track).
  std::int32_t fromTrack;
  // Counts from 0 in stored order, so R9 of a plain track is at position 8. This field and
  // fromTrack are not used when the expected result is 0.
  std::size_t fromPosition;
};

void PrintTo(const FindCase& c, std::ostream* os) { *os << c.label; }

// The seeds run from 101 to 109, which gives each sector data of its own and shows which one was
// read.
std::vector<SectorSpec> Nine() {
  std::vector<SectorSpec> sectors;
  for (std::uint8_t r = 1; r <= 9; ++r) {
    sectors.push_back(Sector(r, 100 + r));
  }
  return sectors;
}

// Overrides the counts of the leading sectors; those without an entry keep the default of 9. At
// most nine counts may be given, since the index is not checked.
std::vector<SectorSpec> NineWithCounts(std::vector<std::uint16_t> counts) {
  std::vector<SectorSpec> sectors = Nine();
  for (std::size_t i = 0; i < counts.size(); ++i) {
    sectors[i].sectorCount = counts[i];
  }
  return sectors;
}

class FindTest : public d88test::CaseTest<FindCase> {};

TEST_P(FindTest, FindsTheFirstSectorWithTheWholeId) {
  const FindCase& find = TestCase();
  ImageSpec image;
  // Order matters here: track 11 must be stored directly behind track 10, because a case with too
  // high a count expects the walk to run on into it.
  image.tracks.push_back({10, find.track10});
  image.tracks.push_back(d88test::UniformTrack(9, 11));
  Load({image});

  // Longer than the largest length asked for, 1000, so the case that gets 512 bytes also shows
  // that the remainder is left alone.
  Bytes expected(1024, UNTOUCHED);
  if (find.result > 0) {
    // Translates the track number into its position in image.tracks, where track 10 was put first
    // and track 11 second.
    const auto& track = image.tracks[find.fromTrack == 10 ? 0 : 1];
    const Bytes& data = track.sectors.at(find.fromPosition).data;
    std::copy_n(data.begin(), find.result, expected.begin());
  }
  Bytes buffer(1024, UNTOUCHED);
  EXPECT_EQ(
      reader.ReadSector(find.track, find.c, find.h, find.r, find.n, buffer.data(), find.length),
      find.result);
  EXPECT_EQ(buffer, expected);
}

// The two sectors with R2 are alike in ID but have seeds 2 and 3, so the data tells which of them
// was returned.
std::vector<SectorSpec> Duplicates() {
  std::vector<SectorSpec> sectors = {Sector(1, 1), Sector(2, 2), Sector(2, 3), Sector(3, 4)};
  return sectors;
}

std::vector<SectorSpec> NMismatch() {
  std::vector<SectorSpec> sectors = Nine();
  // This is R4. Its data stays 512 bytes long, so the lookups with size codes 2 and 3 differ in
  // the ID alone.
  sectors[3].n = 3;
  return sectors;
}

// A walk ends after a sector whose count equals the number of sectors visited so far. Counts 3, 3,
// 3 end it at the third, hiding R4; with 3, 3, 2 the third does not match and the walk goes on to
// R5. Two sectors that both claim 5 send it into track 11, where C 5, H 1, R 1 is found at
// position 0. The C of 5 + 256 would equal 5 if cut to a byte and must find nothing.
const FindCase FIND_CASES[] = {
    {"FirstStored", Nine(), 10, 5, 0, 1, 2, 512, 512, 10, 0},
    {"LastStored", Nine(), 10, 5, 0, 9, 2, 512, 512, 10, 8},
    {"NotStored", Nine(), 10, 5, 0, 10, 2, 512, 0, 10, 0},
    {"SizeCodeDiffers", NMismatch(), 10, 5, 0, 4, 2, 512, 0, 10, 0},
    {"SizeCodeAsStored", NMismatch(), 10, 5, 0, 4, 3, 512, 512, 10, 3},
    {"CylinderDiffers", Nine(), 10, 4, 0, 1, 2, 512, 0, 10, 0},
    {"HeadDiffers", Nine(), 10, 5, 1, 1, 2, 512, 0, 10, 0},
    {"IdOutsideByteRange", Nine(), 10, 5 + 256, 0, 1, 2, 512, 0, 10, 0},
    {"LengthBelowDataSize", Nine(), 10, 5, 0, 3, 2, 100, 100, 10, 2},
    {"LengthAboveDataSize", Nine(), 10, 5, 0, 3, 2, 1000, 512, 10, 2},
    {"LengthZero", Nine(), 10, 5, 0, 3, 2, 0, 0, 10, 0},
    {"LengthNegative", Nine(), 10, 5, 0, 3, 2, -1, 0, 10, 0},
    {"SmallDataSize", {Sector(1, 1, {}, 256)}, 10, 5, 0, 1, 2, 512, 256, 10, 0},
    {"EmptyData", {Sector(1, 1, {}, 0), Sector(2, 2)}, 10, 5, 0, 2, 2, 512, 512, 10, 1},
    {"DuplicateIdFirstStoredWins", Duplicates(), 10, 5, 0, 2, 2, 512, 512, 10, 1},
    {"FirstCountZero", NineWithCounts({0}), 10, 5, 0, 1, 2, 512, 0, 10, 0},
    {"FirstCountOneFindsFirst", NineWithCounts({1}), 10, 5, 0, 1, 2, 512, 512, 10, 0},
    {"FirstCountOneHidesTheRest", NineWithCounts({1}), 10, 5, 0, 2, 2, 512, 0, 10, 0},
    {"CountsThatDisagreeWalkOn", NineWithCounts({3, 3, 2, 2, 2, 2, 2, 2, 2}), 10, 5, 0, 5, 2, 512,
     512, 10, 4},
    {"CountReachedEndsWalk", NineWithCounts({3, 3, 3}), 10, 5, 0, 4, 2, 512, 0, 10, 0},
    {"CountAboveStoredWalksIntoNextTrack",
     {Sector(1, 1, 5), Sector(2, 2, 5)},
     10,
     5,
     1,
     1,
     2,
     512,
     512,
     11,
     0},
    {"OwnCountEndsBeforeNextTrack", {Sector(1, 1), Sector(2, 2)}, 10, 5, 1, 1, 2, 512, 0, 10, 0},
    {"NegativeTrack", Nine(), -1, 5, 0, 1, 2, 512, 0, 10, 0},
    {"Track164", Nine(), 164, 5, 0, 1, 2, 512, 0, 10, 0},
    {"AbsentTrack", Nine(), 12, 5, 0, 1, 2, 512, 0, 10, 0},
};

INSTANTIATE_TEST_SUITE_P(Sectors, FindTest, OnBothSources(FIND_CASES), CaseTestName());

// ----------------------------------------------------------------------------
// Listing IDs.

struct IdsCase {
  const char* label;
  std::vector<SectorSpec> track10;
  // The room offered, in bytes. An ID takes four, and only whole IDs are stored: room for 6 bytes
  // yields 4.
  std::int32_t length;
  std::int32_t result;
};

void PrintTo(const IdsCase& c, std::ostream* os) { *os << c.label; }

class IdsTest : public d88test::CaseTest<IdsCase> {};

TEST_P(IdsTest, ListsIdsInStoredOrder) {
  const IdsCase& ids = TestCase();
  ImageSpec image;
  image.tracks.push_back({10, ids.track10});
  image.tracks.push_back(d88test::UniformTrack(9, 11));
  Load({image});

  Bytes expected(64, UNTOUCHED);
  // Runs once per expected ID: a result of 20 fills five. The expected IDs come from track 10
  // alone, so a case's result must not exceed four times its number of sectors.
  for (std::size_t i = 0; 4 * i < static_cast<std::size_t>(ids.result); ++i) {
    const SectorSpec& sector = ids.track10[i];
    expected[4 * i] = sector.c;
    expected[4 * i + 1] = sector.h;
    expected[4 * i + 2] = sector.r;
    expected[4 * i + 3] = sector.n;
  }
  Bytes buffer(64, UNTOUCHED);
  EXPECT_EQ(reader.ReadSectorIds(10, buffer.data(), ids.length), ids.result);
  // Compares the whole 64 bytes, which also proves that the two spare bytes of a 6-byte request
  // are not written.
  EXPECT_EQ(buffer, expected);
}

// The stored order differs from the order of R, so a listing that sorted the IDs would fail. With
// n set to 0, the fourth byte differs from the other cases too.
std::vector<SectorSpec> Interleaved() {
  std::vector<SectorSpec> sectors;
  for (std::uint8_t r : {1, 6, 2, 7, 3, 8, 4, 9, 5}) {
    sectors.push_back(Sector(r, r, {}, 128));
    sectors.back().n = 0;
  }
  return sectors;
}

// In the last case the counts 3, 3, 2 and 2 never equal their positions 1 to 4, while the fifth
// sector's 5 does. That gives five IDs, or 20 bytes.
const IdsCase IDS_CASES[] = {
    {"AllNine", Nine(), 36, 36},
    {"RoomForMore", Nine(), 64, 36},
    {"FirstFour", Nine(), 16, 16},
    {"PartialIdNotStored", Nine(), 6, 4},
    {"LengthBelowOneId", Nine(), 3, 0},
    {"LengthZero", Nine(), 0, 0},
    {"LengthNegative", Nine(), -4, 0},
    {"StoredOrderNotSorted", Interleaved(), 36, 36},
    {"FirstCountZero", NineWithCounts({0}), 36, 0},
    {"FirstCountOne", NineWithCounts({1}), 36, 4},
    {"CountsThatDisagreeWalkOn", NineWithCounts({3, 3, 2, 2, 5}), 36, 20},
};

INSTANTIATE_TEST_SUITE_P(Tracks, IdsTest, OnBothSources(IDS_CASES), CaseTestName());

// ----------------------------------------------------------------------------
// The track lookup: table entries and the state of the reader.

// Image 1 of a two-image file: track 0 stored normally, and the entries of
// tracks 1..4 set by the test. Image 0 ends with 16 bytes shaped like a
// sector header of ID (0, 0, 1, 2) whose data would be image 1's header.
class LookupTest : public d88test::EitherSourceTest {
 protected:
  // `entries` maps a track number to the raw table entry written for it. Without a diskSize the
  // image is built with its usual one.
  void LoadWithEntries(const std::map<std::int32_t, std::uint32_t>& entries,
                       std::optional<std::uint32_t> diskSize = {}) {
    ImageSpec first = d88test::UniformImage(5, 1);
    SectorSpec& last = first.tracks[0].sectors.back();
    // The false header takes the last 16 bytes of a 512-byte sector, from byte 496 on, so it ends
    // exactly where image 1 begins.
    const std::size_t tail = last.data.size() - 16;
    last.data[tail + 0] = 0;
    last.data[tail + 1] = 0;
    last.data[tail + 2] = 1;
    last.data[tail + 3] = 2;
    // With a count of 1 the walk would end at this header. Were it ever reached, Find would return
    // 16 and Ids would return 4, both different from the 0 the test expects.
    last.data[tail + 4] = 1;  // sector count 1
    last.data[tail + 5] = 0;
    last.data[tail + 14] = 16;  // data size 16
    last.data[tail + 15] = 0;

    second = d88test::UniformImage(6, 1, "SECOND");
    second.trackOffsets = entries;
    second.diskSize = diskSize;
    Load({first, second}, 1);
  }

  // Asks for the ID of the first sector in track 0, whichever track is passed. An entry that leads
  // to track 0's data therefore returns 512, and a rejected one returns 0.
  std::int32_t Find(std::int32_t track) {
    std::uint8_t buffer[512];
    return reader.ReadSector(track, 0, 0, 1, 2, buffer, 512);
  }

  // The buffer has room for nine IDs, exactly those of one uniform track.
  std::int32_t Ids(std::int32_t track) {
    std::uint8_t buffer[36];
    return reader.ReadSectorIds(track, buffer, 36);
  }

  ImageSpec second;
};

INSTANTIATE_TEST_SUITE_P(Sources, LookupTest, BothSources(), SourceTestName());

TEST_P(LookupTest, EntriesThatMarkNoTrack) {
  // Both values are taken from an image of the same shape before its entries are altered, as the
  // entries under test are derived from them.
  const std::uint32_t track0 = d88test::StoredTrackOffset(d88test::UniformImage(6, 1), 0);
  const std::uint32_t size =
      static_cast<std::uint32_t>(BuildImage(d88test::UniformImage(6, 1)).size());
  // Entries: 0 with data at the usual place, beyond the disk size, and top
  // bit set (an offset of -16, which would land on the header-like bytes at
  // the end of image 0).
  LoadWithEntries({{1, 0}, {2, size + 1}, {3, 0xFFFFFFF0u}, {4, 0x80000000u | track0}});
  EXPECT_EQ(Find(0), 512);
  EXPECT_EQ(Ids(0), 36);
  // Tracks 1 to 4 have the entries set above; -1, 164 and 1000 lie outside the table. Track 0 has
  // just been read, so these zeros come from the lookup and not from a failed load.
  for (const std::int32_t track : {1, 2, 3, 4, -1, 164, 1000}) {
    SCOPED_TRACE(track);
    EXPECT_EQ(Find(track), 0);
    EXPECT_EQ(Ids(track), 0);
  }
}

TEST_P(LookupTest, EntryEqualToDiskSizeIsATrack) {
  // The disk size ends the image where its track 0 starts; that entry still
  // passes.
  const std::uint32_t track0 = d88test::StoredTrackOffset(d88test::UniformImage(6, 1), 0);
  // Track 1 points at track 0's data, exactly at the disk size, and track 2 one byte further on.
  // Reading all 512 bytes through track 1 also shows that the disk size limits where a track
  // starts, not how far its data reaches.
  LoadWithEntries({{1, track0}, {2, track0 + 1}}, track0);
  EXPECT_EQ(Find(1), 512);
  EXPECT_EQ(Find(2), 0);
}

TEST_P(SectorTest, NothingIsReadWithoutASelectedImage) {
  const ImageSpec image = d88test::UniformImage(4, 2, "ONE");
  ASSERT_TRUE(OpenBytes(BuildD88({image})));
  std::uint8_t buffer[512];
  // A new selection state: the table holds only zeros.
  EXPECT_EQ(reader.ReadSector(0, 0, 0, 1, 2, buffer, 512), 0);

  // Proves that this sector can be read, which gives the zeros before and after it their meaning.
  ASSERT_TRUE(reader.SelectImage(0));
  EXPECT_EQ(reader.ReadSector(0, 0, 0, 1, 2, buffer, 512), 512);
  // A failed selection keeps the old table, but disk size 0 rejects it.
  EXPECT_FALSE(reader.SelectImage(1));
  // The three ways to read share the same condition, so each is tried after the failed selection.
  EXPECT_EQ(reader.ReadSector(0, 0, 0, 1, 2, buffer, 512), 0);
  EXPECT_EQ(reader.ReadSectors(0, 0, 0, 1, 2, buffer, 512), 0);
  EXPECT_EQ(reader.ReadSectorIds(0, buffer, 36), 0);

  // The failed selection left nothing to read. An image has to be selected again for the Open
  // below to have a state to clear.
  ASSERT_TRUE(reader.SelectImage(0));
  ASSERT_TRUE(reader.Open(nullptr));
  EXPECT_EQ(reader.ReadSector(0, 0, 0, 1, 2, buffer, 512), 0);
  EXPECT_EQ(reader.ReadSectorIds(0, buffer, 36), 0);

  // A reader that was never opened must answer in the same way as one whose file has been replaced
  // by nothing.
  D88Reader fresh;
  EXPECT_EQ(fresh.ReadSector(0, 0, 0, 1, 2, buffer, 512), 0);
  EXPECT_EQ(fresh.ReadSectors(0, 0, 0, 1, 2, buffer, 512), 0);
  EXPECT_EQ(fresh.ReadSectorIds(0, buffer, 36), 0);
}

TEST_P(SectorTest, SwitchingImagesSwitchesTheTrackTable) {
  const ImageSpec first = d88test::UniformImage(11, 3, "FIRST");
  ImageSpec second = d88test::UniformImage(12, 3, "SECOND");
  // Tracks are stored 0, 1, 2, so the one at position 2 is track 2. Image 0 keeps its own, and a
  // table mixed up between the images would find it.
  second.tracks.erase(second.tracks.begin() + 2);  // no track 2 in image 1
  Load({first, second}, 1);

  Bytes buffer(512);
  ASSERT_EQ(reader.ReadSector(1, 0, 1, 4, 2, buffer.data(), 512), 512);
  EXPECT_EQ(buffer, SectorData(second, 1, 0, 1, 4));
  EXPECT_EQ(reader.ReadSector(2, 1, 0, 4, 2, buffer.data(), 512), 0);

  // Going back must bring track 2 into reach again and return the data of seed 11 for an ID that
  // gave seed 12's a moment ago.
  ASSERT_TRUE(reader.SelectImage(0));
  ASSERT_EQ(reader.ReadSector(1, 0, 1, 4, 2, buffer.data(), 512), 512);
  EXPECT_EQ(buffer, SectorData(first, 1, 0, 1, 4));
  ASSERT_EQ(reader.ReadSector(2, 1, 0, 4, 2, buffer.data(), 512), 512);
  EXPECT_EQ(buffer, SectorData(first, 2, 1, 0, 4));
}

TEST_P(SectorTest, SectorRangeOutlivesSelectionAndOpen) {
  const ImageSpec image = d88test::UniformImage(13, 4);
  Load({image});
  // Set before the reader is closed and opened again, and not repeated. The run below starts at
  // R2, the end of the range, so its second piece has to be R1 of track 1; a range that ended
  // later would deliver R3 of track 0.
  reader.SetSectorRange(1, 2);
  ASSERT_TRUE(reader.Open(nullptr));
  ASSERT_TRUE(OpenBytes(BuildD88({image})));
  ASSERT_TRUE(reader.SelectImage(0));

  Bytes buffer(1024);
  ASSERT_EQ(reader.ReadSectors(0, 0, 0, 2, 2, buffer.data(), 1024), 1024);
  EXPECT_EQ(buffer,
            d88test::Concat({SectorData(image, 0, 0, 0, 2), SectorData(image, 1, 0, 1, 1)}));
}

// ----------------------------------------------------------------------------
// The headers a walk visits: every byte the inspector reports, where each
// header lies, and how the walk ends.

struct HeaderWalkCase {
  const char* label;
  // An empty function leaves the image as the test builds it.
  std::function<void(ImageSpec&)> shape;  // applied to tracks 10, 11 (9 sectors each)
  std::size_t cutFileBy;                  // bytes taken off the end of the file
  // Counts across both tracks in stored order, so a value above 9 means that the walk went on into
  // track 11.
  std::size_t visited;                    // leading sectors the walk visits
  d88::TrackEnd end;
};

void PrintTo(const HeaderWalkCase& c, std::ostream* os) { *os << c.label; }

class HeaderWalkTest : public d88test::CaseTest<HeaderWalkCase> {};

TEST_P(HeaderWalkTest, VisitsTheHeadersOfTheTrackWalk) {
  const HeaderWalkCase& walk = TestCase();
  ImageSpec image;
  image.tracks = {d88test::UniformTrack(8, 10), d88test::UniformTrack(8, 11)};
  // Three different sectors each get a different value in a different field, so a reader that
  // swapped two fields or carried one over from the header before would be caught.
  image.tracks[0].sectors[1].density = 0x40;
  image.tracks[0].sectors[2].deleted = 0x10;
  image.tracks[0].sectors[3].status = 0xB0;
  // Calling an empty std::function throws, so cases without a shape must skip the call.
  if (walk.shape) {
    walk.shape(image);
  }
  // Track 11 is stored right after track 10: a walk may go on into it.
  std::vector<SectorSpec> stored = image.tracks[0].sectors;
  // Joins the sectors of both tracks in file order, which lets the checks below index straight
  // past the ninth.
  stored.insert(stored.end(), image.tracks[1].sectors.begin(), image.tracks[1].sectors.end());
  // Built separately only for its size, which is where image 1 starts in the file.
  const Bytes first = BuildImage(d88test::UniformImage(1, 1));
  Bytes file = BuildD88({d88test::UniformImage(1, 1), image});
  file.resize(file.size() - walk.cutFileBy);
  ASSERT_TRUE(OpenBytes(file));
  ASSERT_TRUE(reader.SelectImage(1));

  std::vector<d88::SectorHeader> headers;
  EXPECT_EQ(reader.ReadSectorHeaders(10,
                                     [&](const d88::SectorHeader& header) {
                                       headers.push_back(header);
                                       // Returning true asks for the next header. The walk must
                                       // end by itself here for its reason to be compared.
                                       return true;
                                     }),
            walk.end);
  // Must be an ASSERT: the loop below indexes `headers` up to the expected number and would read
  // past its end if fewer had arrived.
  ASSERT_EQ(headers.size(), walk.visited);
  // Header offsets count from the start of the file, not of the image, hence the size of image 0.
  // The 0 is the position in image.tracks, where track 10 comes first.
  std::int64_t offset = static_cast<std::int64_t>(first.size() + StoredTrackOffset(image, 0));
  for (std::size_t i = 0; i < walk.visited; ++i) {
    const SectorSpec& sector = stored[i];
    const d88::SectorHeader& header = headers[i];
    SCOPED_TRACE("sector " + std::to_string(i));
    EXPECT_EQ(header.id.c, sector.c);
    EXPECT_EQ(header.id.h, sector.h);
    EXPECT_EQ(header.id.r, sector.r);
    EXPECT_EQ(header.id.n, sector.n);
    // Both tracks have nine sectors, so 9 is the count stored wherever a case sets none.
    EXPECT_EQ(header.sectorCount, sector.sectorCount.value_or(9));
    EXPECT_EQ(header.dataSize, sector.dataSize.value_or(sector.data.size()));
    EXPECT_EQ(header.density, sector.density);
    EXPECT_EQ(header.deleted, sector.deleted);
    EXPECT_EQ(header.status, sector.status);
    EXPECT_EQ(header.fileOffset, offset);
    // The next header follows 16 bytes of header and the data: with 512 bytes of data, offsets
    // advance by 528.
    offset += 16 + static_cast<std::int64_t>(sector.data.size());
  }
}

// A count of 0 at position 4 ends the walk before that header is reported, leaving four. The file
// cut takes 9 * 528 bytes, the whole of track 11, and then 520 more: the 512 data bytes of track
// 10's R9 and 8 of its 16 header bytes. Eight headers remain whole.
const HeaderWalkCase HEADER_WALK_CASES[] = {
    {"WholeTrack", {}, 0, 9, d88::TrackEnd::COUNT_END},
    {"CountOneEndsAfterTheFirst",
     [](ImageSpec& image) { image.tracks[0].sectors[0].sectorCount = 1; }, 0, 1,
     d88::TrackEnd::COUNT_END},
    {"ZeroCountEndsBeforeItsHeader",
     [](ImageSpec& image) { image.tracks[0].sectors[4].sectorCount = 0; }, 0, 4,
     d88::TrackEnd::ZERO_COUNT},
    {"CountBelowPositionGoesOn",
     [](ImageSpec& image) {
       // Counts 9 9 2 ... 2, then track 11's 9 9 and 11: the walk goes on
       // into track 11 and ends after its third sector, at position 12.
       for (std::size_t i = 2; i < 9; ++i) {
         // The ninth sector has to be included, because its usual count of 9 would end the walk
         // right there.
         image.tracks[0].sectors[i].sectorCount = 2;
       }
       image.tracks[1].sectors[2].sectorCount = 12;
     },
     0, 12, d88::TrackEnd::COUNT_END},
    {"HeaderCutByTheEndOfTheFile", {}, 9 * 528 + 520, 8, d88::TrackEnd::FILE_END},
};

INSTANTIATE_TEST_SUITE_P(Tracks, HeaderWalkTest, OnBothSources(HEADER_WALK_CASES), CaseTestName());

TEST_P(SectorTest, HeaderWalkOfNoTrackVisitsNothing) {
  Load({d88test::UniformImage(1, 2)});
  std::size_t visited = 0;
  // Captures the counter by reference, and the counter is not reset between calls, so the totals
  // below add up over several walks.
  const auto count = [&](const d88::SectorHeader&) {
    ++visited;
    return true;
  };
  EXPECT_EQ(reader.ReadSectorHeaders(2, count), d88::TrackEnd::NO_TRACK);
  EXPECT_EQ(reader.ReadSectorHeaders(-1, count), d88::TrackEnd::NO_TRACK);
  EXPECT_EQ(reader.ReadSectorHeaders(164, count), d88::TrackEnd::NO_TRACK);
  EXPECT_EQ(visited, 0u);
  EXPECT_EQ(reader.ReadSectorHeaders(1, count), d88::TrackEnd::COUNT_END);
  EXPECT_EQ(visited, 9u);
  // Starts from the nine already counted: the callback returns true at 10 and 11 and false at 12,
  // which stops the walk after its third header, well before the track's end.
  EXPECT_EQ(reader.ReadSectorHeaders(1, [&](const d88::SectorHeader&) { return ++visited < 12; }),
            d88::TrackEnd::STOPPED);
  EXPECT_EQ(visited, 12u);
}

// ----------------------------------------------------------------------------
// Windows of any size read a file the same, whether a read is served from the
// window, backwards or forwards, refills it, adds to it or goes straight to
// the caller's buffer.

class WindowSizeTest : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(WindowSizeTest, ReadsTheSameWithAnyWindow) {
  TempDir dir;
  const ImageSpec first = d88test::UniformImage(41, 6, "FIRST");
  ImageSpec second = d88test::UniformImage(42, 6, "SECOND");
  // R3 of track 3 keeps its ID but has 300 bytes, so the headers behind it are no longer spaced
  // evenly and have to be found from the stored data size.
  second.tracks[3].sectors[2].data.resize(300);  // a sector of another size
  const std::filesystem::path path = dir / "disk.d88";
  d88test::WriteFile(path, BuildD88({first, second}));

  // Declared after the directory and therefore destroyed before it, which closes the file first.
  D88Reader reader(GetParam());
  ASSERT_TRUE(reader.Open(d88test::Utf8(path).c_str()));
  ASSERT_EQ(reader.GetImageCount(), 2);
  reader.SetSectorRange(1, 9);
  // Leaves image 1 and comes back to it, so bytes that the window still holds from one image must
  // not be served for the other.
  for (std::int32_t index : {1, 0, 1}) {
    const ImageSpec& image = index == 0 ? first : second;
    SCOPED_TRACE("image " + std::to_string(index));
    ASSERT_TRUE(reader.SelectImage(index));
    // Every track in turn, then every sector of it by ID, backwards.
    for (const TrackSpec& track : image.tracks) {
      std::vector<std::uint8_t> ids;
      reader.ReadSectorHeaders(track.index, [&](const d88::SectorHeader& header) {
        ids.push_back(header.id.r);
        return true;
      });
      ASSERT_EQ(ids.size(), track.sectors.size());
      // Counts down with an unsigned index: the test comes before the decrement, so the body sees
      // size - 1 down to 0 and never wraps around.
      for (std::size_t i = track.sectors.size(); i-- > 0;) {
        const SectorSpec& sector = track.sectors[i];
        Bytes buffer(sector.data.size());
        EXPECT_EQ(reader.ReadSector(track.index, sector.c, sector.h, sector.r, sector.n,
                                    buffer.data(), static_cast<std::int32_t>(buffer.size())),
                  static_cast<std::int32_t>(buffer.size()));
        EXPECT_EQ(buffer, sector.data);
      }
    }
    Bytes run(4096);
    ASSERT_EQ(reader.ReadSectors(1, 0, 1, 6, 2, run.data(), 4096), 4096);
    // The run takes R6 to R9 of track 1 and R1 to R4 of track 2. Its eighth piece, at 7 * 512 =
    // 3584, is right only if the move to the next track was.
    EXPECT_EQ(Slice(run, 3584, 512), SectorData(image, 2, 1, 0, 4));
  }
}

// The sizes stand on either side of what is read: 1 is less than a 16-byte header and 16 is
// exactly one, 1000 is less than two sectors with their headers, 4096 is less than a track of 4752
// bytes, and 131072 is more than the whole file. 0 selects the default window.
INSTANTIATE_TEST_SUITE_P(Sizes, WindowSizeTest, ::testing::Values(0, 1, 16, 1000, 4096, 131072),
                         [](const auto& info) { return "Bytes" + std::to_string(info.param); });

// ----------------------------------------------------------------------------
// Files that end inside a track.

TEST_P(SectorTest, DataCutByTheEndOfTheFileIsShortAndEndsARun) {
  const ImageSpec image = d88test::UniformImage(21, 2);
  Bytes file = BuildD88({image});
  file.resize(file.size() - 100);  // R9 of track 1 keeps 412 of its 512 bytes
  ASSERT_TRUE(OpenBytes(file));
  ASSERT_TRUE(reader.SelectImage(0));

  Bytes buffer(512, UNTOUCHED);
  // A single read returns the bytes that exist and leaves the last 100 of the buffer as they were.
  EXPECT_EQ(reader.ReadSector(1, 0, 1, 9, 2, buffer.data(), 512), 412);
  Bytes expected(512, UNTOUCHED);
  const Bytes& r9 = SectorData(image, 1, 0, 1, 9);
  std::copy_n(r9.begin(), 412, expected.begin());
  EXPECT_EQ(buffer, expected);

  // A run ends at the cut sector without counting it.
  Bytes run(1024, UNTOUCHED);
  // The run returns 512 for R8 alone, although 512 + 412 = 924 bytes stand in the buffer. A caller
  // cannot take the result as the extent of what was written.
  EXPECT_EQ(reader.ReadSectors(1, 0, 1, 8, 2, run.data(), 1024), 512);
  Bytes expectedRun(1024, UNTOUCHED);
  const Bytes& r8 = SectorData(image, 1, 0, 1, 8);
  std::copy(r8.begin(), r8.end(), expectedRun.begin());
  std::copy_n(r9.begin(), 412, expectedRun.begin() + 512);
  EXPECT_EQ(run, expectedRun);
  // Asking for no more than the file holds is a whole read.
  EXPECT_EQ(reader.ReadSector(1, 0, 1, 9, 2, buffer.data(), 412), 412);
}

TEST_P(SectorTest, HeaderCutByTheEndOfTheFileEndsTheWalk) {
  const ImageSpec image = d88test::UniformImage(22, 2);
  Bytes file = BuildD88({image});
  // Takes R9's 512 data bytes and the second 8 of its 16 header bytes.
  file.resize(file.size() - 512 - 8);  // half of R9's header is left
  ASSERT_TRUE(OpenBytes(file));
  ASSERT_TRUE(reader.SelectImage(0));

  Bytes buffer(64, UNTOUCHED);
  // The first bytes of R9's header are still in the file, but a header that is not complete does
  // not count as a sector.
  EXPECT_EQ(reader.ReadSector(1, 0, 1, 9, 2, buffer.data(), 64), 0);
  EXPECT_EQ(reader.ReadSector(1, 0, 1, 8, 2, buffer.data(), 64), 64);
  // There is room for nine IDs, but only the eight with whole headers are listed: 8 * 4 = 32.
  EXPECT_EQ(reader.ReadSectorIds(1, buffer.data(), 36), 32);
}

}  // namespace
