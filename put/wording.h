// The words of ruraza-put: one place that turns its plan, its refusals,
// what writing did and the lines around them into text in a language. The
// text report, the JSON reports and the page all say what this file words;
// what is said is decided elsewhere (put/plan.h, put/report.h).

#ifndef RURAZA_PUT_WORDING_H_
#define RURAZA_PUT_WORDING_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "put/apply.h"
#include "put/plan.h"
#include "put/report.h"
#include "put/sector_patch.h"
#include "put/write.h"
#include "text/language.h"

namespace put {

// "image 1 track 7 C3 H1 R6 N2": a sector.
std::string SectorText(const SectorFacts& sector, const text::Language& language);

// One refusal in words, ending with what the user can do.
std::string RefusalText(const Refusal& refusal, const text::Language& language);
// One warning in words, and its line in the text report ("Warning: CODE:
// TEXT").
std::string WarningText(const Warning& warning, const text::Language& language);
std::string WarningLine(const Warning& warning, const text::Language& language);
// "and 245 more": the refusals of a code beyond those listed.
std::string MoreText(std::uint64_t count, const text::Language& language);
// Why a file cannot be read as a sector patch, in words.
std::string PatchProblemText(const PatchParse& parse, const text::Language& language);
// Why writing failed, in words (the system's reason as it is).
std::string FailureText(const WriteFailure& failure, const text::Language& language);

// A file's line ("KUV01.BIN: supplied, 1 byte changed: 0"), a changed
// sector's, and the result's ("Refused: ...", "Nothing to change: ...", "2
// bytes of the disk file change.").
std::string FileLine(const Plan& plan, std::size_t file, const text::Language& language);
std::string SectorLine(const TouchedSector& touched, const text::Language& language);
std::string ResultLine(const PutReport& report, const text::Language& language);

// The disk file's checksums before and after, the heading of the changed
// sectors, and a patch's sector that holds its new data already.
std::string BeforeLine(const PutReport& report, const text::Language& language);
std::string AfterLine(const PutReport& report, const text::Language& language);
std::string SectorsHeading(const text::Language& language);
std::string AppliedLine(const NamedSector& named, const text::Language& language);

// The text report's other lines: the disk file, the patch applied, the
// patch files written, why the disk file is not written (only patches
// asked for, or only a plan), where it was written and its backup.
std::string DiskLine(const PutReport& report, const text::Language& language);
std::string PatchLine(const ApplyFacts& apply, const text::Language& language);
std::string SectorPatchLine(const PutReport& report, const text::Language& language);
std::string BpsPatchLine(const PutReport& report, const text::Language& language);
std::string PatchesOnlyLine(const PutReport& report, const text::Language& language);
std::string PlanOnlyLine(const PutReport& report, const text::Language& language);
std::string WrittenLine(const PutReport& report, const text::Language& language);
std::string BackupLine(const PutReport& report, const text::Language& language);

}  // namespace put

#endif  // RURAZA_PUT_WORDING_H_
