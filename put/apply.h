// What applying a sector patch (put/sector_patch.h) to a dump decides: for
// each sector the patch names, whether the dump holds its old bytes (they
// will be rewritten), its new bytes (already applied) or neither, or lacks it;
// and, when every sector can be applied, the plan that writes it, as a put's
// plan (put/plan.h), so the same writer carries it out and the same
// extraction proves it. Facts only, no words.

#ifndef RURAZA_PUT_APPLY_H_
#define RURAZA_PUT_APPLY_H_

#include <array>
#include <string>
#include <vector>

#include "d88/d88_reader.h"
#include "extract/byte_sources.h"
#include "put/plan.h"
#include "put/sector_patch.h"

namespace put {

// How a sector of the dump stands to the patch. The names (StateName) are
// published in the JSON.
enum class SectorState {
  TO_APPLY,  // it holds the old bytes (version 2: some ranges may hold the new)
  APPLIED,   // it holds the new bytes already
  DIFFERS,   // it holds neither (or data of another size, or too short)
  MISSING,   // the dump has no sector with the ID at that place
};

// "to_apply", "already_applied", "differs", "missing".
const char* StateName(SectorState state);

// A sector the patch names, as the dump has it.
struct NamedSector {
  SectorState state = SectorState::MISSING;
  SectorFacts found;          // the patch's address; dataOffset -1 when missing
  std::int32_t position = 0;  // the patch's place in the track's walk
};

struct ApplyFacts {
  std::string patchPath;             // as given
  std::vector<NamedSector> sectors;  // one for each sector of the patch, in its order
};

// Plans applying `patch` to the dump open in `reader`, whose extraction is
// `extraction` (TraceFiles). A patch that names no sector is refused
// (empty_patch). A sector is the one at the patch's position in the walk of
// its track of its image, and must carry the patch's ID (else
// sector_missing). A version 1 sector's data must be the old, of the
// patch's size (it changes), or the new (it counts as applied). A version 2
// sector's ranges must lie within its data and each hold its old bytes (it
// changes) or its new bytes; it counts as applied when every range holds
// its new bytes; whatever the rest of its data holds. Else sector_differs
// (for version 2 naming the first range that holds neither). Two sectors
// that give a byte of the disk file different values (their data share
// it) are refused, patch_conflict, one refusal for each pair. With every
// sector applied already the outcome is NOTHING_TO_CHANGE. Otherwise the
// five files after (the extraction with the changed bytes followed, as a
// put's plan has them) must have the patch's SHA-1s, else files_differ, one
// for each file. `changes` name each byte of the disk file once. No file is
// supplied: the bytes of the files that change "follow". Selects images on
// `reader`.
Plan PlanApply(d88::D88Reader& reader, const std::array<ruraza::TracedJob, JOB_COUNT>& extraction,
               const SectorPatch& patch, ApplyFacts& facts);

}  // namespace put

#endif  // RURAZA_PUT_APPLY_H_
