// Findings of a report: what the inspector decides about the file, its
// images, tracks and outputs, as a code and the values that go with it.
// Deciding code makes them and says nothing in words; inspect/wording.h
// turns a finding into text in a language. Adding a finding is one code
// here, its name in CODE_NAMES (inspect/problem.cpp), the struct of its
// values below where it has any, one wording in inspect/wording.cpp and one
// row in docs/json-report.md.

#ifndef RURAZA_INSPECT_PROBLEM_H_
#define RURAZA_INSPECT_PROBLEM_H_

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "d88/file_kind.h"
#include "d88/sector_address.h"
#include "d88/verdict.h"

namespace inspect {

// A track of an image.
struct TrackRef {
  std::int32_t image = 0;
  std::int32_t track = 0;
};

// Every code a finding can have. Its name in the JSON (CodeName) never
// changes once published; docs/json-report.md lists them all.
enum class Code : std::uint8_t {
  // Of the file.
  NO_IMAGE,
  ARCHIVE_FILE,
  OTHER_FILE_TYPE,
  DISK_SIZE_IMPLAUSIBLE,
  FILE_CUT_SHORT,
  LONE_SECOND_DISK,
  ONE_IMAGE,
  INDEX_STOPS_AT_2GIB,
  IMAGES_OUT_OF_ORDER,
  REPORT_CUT,
  FILE_CHANGED_DURING_RUN,
  // Of an image.
  HEADER_UNREADABLE,
  DISK_SIZE_BELOW_HEADER,
  DISK_SIZE_TOP_BIT,
  IMAGE_BEYOND_FILE,
  MEDIA_TYPE_UNKNOWN,
  WRITE_PROTECT_UNKNOWN,
  // Of a track: problems.
  ENTRY_TOP_BIT,
  ENTRY_BEYOND_DISK_SIZE,
  ENTRY_BEYOND_FILE,
  TRACK_CUT_SHORT,
  NO_SECTORS,
  SECTOR_COUNT_DISAGREES,
  DATA_SIZE_NOT_128_SHL_N,
  DUPLICATE_ID,
  ID_NOT_THIS_TRACK,
  WALK_TOO_LONG,
  WALK_REVISITS,
  WALK_ENTERS_SECTOR_DATA,
  // Of a track: notes.
  DELETED_DATA,
  FDC_STATUS,
  // Why an output is not complete (its cause).
  IMAGE_MISSING,
  TRACK_TABLE_ENDS,
  TRACK_ABSENT,
  TRACK_OFFSET_UNUSABLE,
  TRACK_BEYOND_FILE,
  FILE_ENDS_IN_TRACK,
  RUN_NO_SECTORS,  // "no_sectors", as an output's cause
  NO_SUCH_SECTOR,
  SECTOR_SHORT,
  FILE_ENDS_IN_SECTOR,
  RUN_READS_TOO_LITTLE,
};

// What a code is said of.
enum class Scope : std::uint8_t { FILE, IMAGE, TRACK, NOTE, CAUSE };

// The code's published name ("no_image"), and what it is said of: both
// from one table (inspect/problem.cpp).
const char* CodeName(Code code);
Scope ScopeOf(Code code);

// The finding that gives a reason of the file's verdict (d88/verdict.h):
// the code of the same name.
Code CodeOf(d88::VerdictReason reason);

// REPORT_CUT's: why the report stops listing tracks.
enum class ReportCutKind : std::uint8_t {
  DEFAULT_BOUND,  // 16 bytes for each byte of the file and 1 MiB
  SET_BOUND,      // a smaller bound its maker set
  WORK,           // its work budget
};

// What a finding says beyond its code, by name: one small struct for each
// kind of value, held by the findings of the codes after it. Equal values
// say the same words.
struct ForeignFile {  // ARCHIVE_FILE, OTHER_FILE_TYPE
  d88::ForeignKind kind = d88::ForeignKind::NONE;
  bool operator==(const ForeignFile& o) const { return kind == o.kind; }
};
struct DiskSize {  // DISK_SIZE_IMPLAUSIBLE, DISK_SIZE_BELOW_HEADER
  std::int64_t diskSize = 0;
  bool operator==(const DiskSize& o) const { return diskSize == o.diskSize; }
};
struct LoneDisk {         // LONE_SECOND_DISK
  std::string name;       // image 0's, as Shift-JIS bytes
  std::string disk;       // the disk its name's marker says ("2")
  std::string firstDisk;  // the first disk's marker ("1")
  bool operator==(const LoneDisk& o) const {
    return std::tie(name, disk, firstDisk) == std::tie(o.name, o.disk, o.firstDisk);
  }
};
struct NeedImage1 {                  // ONE_IMAGE
  std::vector<std::string> outputs;  // the output files that read image 1
  bool operator==(const NeedImage1& o) const { return outputs == o.outputs; }
};
struct IndexStop {             // INDEX_STOPS_AT_2GIB
  std::int64_t nextStart = 0;  // where the next image would start
  std::int64_t imageCount = 0;
  bool operator==(const IndexStop& o) const {
    return std::tie(nextStart, imageCount) == std::tie(o.nextStart, o.imageCount);
  }
};
struct DisksSwapped {     // IMAGES_OUT_OF_ORDER
  std::string firstName;  // image 0's name (Shift-JIS bytes) and its marker
  std::string firstDisk;
  std::string secondName;  // image 1's
  std::string secondDisk;
  std::string swappedFile;  // the file the command writes
  bool operator==(const DisksSwapped& o) const {
    return std::tie(firstName, firstDisk, secondName, secondDisk, swappedFile) ==
           std::tie(o.firstName, o.firstDisk, o.secondName, o.secondDisk, o.swappedFile);
  }
};
struct ReportBound {       // REPORT_CUT (the first unlisted track: Finding::firstUnlisted)
  std::int64_t bound = 0;  // in bytes
  ReportCutKind kind = ReportCutKind::DEFAULT_BOUND;
  bool operator==(const ReportBound& o) const {
    return std::tie(bound, kind) == std::tie(o.bound, o.kind);
  }
};
struct ImageEnd {        // IMAGE_BEYOND_FILE
  std::int64_t end = 0;  // by its disk size
  std::int64_t fileSize = 0;
  bool operator==(const ImageEnd& o) const {
    return std::tie(end, fileSize) == std::tie(o.end, o.fileSize);
  }
};
struct HeaderByte {  // MEDIA_TYPE_UNKNOWN, WRITE_PROTECT_UNKNOWN
  std::int64_t value = 0;
  bool operator==(const HeaderByte& o) const { return value == o.value; }
};
struct TrackEntry {        // ENTRY_TOP_BIT
  std::int64_t entry = 0;  // as stored
  bool operator==(const TrackEntry& o) const { return entry == o.entry; }
};
struct EntryBeyond {          // ENTRY_BEYOND_DISK_SIZE
  std::int64_t diskSize = 0;  // as stored
  // 0 where the disk size has its top bit set: the words then say that
  // alone, and the tracks that say it are listed together.
  std::int64_t entry = 0;
  bool operator==(const EntryBeyond& o) const {
    return std::tie(diskSize, entry) == std::tie(o.diskSize, o.entry);
  }
};
struct SectorTally {  // TRACK_CUT_SHORT (listed; 0: no whole header), WALK_TOO_LONG (looked at)
  std::int64_t sectors = 0;
  bool operator==(const SectorTally& o) const { return sectors == o.sectors; }
};
struct CountVote {
  std::int64_t count = 0;    // a sector count the headers give
  std::int64_t headers = 0;  // how many give it
  bool operator==(const CountVote& o) const {
    return std::tie(count, headers) == std::tie(o.count, o.headers);
  }
};
struct CountVotes {              // SECTOR_COUNT_DISAGREES
  std::vector<CountVote> votes;  // by count
  bool operator==(const CountVotes& o) const { return votes == o.votes; }
};
struct WrongSize {
  std::int64_t r = 0;
  std::int64_t dataSize = 0;
  std::int64_t n = 0;
  bool operator==(const WrongSize& o) const {
    return std::tie(r, dataSize, n) == std::tie(o.r, o.dataSize, o.n);
  }
};
struct WrongSizes {  // DATA_SIZE_NOT_128_SHL_N
  std::vector<WrongSize> sectors;
  bool operator==(const WrongSizes& o) const { return sectors == o.sectors; }
};
struct DuplicateId {  // DUPLICATE_ID
  std::int64_t c = 0;
  std::int64_t h = 0;
  std::int64_t r = 0;
  std::int64_t n = 0;
  std::int64_t times = 0;  // headers that carry it
  bool operator==(const DuplicateId& o) const {
    return std::tie(c, h, r, n, times) == std::tie(o.c, o.h, o.r, o.n, o.times);
  }
};
struct ForeignCylinder {     // ID_NOT_THIS_TRACK
  std::int64_t sectors = 0;  // that say C and H
  std::int64_t c = 0;
  std::int64_t h = 0;
  std::int64_t track = 0;  // the track they are listed in
  bool operator==(const ForeignCylinder& o) const {
    return std::tie(sectors, c, h, track) == std::tie(o.sectors, o.c, o.h, o.track);
  }
};
struct HeadersInside {  // WALK_ENTERS_SECTOR_DATA (the first one's offset: Finding::fileOffset)
  std::int64_t headers = 0;
  bool operator==(const HeadersInside& o) const { return headers == o.headers; }
};
struct SectorByte {
  std::int64_t r = 0;
  std::int64_t value = 0;  // the byte
  bool operator==(const SectorByte& o) const {
    return std::tie(r, value) == std::tie(o.r, o.value);
  }
};
struct SectorBytes {  // DELETED_DATA, FDC_STATUS
  std::vector<SectorByte> sectors;
  bool operator==(const SectorBytes& o) const { return sectors == o.sectors; }
};
struct ImageIndex {  // IMAGE_MISSING
  std::int64_t image = 0;
  bool operator==(const ImageIndex& o) const { return image == o.image; }
};
struct TrackStart {        // TRACK_BEYOND_FILE
  std::int64_t start = 0;  // the track's file offset
  std::int64_t fileSize = 0;
  bool operator==(const TrackStart& o) const {
    return std::tie(start, fileSize) == std::tie(o.start, o.fileSize);
  }
};
struct DataSize {  // SECTOR_SHORT
  std::int64_t dataSize = 0;
  bool operator==(const DataSize& o) const { return dataSize == o.dataSize; }
};

// A finding's values: none (std::monostate), or its code's struct above.
using FindingValues =
    std::variant<std::monostate, ForeignFile, DiskSize, LoneDisk, NeedImage1, IndexStop,
                 DisksSwapped, ReportBound, ImageEnd, HeaderByte, TrackEntry, EntryBeyond,
                 SectorTally, CountVotes, WrongSizes, DuplicateId, ForeignCylinder, HeadersInside,
                 SectorBytes, ImageIndex, TrackStart, DataSize>;

struct Finding {
  Code code = Code::NO_IMAGE;
  FindingValues values;
  // A cause that comes after a run piece: the piece, whose track and ID its
  // words give as where the run stops.
  std::optional<d88::SectorAddress> piece;

  // A finding's values hold what its words say and no more: findings that
  // say the same are equal (SameFinding), as consecutive tracks that share
  // their findings are listed together.

  // Published beside the code in the JSON.
  // A command line that the text refers to (how to join two disk files);
  // empty when there is none, and in the page.
  std::string command;
  // walk_revisits: the track under which the sectors that the walk meets
  // were listed, and the file offset of the header where it meets them.
  // walk_enters_sector_data: the file offset alone (of the first header
  // inside bytes listed before).
  std::optional<TrackRef> listedIn;
  std::int64_t fileOffset = -1;
  // report_cut: the first track the report does not list.
  std::optional<TrackRef> firstUnlisted;
  // file_cut_short: the image the file ends in, and how many of its bytes
  // (by its disk size) the file lacks.
  std::optional<std::int32_t> image;
  std::int64_t missingBytes = -1;
  // images_out_of_order: the file offset of image 1, where the file is split
  // to put the disks the other way round.
  std::int64_t splitAt = -1;
};

// The same code and values: the same words in any language.
bool SameFinding(const Finding& a, const Finding& b);

inline Finding MakeFinding(Code code, FindingValues values = {}) {
  Finding finding;
  finding.code = code;
  finding.values = std::move(values);
  return finding;
}

// The values of type `T` that `finding` holds; zeros and empty texts where
// it holds none.
template <typename T>
const T& ValuesOf(const Finding& finding) {
  static const T none{};
  const T* held = std::get_if<T>(&finding.values);
  return held != nullptr ? *held : none;
}

}  // namespace inspect

#endif  // RURAZA_INSPECT_PROBLEM_H_
