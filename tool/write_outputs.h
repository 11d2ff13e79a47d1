// ruraza's output files: every job of the extraction table run in order,
// each job's bytes written to its file in the current folder.

#ifndef RURAZA_TOOL_WRITE_OUTPUTS_H_
#define RURAZA_TOOL_WRITE_OUTPUTS_H_

#include <cstdio>

#include "d88/d88_reader.h"
#include "extract/extraction.h"

namespace ruraza {

// Runs every job in order on an open reader, in a run of its own, and writes
// each job's file in the current folder. Each job selects its image when it
// differs from the previous job's (ForEachJob) and makes its file's bytes as
// ExtractionRun::RunJob does.
//
// A file is replaced, never rewritten: its bytes go to a temporary file
// beside it (beside the file a symbolic link names: the link stays), which
// is flushed, closed and renamed over it; a replaced file keeps its
// permission bits. "NAME was created." goes to `out` once that is done. A
// file that cannot be written gets a line "ruraza: NAME: reason" on `err`
// instead, the file that was there stays as it was, and no temporary file is
// left; the remaining jobs still run. So does a name that refers to the disk
// file being read (`diskPath`, UTF-8), to something other than a regular
// file (a folder, a FIFO, a device: refused without being opened), or to a
// file this process may not write. Returns true when all files were written.
bool RunExtraction(d88::D88Reader& reader, const char* diskPath, std::FILE* out, std::FILE* err);

}  // namespace ruraza

#endif  // RURAZA_TOOL_WRITE_OUTPUTS_H_
