// ruraza's one message when the disk file cannot be opened.

#ifndef RURAZA_TOOL_OPEN_FAILURE_H_
#define RURAZA_TOOL_OPEN_FAILURE_H_

#include <cstdio>

namespace ruraza {

// Writes the open-failure message to `err`, one line. Wherever a program or
// a file may read it (`err` is no terminal) it is OPEN_FAILED_MESSAGE, its
// 30 Shift-JIS bytes. A terminal gets the same words in its own encoding: a
// Windows console through its wide-character interface; another terminal in
// the multibyte encoding of the user's locale (LC_CTYPE as the environment
// sets it), which under a Shift-JIS locale gives those 30 bytes again. Where
// that encoding cannot hold the words (the C locale), the 30 bytes. The
// process's own locale is as it was afterwards.
void ReportOpenFailure(std::FILE* err);

}  // namespace ruraza

#endif  // RURAZA_TOOL_OPEN_FAILURE_H_
