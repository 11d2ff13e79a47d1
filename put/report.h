// ruraza-put's report: what one run found and did (its plan, put/plan.h,
// and what writing it did, put/write.h), and the two forms it is written in:
// text for a person (put/text_report.cpp) and JSON for scripts and the page
// (put/json_report.cpp; docs/put-report.md). What the report says is
// decided here and in put/plan.h; put/wording.h words it.

#ifndef RURAZA_PUT_REPORT_H_
#define RURAZA_PUT_REPORT_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "digest/checksum.h"
#include "put/apply.h"
#include "put/plan.h"
#include "put/share.h"
#include "put/write.h"
#include "text/language.h"
#include "text/layout.h"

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

// Whether the new disk file was written (and proven).
bool Written(const PutReport& report);

// The number of bytes of the disk file the plan changes.
std::int64_t ChangedBytes(const PutReport& report);

// Whether the report lists the five files: not for a patch, nor for a file
// that is no D88 image.
bool ListsFiles(const PutReport& report);

// The text report, its lines of words broken at `lineColumns` columns
// (text::Wrap).
void WriteTextReport(const PutReport& report, const text::Language& language, std::ostream& out,
                     std::size_t lineColumns = text::LINE_COLUMNS);
// Always English.
void WriteJsonReport(const PutReport& report, std::ostream& out);
// The JSON report for the page: its texts in `language`, with the text
// report's lines beside the facts they word (docs/put-report.md, "The
// page's report").
void WritePageJsonReport(const PutReport& report, const text::Language& language,
                         std::ostream& out);

}  // namespace put

#endif  // RURAZA_PUT_REPORT_H_
