// Sharing a change: the sector patch (put/sector_patch.h) and the BPS patch
// (put/bps.h) of a plan written to their files, and a sector patch read
// from its file.

#ifndef RURAZA_PUT_SHARE_H_
#define RURAZA_PUT_SHARE_H_

#include <string>

#include "d88/d88_reader.h"
#include "digest/checksum.h"
#include "put/plan.h"
#include "put/sector_patch.h"
#include "put/write.h"

namespace put {

// The patch files a run writes; an empty path: not asked for.
struct ShareFiles {
  std::string sectorPatch;
  std::string bps;
};

// Reads the file at `path` and parses it as a sector patch. False, with
// the system's reason in `reason`, when it cannot be read.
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

// Writes them: each built whole in a temporary file beside its target, and
// renamed into place once all are, never over a file that exists. False,
// with the failure in `failure`, when a file cannot be written; no patch
// file is left then, unless a rename failed after an earlier one succeeded.
bool WriteSharePatches(const ShareFiles& files, const SharePatches& patches, WriteFailure& failure);

}  // namespace put

#endif  // RURAZA_PUT_SHARE_H_
