// Part of d88/ (d88/d88_reader.h says what the room may depend on): decided
// from the reader alone, it depends on nothing outside d88/.
//
// The file's verdict: what the bytes of a file offered as a D88 file say it
// is, decided in one place and without words. Whether it looks like a D88
// file at all (every report opens with that, and ruraza-put writes into no
// other), and whether ruraza writes its five files from it. A program
// decides it once for the file it opens and hands it to whatever needs it;
// the reasons are words only in the reports that give them.

#ifndef RURAZA_D88_VERDICT_H_
#define RURAZA_D88_VERDICT_H_

#include <cstdint>
#include <vector>

#include "d88/d88_reader.h"
#include "d88/file_kind.h"

namespace d88 {

// Image 0's disk size above which no floppy disk's image goes: 4 MiB.
inline constexpr std::uint32_t MAX_PLAUSIBLE_DISK_SIZE = 4 * 1024 * 1024;

// Why a file does not look like a D88 file.
enum class VerdictReason {
  NO_IMAGE,                // the file holds no image
  ARCHIVE_FILE,            // it starts with an archive's signature
  OTHER_FILE_TYPE,         // it starts with another known kind's signature
  HEADER_UNREADABLE,       // image 0's header can no longer be read
  DISK_SIZE_BELOW_HEADER,  // image 0's disk size is below the header's
  MEDIA_TYPE_UNKNOWN,      // image 0's media type is none of IsKnownMediaType's
  WRITE_PROTECT_UNKNOWN,   // image 0's write-protect byte is none of IsKnownWriteProtect's
  DISK_SIZE_IMPLAUSIBLE,   // image 0's disk size is above MAX_PLAUSIBLE_DISK_SIZE
};

struct FileVerdict {
  // The file holds at least one image, starts with no known signature of
  // another kind of file, and image 0's header can be read, its media type
  // and write-protect byte are known values and its disk size is at least
  // the header's and at most MAX_PLAUSIBLE_DISK_SIZE: what any real D88
  // file has.
  bool looksLikeD88 = false;
  // ruraza writes its files from it: it holds an image, starts with no
  // archive's signature (an archive may hold a disk: to be unpacked first),
  // and image 0's header is not plainly no disk's (HeaderIsPlainlyNoDisk).
  // ruraza refuses any other file and writes nothing: its outputs would
  // only replace good files with zeros.
  bool written = false;
  ForeignKind foreign = ForeignKind::NONE;  // the signature it starts with
  // Why it does not look like a D88 file (empty when it does), in the
  // enum's order, which is the reports' order.
  std::vector<VerdictReason> reasons;
};

// Judges the file open in `reader`: reads the file's first bytes and image
// 0's header (it selects image 0; the selection is left to the caller).
FileVerdict JudgeFile(D88Reader& reader);

}  // namespace d88

#endif  // RURAZA_D88_VERDICT_H_
