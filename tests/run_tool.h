// Runs the built ruraza program as a user would, in a folder of the test's
// choosing, and captures what it prints.

#ifndef RURAZA_TESTS_RUN_TOOL_H_
#define RURAZA_TESTS_RUN_TOOL_H_

#include <filesystem>
#include <string>
#include <vector>

namespace d88test {

struct ToolRun {
  int status = -1;  // exit status; -1 when the program did not exit normally
  std::string out;  // everything written to standard output
  std::string err;  // everything written to standard error
};

// Runs ruraza with exactly `args` (no shell in between) in `workdir`.
ToolRun RunTool(const std::vector<std::string>& args, const std::filesystem::path& workdir);

}  // namespace d88test

#endif  // RURAZA_TESTS_RUN_TOOL_H_
