#include "tests/run_tool.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#endif

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tests/test_support.h"

#if !defined(RURAZA_BINARY) || !defined(RURAZA_INSPECT_BINARY) || !defined(RURAZA_PUT_BINARY)
#error "RURAZA_BINARY, RURAZA_INSPECT_BINARY and RURAZA_PUT_BINARY must name the built programs"
#endif

namespace d88test {

namespace {

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// `text` with every NEWLINE turned into "\n".
std::string UnixLines(std::string text) {
  if (std::string(NEWLINE) == "\n") {
    return text;
  }
  std::string lines;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text.compare(at, 2, "\r\n") == 0) {
      continue;  // the "\n" follows
    }
    lines += text[at];
  }
  return lines;
}

// The variables that choose a program's language: none of the test
// process's own reaches the programs, which run with LANG=C and then
// whatever `env` sets, so that they speak English unless a test asks.
const char* const LOCALE_VARIABLES[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

std::vector<std::string> ProgramEnvironment(const std::vector<std::string>& env) {
  std::vector<std::string> settings = env;
  if (std::none_of(env.begin(), env.end(),
                   [](const std::string& setting) { return setting.rfind("LANG=", 0) == 0; })) {
    settings.insert(settings.begin(), "LANG=C");
  }
  return settings;
}

// Starts `program` with `args` in `workdir`, its standard output and error
// going to the files named, its standard input empty, and the variables
// `env` ("NAME=value") set, and on POSIX systems its files limited to
// `fileSizeLimit` bytes when that is above 0; returns the exit status.
int Run(const std::filesystem::path& program, const std::vector<std::string>& args,
        const std::filesystem::path& workdir, const std::filesystem::path& out,
        const std::filesystem::path& err, const std::vector<std::string>& env,
        std::uint64_t fileSizeLimit);

#ifdef _WIN32

std::wstring Wide(const std::string& utf8) { return std::filesystem::u8path(utf8).wstring(); }

// One argument as the C runtime's command-line parser reads it back.
std::wstring Quoted(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    return arg;
  }
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes double only before a quote, which is escaped itself.
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

// The programs lie beside the test executable.
std::filesystem::path BesideTests(const char* name) {
  wchar_t self[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  return std::filesystem::path(std::wstring(self, length)).parent_path() / name;
}

// The process's environment block without the locale variables, with
// `env` added: NAME=value strings, each ended by a zero, and a final zero.
std::wstring EnvironmentBlock(const std::vector<std::string>& env) {
  std::wstring block;
  wchar_t* strings = GetEnvironmentStringsW();
  for (const wchar_t* at = strings; *at != L'\0'; at += std::wcslen(at) + 1) {
    const std::wstring entry = at;
    bool locale = false;
    for (const char* name : LOCALE_VARIABLES) {
      const std::wstring prefix = Wide(std::string(name) + "=");
      locale = locale || entry.compare(0, prefix.size(), prefix) == 0;
    }
    if (!locale) {
      block += entry;
      block += L'\0';
    }
  }
  FreeEnvironmentStringsW(strings);
  for (const std::string& setting : env) {
    block += Wide(setting);
    block += L'\0';
  }
  block += L'\0';
  return block;
}

int Run(const std::filesystem::path& program, const std::vector<std::string>& args,
        const std::filesystem::path& workdir, const std::filesystem::path& out,
        const std::filesystem::path& err, const std::vector<std::string>& env,
        std::uint64_t /*fileSizeLimit*/) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const auto create = [&](const std::filesystem::path& path, DWORD access, DWORD disposition) {
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  const HANDLE outHandle = create(out, GENERIC_WRITE, CREATE_ALWAYS);
  const HANDLE errHandle = create(err, GENERIC_WRITE, CREATE_ALWAYS);
  const HANDLE inHandle = create(L"NUL", GENERIC_READ, OPEN_EXISTING);

  std::wstring commandLine = Quoted(program.filename().wstring());
  for (const std::string& arg : args) {
    commandLine += L" " + Quoted(Wide(arg));
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inHandle;
  startup.hStdOutput = outHandle;
  startup.hStdError = errHandle;
  PROCESS_INFORMATION process{};
  std::wstring environment = EnvironmentBlock(env);
  const BOOL started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                      CREATE_UNICODE_ENVIRONMENT, environment.data(),
                                      workdir.c_str(), &startup, &process);
  CloseHandle(outHandle);
  CloseHandle(errHandle);
  CloseHandle(inHandle);
  if (!started) {
    throw std::runtime_error("cannot start " + program.u8string());
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return static_cast<int>(status);
}

#else

std::filesystem::path BesideTests(const char* name) { return name; }

int Run(const std::filesystem::path& program, const std::vector<std::string>& args,
        const std::filesystem::path& workdir, const std::filesystem::path& out,
        const std::filesystem::path& err, const std::vector<std::string>& env,
        std::uint64_t fileSizeLimit) {
  std::vector<std::string> argvStorage{program.filename().string()};
  argvStorage.insert(argvStorage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argvStorage) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid < 0) {
    throw std::runtime_error("fork failed");
  }
  if (pid == 0) {
    const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int inFd = open("/dev/null", O_RDONLY);
    if (outFd < 0 || errFd < 0 || inFd < 0 || dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0 ||
        dup2(inFd, 0) < 0 || chdir(workdir.c_str()) != 0) {
      _exit(127);
    }
    if (fileSizeLimit > 0) {
      // Writes past the limit then fail with EFBIG, as on a full disk: the
      // program must ignore SIGXFSZ itself, which would kill it (it starts
      // with the signal's default action here).
      const struct rlimit limit = {static_cast<rlim_t>(fileSizeLimit),
                                   static_cast<rlim_t>(fileSizeLimit)};
      if (signal(SIGXFSZ, SIG_DFL) == SIG_ERR || setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        _exit(127);
      }
    }
    for (const char* name : LOCALE_VARIABLES) {
      unsetenv(name);
    }
    for (const std::string& setting : env) {
      const std::size_t equals = setting.find('=');
      setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
    }
    execv(program.c_str(), argv.data());
    _exit(127);
  }

  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0) {
    if (errno != EINTR) {
      throw std::runtime_error("waitpid failed");
    }
  }
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
}

#endif

ToolRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                   const std::filesystem::path& workdir, const std::filesystem::path& out,
                   const std::vector<std::string>& env, std::uint64_t fileSizeLimit = 0) {
  // Captures live outside `workdir`, so tests can check that the program
  // created nothing there.
  TempDir capture;
  ToolRun run;
  run.status = Run(program, args, workdir, out.empty() ? capture / "stdout" : out,
                   capture / "stderr", ProgramEnvironment(env), fileSizeLimit);
  run.rawOut = Slurp(capture / "stdout");
  run.rawErr = Slurp(capture / "stderr");
  run.out = UnixLines(run.rawOut);
  run.err = UnixLines(run.rawErr);
  return run;
}

}  // namespace

ToolRun RunTool(const std::vector<std::string>& args, const std::filesystem::path& workdir,
                const std::filesystem::path& out, const std::vector<std::string>& env) {
  return RunProgram(BesideTests(RURAZA_BINARY), args, workdir, out, env);
}

ToolRun RunInspect(const std::vector<std::string>& args, const std::filesystem::path& workdir,
                   const std::vector<std::string>& env, const std::filesystem::path& out) {
  return RunProgram(BesideTests(RURAZA_INSPECT_BINARY), args, workdir, out, env);
}

ToolRun RunPut(const std::vector<std::string>& args, const std::filesystem::path& workdir,
               const std::vector<std::string>& env, std::uint64_t fileSizeLimit) {
  return RunProgram(BesideTests(RURAZA_PUT_BINARY), args, workdir, {}, env, fileSizeLimit);
}

#ifndef _WIN32

ToolRun RunToolOnTerminal(const std::vector<std::string>& args,
                          const std::filesystem::path& workdir,
                          const std::vector<std::string>& env) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  const char* name = grantpt(master) == 0 && unlockpt(master) == 0 ? ptsname(master) : nullptr;
  const std::string slave = name != nullptr ? name : "";
  // Output processing off (no CR before each LF): the master reads the
  // bytes as the program wrote them. The setting stays with the terminal
  // once this descriptor is closed.
  const int setter = slave.empty() ? -1 : open(slave.c_str(), O_RDWR | O_NOCTTY);
  bool raw = false;
  if (setter >= 0) {
    struct termios settings {};
    if (tcgetattr(setter, &settings) == 0) {
      settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
      raw = tcsetattr(setter, TCSANOW, &settings) == 0;
    }
    close(setter);
  }
  if (!raw) {
    close(master);
    throw std::runtime_error("cannot set up a pseudo-terminal");
  }

  // LC_CTYPE chooses the encoding too: empty, it counts as unset.
  std::vector<std::string> settingsOfRun{"LC_CTYPE="};
  settingsOfRun.insert(settingsOfRun.end(), env.begin(), env.end());
  TempDir capture;
  ToolRun run;
  // The program opens the terminal by its name (it does not become its
  // controlling terminal: it leads no session). What it writes waits in the
  // terminal until it is read below; the open-failure line is far below
  // what a terminal holds.
  try {
    run.status = Run(BesideTests(RURAZA_BINARY), args, workdir, capture / "stdout", slave,
                     ProgramEnvironment(settingsOfRun), 0);
  } catch (...) {
    close(master);
    throw;
  }
  // Every writer is gone: reading gives what is left, then fails (EIO).
  char buffer[256];
  for (;;) {
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      break;
    }
    run.rawErr.append(buffer, static_cast<std::size_t>(got));
  }
  close(master);
  run.rawOut = Slurp(capture / "stdout");
  run.out = run.rawOut;
  run.err = run.rawErr;
  return run;
}

FifoWriter::FifoWriter(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
  pid = fork();
  if (pid < 0) {
    throw std::runtime_error("fork failed");
  }
  if (pid == 0) {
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
  kill(pid, SIGKILL);  // harmless once it has exited: it is not reaped yet
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

#endif

}  // namespace d88test
