#include "tests/run_tool.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tests/d88_fixture.h"

#if !defined(RURAZA_BINARY) || !defined(RURAZA_INSPECT_BINARY)
#error "RURAZA_BINARY and RURAZA_INSPECT_BINARY must name the built programs"
#endif

namespace d88test {

namespace {

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ToolRun RunProgram(const char* binary, const std::vector<std::string>& args,
                   const std::filesystem::path& workdir) {
  // Captures live outside `workdir`, so tests can check that the tool created
  // nothing there.
  TempDir capture;
  const std::string outPath = (capture / "stdout").string();
  const std::string errPath = (capture / "stderr").string();

  std::vector<std::string> argv_storage{std::filesystem::path(binary).filename().string()};
  argv_storage.insert(argv_storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argv_storage) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid < 0) {
    throw std::runtime_error("fork failed");
  }
  if (pid == 0) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = open("/dev/null", O_RDONLY);
    if (out < 0 || err < 0 || in < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || dup2(in, 0) < 0 ||
        chdir(workdir.c_str()) != 0) {
      _exit(127);
    }
    execv(binary, argv.data());
    _exit(127);
  }

  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0) {
    if (errno != EINTR) {
      throw std::runtime_error("waitpid failed");
    }
  }
  ToolRun run;
  run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  run.out = Slurp(outPath);
  run.err = Slurp(errPath);
  return run;
}

}  // namespace

ToolRun RunTool(const std::vector<std::string>& args, const std::filesystem::path& workdir) {
  return RunProgram(RURAZA_BINARY, args, workdir);
}

ToolRun RunInspect(const std::vector<std::string>& args, const std::filesystem::path& workdir) {
  return RunProgram(RURAZA_INSPECT_BINARY, args, workdir);
}

FifoWriter::FifoWriter(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
  pid_ = fork();
  if (pid_ < 0) {
    throw std::runtime_error("fork failed");
  }
  if (pid_ == 0) {
    const int fd = open(path.c_str(), O_WRONLY);
    std::size_t written = 0;
    while (fd >= 0 && written < bytes.size()) {
      const ssize_t got = write(fd, bytes.data() + written, bytes.size() - written);
      if (got <= 0) {
        break;  // the reader went away
      }
      written += static_cast<std::size_t>(got);
    }
    _exit(0);
  }
}

FifoWriter::~FifoWriter() {
  kill(pid_, SIGKILL);  // harmless once it has exited: it is not reaped yet
  while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace d88test
