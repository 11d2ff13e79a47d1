// What applying a sector patch (put/sector_patch.h) to a dump decides: for
// each sector the patch names, whether the dump holds its old data (it will
// be rewritten), its new data (already applied) or neither, or lacks it;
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
  TO_APPLY,  // it holds the old data
  APPLIED,   // it holds the new data already
  DIFFERS,   // it holds neither (or data of another size)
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
// `extraction` (TraceFiles). A sector is the one at the patch's position in
// the walk of its track of its image, and must carry the patch's ID (else
// sector_missing); its data must be the old (it changes) or the new (it
// counts as applied), else sector_differs. With every sector applied
// already the outcome is NOTHING_TO_CHANGE. Otherwise the five files after
// (the extraction with the changed bytes followed, as a put's plan has
// them) must have the patch's SHA-1s, else files_differ, one for each file.
// No file is supplied: the bytes of the files that change "follow".
// Selects images on `reader`.
Plan PlanApply(d88::D88Reader& reader, const std::array<ruraza::TracedJob, JOB_COUNT>& extraction,
               const SectorPatch& patch, ApplyFacts& facts);

}  // namespace put

#endif  // RURAZA_PUT_APPLY_H_
