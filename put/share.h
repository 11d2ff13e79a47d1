// Sharing a change: the sector patch (put/sector_patch.h) and the BPS patch
// (put/bps.h) of a plan written to their files, and a sector patch read
// from its file.

#ifndef RURAZA_PUT_SHARE_H_
#define RURAZA_PUT_SHARE_H_

#include <string>

#include "d88/d88_reader.h"
#include "inspect/checksum.h"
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

// Writes the patches `files` asks for of `plan` (outcome CHANGES) made on
// the disk file open in `reader` (`diskPath`, whose checksums are
// `before`): each built whole in a temporary file beside its target, and
// renamed into place once all are, never over a file that exists. False,
// with the failure in `failure`, when a file cannot be written or the disk
// file read; no patch file is left then, unless a rename failed after an
// earlier one succeeded.
bool WriteShareFiles(d88::D88Reader& reader, const std::string& diskPath, const Plan& plan,
                     const inspect::Checksums& before, const ShareFiles& files,
                     WriteFailure& failure);

}  // namespace put

#endif  // RURAZA_PUT_SHARE_H_
