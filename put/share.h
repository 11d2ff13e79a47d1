// Sharing a change: the sector patch (put/sector_patch.h) and the BPS patch
// (put/bps.h) of a plan written to their files, and a sector patch read
// from its file.

#ifndef RURAZA_PUT_SHARE_H_
#define RURAZA_PUT_SHARE_H_

#include <cstdint>
#include <string>

#include "d88/d88_reader.h"
#include "digest/checksum.h"
#include "platform/platform.h"
#include "put/plan.h"
#include "put/sector_patch.h"
#include "put/write.h"

namespace put {

// The patch files a run writes; an empty path: not asked for.
struct ShareFiles {
  std::string sectorPatch;
  std::string bps;
};

// The largest sector patch read: a patch of every sector of a 64-image file
// is smaller.
inline constexpr std::int64_t PATCH_SIZE_LIMIT = std::int64_t{16} << 20;

// Reads the file at `path` and parses it as a sector patch. False, with
// the reason in `reason`, when it cannot be read or is larger than
// PATCH_SIZE_LIMIT (refused unread, as EFBIG).
bool ReadPatchFile(const std::string& path, PatchParse& parse, std::string& reason);

// The bytes of the patch files `files` asks for (empty for those not asked).
struct SharePatches {
  std::string sectorPatch;
  std::string bps;
};

// Makes the patches `files` asks for of `plan` (outcome CHANGES) on the disk
// file open in `reader` (`diskPath`, whose checksums are `before`), before
// anything replaces it. False, with the failure in `failure`, when the disk
// file cannot be read.
bool MakeSharePatches(d88::D88Reader& reader, const std::string& diskPath, const Plan& plan,
                      const digest::Checksums& before, const ShareFiles& files,
                      SharePatches& patches, WriteFailure& failure);

// The patch files, each built whole in a temporary file beside its target
// and not yet committed (an empty path: not asked for).
struct PreparedPatches {
  ruraza::ReplacementFile sectorPatch;
  ruraza::ReplacementFile bps;

  // Those asked for, to commit with a new disk file (put/write.h).
  Companions Files();
};

// Builds the patch files `files` asks for. False, with the failure in
// `failure`, when one cannot be written (its folder is missing, the disk is
// full); no file is left then.
bool PrepareSharePatches(const ShareFiles& files, const SharePatches& patches,
                         PreparedPatches& prepared, WriteFailure& failure);

// Writes them: prepared, and renamed into place once all are, never over a
// file that exists. False, with the failure in `failure`, when a file
// cannot be written; no patch file is left then.
bool WriteSharePatches(const ShareFiles& files, const SharePatches& patches, WriteFailure& failure);

}  // namespace put

#endif  // RURAZA_PUT_SHARE_H_
