// Runs the built programs (ruraza, ruraza-inspect) as a user would, in a
// folder of the test's choosing, and captures what they print.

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

// The same for ruraza-inspect.
ToolRun RunInspect(const std::vector<std::string>& args, const std::filesystem::path& workdir);

// A child process that opens the FIFO at `path` for writing (which waits
// for a reader), writes `bytes` and exits. Destruction stops it if no reader
// came, and waits for it.
class FifoWriter {
 public:
  FifoWriter(const std::filesystem::path& path, const std::vector<unsigned char>& bytes);
  ~FifoWriter();
  FifoWriter(const FifoWriter&) = delete;
  FifoWriter& operator=(const FifoWriter&) = delete;

 private:
  int pid_;
};

}  // namespace d88test

#endif  // RURAZA_TESTS_RUN_TOOL_H_
