// Findings of a report: what the inspector decides about the file, its
// images, tracks and outputs, as a code and the values that go with it.
// Deciding code makes them and says nothing in words; inspect/wording.h
// turns a finding into text in a language. Adding a finding is one code
// here, its name in CODE_NAMES (inspect/wording.cpp), one wording there and
// one row in docs/json-report.md.

#ifndef RURAZA_INSPECT_PROBLEM_H_
#define RURAZA_INSPECT_PROBLEM_H_

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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
// from one table (inspect/wording.cpp).
const char* CodeName(Code code);
Scope ScopeOf(Code code);

// The finding that gives a reason of the file's verdict (d88/verdict.h):
// the code of the same name.
Code CodeOf(d88::VerdictReason reason);

// Three numbers that go together, for a finding that lists items (one per
// sector or per sector count).
struct Item {
  std::int64_t a = 0;
  std::int64_t b = 0;
  std::int64_t c = 0;
};

struct Finding {
  Code code = Code::NO_IMAGE;
  // The code's numbers, in the order inspect/wording.cpp reads them:
  //   ARCHIVE_FILE, OTHER_FILE_TYPE   d88::ForeignKind
  //   DISK_SIZE_IMPLAUSIBLE           disk size
  //   FILE_CUT_SHORT                  (image, missing bytes: also in the fields below)
  //   ONE_IMAGE                       -
  //   INDEX_STOPS_AT_2GIB             next start, image count
  //   IMAGES_OUT_OF_ORDER             (split_at below)
  //   REPORT_CUT                      bound, ReportCutKind
  //   DISK_SIZE_BELOW_HEADER          disk size
  //   IMAGE_BEYOND_FILE               end, file size
  //   MEDIA_TYPE_UNKNOWN              media type
  //   WRITE_PROTECT_UNKNOWN           write-protect byte
  //   ENTRY_TOP_BIT                   entry
  //   ENTRY_BEYOND_DISK_SIZE          disk size (as stored), entry; the disk size
  //                                   alone where its top bit is set
  //   TRACK_CUT_SHORT                 sectors listed (0: no whole header)
  //   WALK_TOO_LONG                   sectors looked at
  //   DUPLICATE_ID                    C, H, R, N, times
  //   ID_NOT_THIS_TRACK               times, C, H, track
  //   WALK_ENTERS_SECTOR_DATA         headers (and file_offset below)
  //   causes after a run piece        track, C, H, R, N of the piece; then
  //     TRACK_TABLE_ENDS                last track of the table
  //     TRACK_BEYOND_FILE               track start, file size
  //     SECTOR_SHORT                    data size
  //   IMAGE_MISSING                   image
  std::vector<std::int64_t> values;
  // Listed items:
  //   SECTOR_COUNT_DISAGREES   (count, headers), by count
  //   DATA_SIZE_NOT_128_SHL_N  (R, data size, N)
  //   DELETED_DATA, FDC_STATUS (R, the byte)
  std::vector<Item> items;
  // Names: LONE_SECOND_DISK the image's name (Shift-JIS bytes), its disk
  // marker and the first disk's; IMAGES_OUT_OF_ORDER image 0's and image 1's
  // names and markers and the swapped file's name; ONE_IMAGE the outputs
  // that need image 1.
  std::vector<std::string> names;
  // A cause that comes after a run piece: its wording says where the run
  // stops (values start with the piece's track and ID).
  bool atPiece = false;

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

// REPORT_CUT's second value: why the report stops listing tracks.
enum class ReportCutKind : std::uint8_t {
  DEFAULT_BOUND,  // 16 bytes for each byte of the file and 1 MiB
  SET_BOUND,      // a smaller bound its maker set
  WORK,           // its work budget
};

// The same code and values: the same words in any language.
bool SameFinding(const Finding& a, const Finding& b);

inline Finding MakeFinding(Code code, std::vector<std::int64_t> values = {}) {
  Finding finding;
  finding.code = code;
  finding.values = std::move(values);
  return finding;
}

}  // namespace inspect

#endif  // RURAZA_INSPECT_PROBLEM_H_
