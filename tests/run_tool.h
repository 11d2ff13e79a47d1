// Runs the built programs (ruraza, ruraza-inspect, ruraza-put) as a user would, in a
// folder of the test's choosing, and captures what they print.

#ifndef RURAZA_TESTS_RUN_TOOL_H_
#define RURAZA_TESTS_RUN_TOOL_H_

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace d88test {

// How the programs' text output ends its lines on this system: standard
// output and error are in text mode, which writes CRLF on Windows.
#ifdef _WIN32
inline constexpr char NEWLINE[] = "\r\n";
#else
inline constexpr char NEWLINE[] = "\n";
#endif

struct ToolRun {
  int status = -1;     // exit status; -1 when the program did not exit normally
  std::string out;     // everything written to standard output, lines ended by "\n"
  std::string err;     // everything written to standard error, lines ended by "\n"
  std::string rawOut;  // the same, byte for byte as written (NEWLINE)
  std::string rawErr;
};

// Runs ruraza with exactly `args` (UTF-8; no shell in between) in `workdir`.
// Its standard output goes to the file `out` when one is named (the run's
// `out` is then empty), else it is captured. Locale variables as for
// RunInspect.
ToolRun RunTool(const std::vector<std::string>& args, const std::filesystem::path& workdir,
                const std::filesystem::path& out = {}, const std::vector<std::string>& env = {});

// The same for ruraza-inspect. The programs run with none of the test
// process's locale variables (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) but
// LANG=C, and then the variables `env` sets ("NAME=value").
ToolRun RunInspect(const std::vector<std::string>& args, const std::filesystem::path& workdir,
                   const std::vector<std::string>& env = {}, const std::filesystem::path& out = {});

// The same for ruraza-put. On POSIX systems a `fileSizeLimit` above 0 limits
// the files it writes to that many bytes (RLIMIT_FSIZE, with SIGXFSZ's
// default action, which ruraza-put must set aside itself): a write past it
// then fails with EFBIG, as on a full file system.
ToolRun RunPut(const std::vector<std::string>& args, const std::filesystem::path& workdir,
               const std::vector<std::string>& env = {}, std::uint64_t fileSizeLimit = 0);

#ifndef _WIN32
// Runs ruraza as RunTool does, but with its standard error on a terminal: a
// pseudo-terminal's slave, whose output processing is off, so that the run's
// `err` and `rawErr` hold the bytes exactly as written. Locale variables as
// for RunInspect (LC_CTYPE removed as well), `env` added. (POSIX terminals.)
ToolRun RunToolOnTerminal(const std::vector<std::string>& args,
                          const std::filesystem::path& workdir,
                          const std::vector<std::string>& env);

// A child process that opens the FIFO at `path` for writing (which waits
// for a reader), writes `bytes` and exits. Destruction stops it if no reader
// came, and waits for it. (POSIX FIFOs.)
class FifoWriter {
 public:
  FifoWriter(const std::filesystem::path& path, const std::vector<unsigned char>& bytes);
  ~FifoWriter();
  FifoWriter(const FifoWriter&) = delete;
  FifoWriter& operator=(const FifoWriter&) = delete;

 private:
  int pid;
};
#endif

}  // namespace d88test

#endif  // RURAZA_TESTS_RUN_TOOL_H_
