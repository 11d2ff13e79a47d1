// What ruraza-put decides: from the extraction of a disk file, traced to the
// home of every byte (extract/byte_sources.h), and the output files a user
// supplies, the plan: which bytes of the disk file change and to what, which
// bytes of the files not supplied follow, and what refuses the edit. Facts
// only, no words: put/report.h words them.

#ifndef RURAZA_PUT_PLAN_H_
#define RURAZA_PUT_PLAN_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "d88/sector_address.h"
#include "extract/byte_sources.h"
#include "extract/extraction.h"

namespace put {

using ruraza::JOB_COUNT;
using ruraza::OutputBytes;

// Why an edit is refused. The names (CodeName) are published in the JSON.
enum class RefusalCode {
  SIZE_DIFFERS,    // a supplied file's size is not its fixed size
  NO_HOME,         // an edited byte has no sector behind it
  DISAGREES,       // places of one home hold different values
  FLAGGED_SECTOR,  // an edit lands in a sector with a deleted mark or an FDC status
  NOT_D88,         // the disk file does not look like a D88 image
  // Applying a sector patch (put/apply.h):
  SECTOR_DIFFERS,  // a sector holds neither the patch's old data nor its new data
  SECTOR_MISSING,  // the dump has no sector where the patch names one
  FILES_DIFFER,    // the five files after would not have the patch's SHA-1s
  PATCH_CONFLICT,  // two sectors of the patch give one byte of the disk file different values
  EMPTY_PATCH,     // the patch names no sector
  // Writing (put/write.h):
  DISK_CHANGED,    // the disk file was written, replaced or moved during the run
  DISK_READ_ONLY,  // --in-place on a disk file whose permission bits let nobody write it
  // Checks of the plan against the disk file (put/checks.h):
  EDITS_STRUCTURE,      // an edit's home is a byte of the file's structure, not sector data
  IMAGES_OUT_OF_ORDER,  // the images' names say the disks are the other way round
  IMAGE_MISSING,        // a supplied file comes from an image the disk file lacks
  FILE_CUT_SHORT,       // an edited or following byte's sector lies past the file's end
  // Reading the supplied files:
  NOTHING_SUPPLIED,  // none of the five files is in the folder
  NOT_A_FILE,        // one of the five names is no regular file
};

// "size_differs", "no_home", "disagrees", "flagged_sector", "not_d88",
// "sector_differs", "sector_missing", "files_differ", "patch_conflict",
// "empty_patch", "disk_changed", "disk_read_only", "edits_structure",
// "images_out_of_order", "image_missing", "file_cut_short",
// "nothing_supplied", "not_a_file".
const char* CodeName(RefusalCode code);

// Whether --force lifts refusals of `code`: the three that say the
// supplied files may belong to another disk.
bool ForceLifts(RefusalCode code);

// Bytes start..start+length-1 of something: an output file, a sector's data.
struct ByteRange {
  std::int32_t start = 0;
  std::int32_t length = 0;
};

// A stretch of bytes of output file `file` (its row in the table); file -1:
// none.
struct Place {
  std::int32_t file = -1;
  ByteRange bytes;
};

// A sector of the disk file as the run found it.
struct SectorFacts {
  std::int32_t image = -1;
  d88::SectorAddress address;
  std::int64_t dataOffset = -1;  // file offset of its data
  std::int32_t deleted = 0;      // deleted-data mark
  std::int32_t status = 0;       // FDC status

  bool Flagged() const { return deleted != 0 || status != 0; }
};

// A byte of the disk file's structure: what the file's verdict and the five
// runs read besides sector data.
struct StructureByte {
  enum class Kind {
    NONE,
    WRITE_PROTECT,  // an image's write-protect byte
    MEDIA_TYPE,     // an image's media-type byte
    DISK_SIZE,      // a byte of an image's disk size
    TRACK_ENTRY,    // a byte of a track-table entry
    SECTOR_HEADER,  // a byte of a sector's header
    VERDICT,        // none of those, but the new bytes change the file's verdict or runs
  };
  Kind kind = Kind::NONE;
  std::int32_t image = -1;
  std::int32_t track = -1;   // TRACK_ENTRY, SECTOR_HEADER
  d88::SectorAddress id;     // SECTOR_HEADER: the ID the header holds
  std::int32_t byte = 0;     // of the field: DISK_SIZE, TRACK_ENTRY 0..3, SECTOR_HEADER 0..15
  std::int64_t offset = -1;  // of the byte in the disk file
};

struct Refusal {
  RefusalCode code = RefusalCode::NOT_D88;
  // The offending bytes of a supplied file: for size_differs the whole file
  // as supplied; none for not_d88.
  Place place;
  // disagrees: the bytes of another supplied file that share their homes
  // with `place`'s, in the same order, and hold other values.
  Place other;
  // size_differs: the supplied file's size and the size it must have.
  std::int64_t size = 0;
  std::int32_t expectedSize = 0;
  // flagged_sector: the sector the edit lands in. sector_differs,
  // sector_missing, patch_conflict: the sector the patch names (dataOffset
  // -1 when missing), and its 1-based place in its track's walk.
  // files_differ: place.file.
  SectorFacts sector;
  std::int32_t position = 0;
  // sector_differs of a patch of changed ranges: the range of the sector's
  // data that holds neither its old bytes nor its new bytes (length 0 for a
  // patch of whole sectors). patch_conflict: the bytes of `sector`'s data
  // from the first to the last that the patch gives another value through
  // `otherSector` (at `otherPosition`), which shares them; `size` counts
  // those bytes.
  ByteRange range;
  SectorFacts otherSector;
  std::int32_t otherPosition = 0;
  // edits_structure: the structure byte the first byte of `place` is at
  // (and, with `place.file` -1, the disk file's byte the patch changes).
  StructureByte structure;
  // images_out_of_order: image 0's and image 1's names (UTF-8) and the disks
  // they name ("B", "A"), and the command that swaps them.
  // nothing_supplied: the files in the folder whose names differ from one of
  // the five only in case.
  std::vector<std::string> names;
  std::string command;
  // nothing_supplied: the folder as given; empty for the current folder.
  std::string folder;
};

// What is written all the same but should be looked at. The names
// (WarningName) are published in the JSON.
enum class WarningCode {
  MOSTLY_DIFFERENT,  // a supplied file differs in more than half of its bytes
};

// "mostly_different".
const char* WarningName(WarningCode code);

struct Warning {
  WarningCode code = WarningCode::MOSTLY_DIFFERENT;
  std::int32_t file = -1;
  std::int32_t count = 0;  // mostly_different: the bytes that differ
  std::int32_t size = 0;   // of the file
};

// One output file, as the plan sees it.
struct FileFacts {
  bool supplied = false;
  std::int32_t size = 0;             // the file's fixed size
  std::int64_t suppliedSize = -1;    // supplied: the size it has
  std::vector<ByteRange> changed;    // supplied: bytes that differ from the extraction
  std::vector<ByteRange> following;  // not supplied: bytes whose home changes
  std::int32_t changedBytes = 0;
  std::int32_t followingBytes = 0;
};

// A sector whose data changes.
struct TouchedSector {
  SectorFacts sector;
  std::vector<ByteRange> changed;  // of its data
};

// A byte of the disk file that changes.
struct Change {
  std::int64_t offset = 0;
  std::uint8_t from = 0;
  std::uint8_t to = 0;
};

enum class Outcome {
  REFUSED,            // refusals say why; nothing may be written
  NOTHING_TO_CHANGE,  // every supplied file equals the extraction
  CHANGES,            // `changes` carry the edit out
};

struct Plan {
  Outcome outcome = Outcome::NOTHING_TO_CHANGE;
  // The first of each code in the order found (sizes, then file by file,
  // then the checks), then the others in the order found.
  std::vector<Refusal> refusals;
  std::vector<Warning> warnings;
  std::array<FileFacts, JOB_COUNT> files;
  std::vector<TouchedSector> sectors;  // by file offset
  std::vector<Change> changes;         // by offset, one for each byte
  // What extracting again from the changed disk file gives: the supplied
  // files, and the others with the bytes that follow changed.
  std::array<OutputBytes, JOB_COUNT> after;
};

// The output files found in a folder: nullopt for one not supplied.
using SuppliedFiles = std::array<std::optional<OutputBytes>, JOB_COUNT>;

// Plans the edit of `extraction` (TraceFiles on the disk file) that the
// supplied files ask for. With `allowFlagged`, edits of flagged sectors are
// planned like any other. Supplied files may have any size: one whose size
// is not its fixed size is refused and not looked at further.
Plan MakePlan(const std::array<ruraza::TracedJob, JOB_COUNT>& extraction,
              const SuppliedFiles& supplied, bool allowFlagged);

// Refuses `plan` as a whole, for `code`, which concerns no byte of a file
// (disk_changed, disk_read_only): it is the plan's only refusal then.
void RefuseWhole(Plan& plan, RefusalCode code);

// Puts the first refusal of each code first (the rest keep their order)
// and sets the outcome: REFUSED when there are refusals.
void SettleRefusals(Plan& plan);

// The plan for a disk file that does not look like a D88 image: refused.
Plan NotD88Plan(const SuppliedFiles& supplied);

}  // namespace put

#endif  // RURAZA_PUT_PLAN_H_
