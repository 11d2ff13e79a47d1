// ruraza-inspect's command line: shows what a D88 file holds and what each
// of ruraza's five output files would carry. It only reads.
//
//   ruraza-inspect [--sectors] [--json] DISKFILE
//
// Exit status: 0 when the file opens and all five outputs are complete, 1
// when it opens and any is not, ruraza writes nothing, or the outputs come
// from the wrong disks (swapped, or the second disk alone: complete files
// that a script must not take), 2 for a usage error, a file that cannot be
// opened, a file that changed while it was read (file_changed_during_run),
// or standard output that cannot be written (the help and the version
// included).

#ifndef RURAZA_INSPECT_INSPECTOR_H_
#define RURAZA_INSPECT_INSPECTOR_H_

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "text/language.h"

namespace inspect {

inline constexpr int EXIT_COMPLETE = 0;
inline constexpr int EXIT_INCOMPLETE = 1;
inline constexpr int EXIT_TROUBLE = cli::EXIT_TROUBLE;

// What the process around RunInspector tells it, and a test's seam.
struct RunHooks {
  // The system's reason (an errno value) why `out` failed, when known; 0
  // otherwise. Without it the reason is errno as the failed flush left it.
  cli::OutputError outputError;
  // Called once the disk file is open (tests change the file there).
  std::function<void()> afterOpen;
};

// Runs the program on `args` (without the program name): the report or the
// help text goes to `out`, diagnostics to `err`, in `language` (the JSON
// report is English). Returns the exit status.
//
// The disk file is read as the size the system gives it when it is opened:
// a file of size 0 (an empty file, a character device such as /dev/urandom,
// a /proc file such as /proc/kmsg) is reported as the 0 bytes it measures,
// without reading it, so that a device that never ends or a read that waits
// cannot hold the report up. Whether ruraza writes its files from it (the
// outputs' `written`) is still told from what ruraza reads, the bytes it
// gives at once: from /dev/zero ruraza writes them, from /dev/null not.
int RunInspector(const std::vector<std::string>& args, const text::Language& language,
                 std::ostream& out, std::ostream& err, const RunHooks& hooks = {});

}  // namespace inspect

#endif  // RURAZA_INSPECT_INSPECTOR_H_
