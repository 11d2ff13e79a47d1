// ruraza-inspect's command line: shows what a D88 file holds and what each
// of ruraza's five output files would carry. It only reads.
//
//   ruraza-inspect [--sectors] [--json] DISKFILE
//
// Exit status: 0 when the file opens and all five outputs are complete, 1
// when it opens and any is not, 2 for a usage error or a file that cannot
// be opened.

#ifndef RURAZA_INSPECT_INSPECTOR_H_
#define RURAZA_INSPECT_INSPECTOR_H_

#include <ostream>
#include <string>
#include <vector>

#include "inspect/language.h"

namespace inspect {

inline constexpr int EXIT_COMPLETE = 0;
inline constexpr int EXIT_INCOMPLETE = 1;
inline constexpr int EXIT_TROUBLE = 2;

// Runs the program on `args` (without the program name): the report or the
// help text goes to `out`, diagnostics to `err`, in `language` (the JSON
// report is English). Returns the exit status.
int RunInspector(const std::vector<std::string>& args, const Language& language, std::ostream& out,
                 std::ostream& err);

}  // namespace inspect

#endif  // RURAZA_INSPECT_INSPECTOR_H_
