// ruraza-put's command line: writes edited output files back into the disk
// file they were extracted from, verified and atomic.
//
//   ruraza-put [--check] [--json] [--from DIR] [-o NEWFILE | --in-place]
//              [--allow-flagged] [--patch OUT.rzp] [--bps OUT.bps] DISKFILE
//   ruraza-put --apply PATCH [--check] [--json] [-o NEWFILE | --in-place]
//              [--patch OUT.rzp] [--bps OUT.bps] DISKFILE
//
// --patch and --bps also write the change as a sector patch and a BPS patch
// (docs/sector-patch.md); --apply applies a sector patch instead of edited
// files, decided by put/apply.h and written as a put is.
//
// Exit status: 0 when the edit was written, can be written (a plan), or
// there is nothing to change (or the patch is applied already); 1 when it
// is refused; 2 for a usage error or a file that cannot be used, when
// writing fails (the disk file is then untouched and no temporary file is
// left), and when standard output cannot be written (the help and the
// version included).

#ifndef RURAZA_PUT_PUTTER_H_
#define RURAZA_PUT_PUTTER_H_

#include <ostream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "text/language.h"

namespace put {

inline constexpr int EXIT_DONE = 0;
inline constexpr int EXIT_REFUSED = 1;
inline constexpr int EXIT_TROUBLE = cli::EXIT_TROUBLE;

// Runs the program on `args` (without the program name): the report or the
// help text goes to `out`, diagnostics to `err`, in `language` (the JSON
// report is English). Returns the exit status. `outputError` tells why
// `out` failed, when it knows (cli::OutputError).
int RunPut(const std::vector<std::string>& args, const text::Language& language, std::ostream& out,
           std::ostream& err, const cli::OutputError& outputError = {});

}  // namespace put

#endif  // RURAZA_PUT_PUTTER_H_
