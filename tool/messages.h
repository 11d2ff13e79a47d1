// The texts the tool prints, byte for byte.

#ifndef RURAZA_TOOL_MESSAGES_H_
#define RURAZA_TOOL_MESSAGES_H_

namespace ruraza {

inline constexpr char USAGE_MESSAGE[] = "Usage: ruraza [d88file]\n";

// "The file cannot be opened." in Shift-JIS (code page 932). Spelled in byte
// escapes so that the source encoding cannot change it; 30 bytes.
inline constexpr char OPEN_FAILED_MESSAGE[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x49\x81\x5B\x83\x76\x83\x93"
    "\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1.\n";
static_assert(sizeof(OPEN_FAILED_MESSAGE) - 1 == 30, "the open-failure message is 30 bytes");

// The same words as characters, for a terminal that shows another encoding
// (ReportOpenFailure).
inline constexpr wchar_t OPEN_FAILED_WORDS[] =
    L"\u30D5\u30A1\u30A4\u30EB\u3092\u30AA\u30FC\u30D7\u30F3\u3067\u304D\u307E\u305B"
    L"\u3093.\n";

// Follows the name of each output file once it has been written and closed.
inline constexpr char CREATED_MESSAGE_SUFFIX[] = " was created.\n";

// Reason given when an output name refers to the disk file being read.
inline constexpr char WOULD_OVERWRITE_INPUT_REASON[] =
    "would overwrite the input file; not written";

// Reason given when an output name refers to something other than a regular
// file or a folder (a FIFO, a device, a socket).
inline constexpr char NOT_A_FILE_REASON[] = "not a regular file; not written";

// Follows the disk file's name when its size or modification time at the
// end of the run differ from those before it was opened.
inline constexpr char CHANGED_DURING_RUN_REASON[] = "changed while it was read";

}  // namespace ruraza

#endif  // RURAZA_TOOL_MESSAGES_H_
