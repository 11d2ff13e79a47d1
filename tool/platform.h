// Where Windows and POSIX systems differ for the programs: how they get their
// command line, and how a console shows their UTF-8 text. Each difference is
// hidden here, once.

#ifndef RURAZA_TOOL_PLATFORM_H_
#define RURAZA_TOOL_PLATFORM_H_

#include <string>
#include <vector>

namespace ruraza {

// The program's arguments, the program name first, as UTF-8. On Windows
// they are taken from the wide command line (main's own `argv` is in the
// system's code page, which cannot hold every name); elsewhere they are
// `argv` as it is.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// True when `path` (UTF-8) names a FIFO or a socket (after following
// symbolic links): opening a FIFO waits for a writer, and neither can be read
// by offset, so the programs refuse them before opening. False for anything
// else, including a path that does not exist.
bool IsFifoOrSocket(const char* path);

// While one lives, a Windows console that standard output writes to shows
// UTF-8 text as such (its code page is set back afterwards); elsewhere, and
// when output goes to a file or a pipe, it does nothing.
class Utf8Console {
 public:
  Utf8Console();
  ~Utf8Console();
  Utf8Console(const Utf8Console&) = delete;
  Utf8Console& operator=(const Utf8Console&) = delete;

 private:
#ifdef _WIN32
  unsigned int previousCodePage = 0;  // 0: nothing to set back
#endif
};

}  // namespace ruraza

#endif  // RURAZA_TOOL_PLATFORM_H_
