// What platform_posix.cpp and platform_windows.cpp share, for them alone:
// each defines SystemMessage for its system; platform.cpp holds the rest.

#ifndef RURAZA_PLATFORM_PLATFORM_INTERNAL_H_
#define RURAZA_PLATFORM_PLATFORM_INTERNAL_H_

#include <cstdint>
#include <functional>
#include <string>

namespace ruraza::platform_internal {

// The system's words for an error code: an errno value on POSIX systems, a
// GetLastError() value on Windows.
std::string SystemMessage(int code);

// This process's id, and whether the process `id` runs (true when that
// cannot be told, so that nothing of a running process is taken for stale).
std::uint64_t ProcessId();
bool ProcessRuns(std::uint64_t id);

// Creates a new temporary file beside `target` under a name no other run
// picks: `create` is given one name after another and returns 0 once it has
// created that file, `exists` when the name is taken (the next one is
// tried), or any other code to give up. The code it ends with: 0, the code
// that stopped it, or `exists` when 100 names were all taken.
int CreateTemporary(const std::string& target, int exists,
                    const std::function<int(const std::string& name)>& create);

}  // namespace ruraza::platform_internal

#endif  // RURAZA_PLATFORM_PLATFORM_INTERNAL_H_
