// The two forms of ruraza-inspect's report on an open disk file: text for a
// person at a terminal, JSON for scripts. Both are written as they are
// found, one image at a time, so memory does not grow with the file.

#ifndef RURAZA_INSPECT_REPORT_H_
#define RURAZA_INSPECT_REPORT_H_

#include <ostream>
#include <string>

#include "d88/d88_reader.h"

namespace inspect {

struct ReportOptions {
  bool sectors = false;  // list every track's sectors
};

// Each writes the whole report on `reader` (open, any selection; it is left
// selecting some image) for the disk file called `fileName`, and returns
// true when all five of ruraza's output files would be complete.
bool WriteTextReport(d88::D88Reader& reader, const std::string& fileName,
                     const ReportOptions& options, std::ostream& out);
bool WriteJsonReport(d88::D88Reader& reader, const std::string& fileName,
                     const ReportOptions& options, std::ostream& out);

}  // namespace inspect

#endif  // RURAZA_INSPECT_REPORT_H_
