// ruraza's output files: every job of the extraction table run in order,
// each job's bytes written to its file in the current folder.

#ifndef RURAZA_TOOL_WRITE_OUTPUTS_H_
#define RURAZA_TOOL_WRITE_OUTPUTS_H_

#include <ostream>

#include "d88/d88_reader.h"
#include "extract/extraction.h"

namespace ruraza {

// Runs every job in order on an open reader, in a run of its own, and writes
// each job's file in the current folder. Each job selects its image when it
// differs from the previous job's (ForEachJob) and makes its file's bytes as
// ExtractionRun::RunJob does.
//
// "NAME was created." goes to `out` once a file is written and closed. A
// file that cannot be created, written or closed, or whose name refers to the
// disk file being read (`diskPath`, UTF-8), gets a line "ruraza: NAME:
// reason" on `err` instead, and nothing written of it is left behind; the
// remaining jobs still run. Returns true when all files were written.
bool RunExtraction(d88::D88Reader& reader, const char* diskPath, std::ostream& out,
                   std::ostream& err);

}  // namespace ruraza

#endif  // RURAZA_TOOL_WRITE_OUTPUTS_H_
