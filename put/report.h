// The words of ruraza-put: its plan (put/plan.h) and what writing it did
// (put/write.h), as text for a person and as one JSON document for scripts
// (docs/put-report.md). Decisions are made elsewhere; this only words them.

#ifndef RURAZA_PUT_REPORT_H_
#define RURAZA_PUT_REPORT_H_

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>

#include "digest/checksum.h"
#include "put/apply.h"
#include "put/plan.h"
#include "put/share.h"
#include "put/write.h"
#include "text/language.h"

namespace put {

// Everything one run found and did.
struct PutReport {
  std::string diskPath;  // as given
  std::string fromDir;   // as given; empty for the current folder
  Plan plan;
  digest::Checksums before;  // of the disk file
  // Whether a write was asked for (-o or --in-place, without --check), where
  // to, and what it did: when written, `write.ok` holds.
  bool writeAsked = false;
  Target target;
  WriteResult write;
  // Applying a sector patch (--apply): what each of its sectors holds.
  std::optional<ApplyFacts> apply;
  // The patch files written (paths empty for those not asked for).
  ShareFiles shared;
};

// The result word of the JSON: "written", "plan", "nothing_to_change",
// "already_applied" (--apply: every sector holds the new data), "refused".
const char* ResultName(const PutReport& report);

// One refusal in words.
std::string RefusalText(const Refusal& refusal, const text::Language& language);
// One warning in words.
std::string WarningText(const Warning& warning, const text::Language& language);
// Why a file cannot be read as a sector patch, in words.
std::string PatchProblemText(const PatchParse& parse, const text::Language& language);
// Why writing failed, in words (the system's reason as it is).
std::string FailureText(const WriteFailure& failure, const text::Language& language);

// The lines of the text report: whether it lists the five files (not for a
// patch or a file that is no D88 image), a file's line, a changed sector's
// line, and the result's ("Refused: ...", "Nothing to change: ...", "2 bytes
// of the disk file change.").
bool ListsFiles(const PutReport& report);
std::string FileLine(const Plan& plan, std::size_t file, const text::Language& language);
std::string SectorLine(const TouchedSector& touched, const text::Language& language);
std::string ResultLine(const PutReport& report, const text::Language& language);

void WriteTextReport(const PutReport& report, const text::Language& language, std::ostream& out);
// Always English.
void WriteJsonReport(const PutReport& report, std::ostream& out);
// The JSON report for the page: its texts in `language`, with the text
// report's lines beside the facts they word (docs/put-report.md, "The
// page's report").
void WritePageJsonReport(const PutReport& report, const text::Language& language,
                         std::ostream& out);

}  // namespace put

#endif  // RURAZA_PUT_REPORT_H_
