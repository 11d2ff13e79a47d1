// ruraza-inspect run in the test's own process, for the cases where what
// the process adds (its exit through the system, its locale, its standard
// streams) is not the point: quicker than a process, and what it prints is
// the same words.

#ifndef RURAZA_TESTS_INSPECT_IN_PROCESS_H_
#define RURAZA_TESTS_INSPECT_IN_PROCESS_H_

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "inspect/inspector.h"
#include "tests/run_tool.h"
#include "text/language.h"

namespace d88test {

// Runs the inspector on `args` in English with `workdir` as the current
// folder while it runs (paths in `args` are relative to it, as a user's
// are): its exit status and what it writes. `rawOut` and `rawErr` hold the
// same as `out` and `err`: no system's line ends come in between.
inline ToolRun InspectInProcess(const std::vector<std::string>& args,
                                const std::filesystem::path& workdir) {
  // Each test runs in a process of its own (ctest), so the current folder
  // is this test's while it runs.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(workdir);
  std::ostringstream out;
  std::ostringstream err;
  ToolRun run;
  run.status = inspect::RunInspector(args, text::Language(), out, err);
  std::filesystem::current_path(before);
  run.out = run.rawOut = out.str();
  run.err = run.rawErr = err.str();
  return run;
}

}  // namespace d88test

#endif  // RURAZA_TESTS_INSPECT_IN_PROCESS_H_
