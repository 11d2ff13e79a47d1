// The command line as UTF-8 on every system, so that a disk file named in
// any script reaches the reader intact.

#ifndef RURAZA_TOOL_ARGUMENTS_H_
#define RURAZA_TOOL_ARGUMENTS_H_

#include <string>
#include <vector>

namespace ruraza {

// The program's arguments, the program name first, as UTF-8. On Windows
// they are taken from the wide command line (main's own `argv` is in the
// system's code page, which cannot hold every name); elsewhere they are
// `argv` as it is.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

}  // namespace ruraza

#endif  // RURAZA_TOOL_ARGUMENTS_H_
