// ruraza's whole run, apart from main() so that tests can run it in-process.

#ifndef RURAZA_TOOL_RUN_H_
#define RURAZA_TOOL_RUN_H_

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace ruraza {

// Runs ruraza on `args` (UTF-8, the program name first): progress lines to
// `out`, messages to `err`; the output files go to the current folder.
// Returns the exit status:
// - 0 after a run that wrote every output file;
// - 1 for a usage error; a disk file that cannot be opened, holds no disk
//   image or is plainly no disk (an archive, or an image 0 whose
//   write-protect byte and media type are both unknown): nothing is written;
//   an output file that could not be written; `out` that could not be
//   written; or a disk file whose size or modification time at the end of the
//   run differ from those before it was opened ("ruraza: FILE: changed while
//   it was read", after everything else).
// `afterOpen`, when given, is called once the disk file is open (tests
// change the file there).
int RunRuraza(const std::vector<std::string>& args, std::FILE* out, std::FILE* err,
              const std::function<void()>& afterOpen = {});

}  // namespace ruraza

#endif  // RURAZA_TOOL_RUN_H_
