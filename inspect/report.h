// The two forms of ruraza-inspect's report on an open disk file: text for a
// person at a terminal, JSON for scripts and the page. Both are written as
// they are found, one image at a time, so memory does not grow with the
// file, and both stay within a size bound: a crafted file cannot make them
// larger than 16 bytes for each byte it holds and 1 MiB.

#ifndef RURAZA_INSPECT_REPORT_H_
#define RURAZA_INSPECT_REPORT_H_

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "d88/d88_reader.h"
#include "d88/verdict.h"
#include "inspect/file_report.h"
#include "text/language.h"
#include "text/layout.h"

namespace inspect {

struct ReportOptions {
  bool sectors = false;  // list every track's sectors
  // The words of the report. The programs write JSON in English.
  text::Language language;
  JoinAdvice advice = NativeJoinAdvice();
  // The report's size bound in bytes; 0 for the default, ReportSizeBound.
  std::uint64_t maxBytes = 0;
  // The text report's lines of words break at this many columns.
  std::size_t lineColumns = text::LINE_COLUMNS;
  // Problems of the run itself (file_changed_during_run), asked once the
  // report has read all it reads and reported last, beside the file's.
  std::function<std::vector<Finding>()> lateProblems;
};

// 16 bytes for each byte of a file of `fileSize` bytes, and 1 MiB.
std::uint64_t ReportSizeBound(std::int64_t fileSize);

// Each writes the whole report on `reader` (open, any selection; it is left
// selecting some image) for the disk file called `fileName`, judged
// `verdict` (d88::JudgeFile, once for the run), and returns true when a
// script may take ruraza's five output files (OutputsTakeable: all written
// and complete, and from the right disks). Where the tracks of a
// crafted file would take the report past its bound, it lists no more of
// them and says so (the problem report_cut).
bool WriteTextReport(d88::D88Reader& reader, const d88::FileVerdict& verdict,
                     const std::string& fileName, const ReportOptions& options, std::ostream& out);
bool WriteJsonReport(d88::D88Reader& reader, const d88::FileVerdict& verdict,
                     const std::string& fileName, const ReportOptions& options, std::ostream& out);

}  // namespace inspect

#endif  // RURAZA_INSPECT_REPORT_H_
