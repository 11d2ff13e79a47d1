// Carries a plan out: the disk file is streamed through a temporary file
// beside the target with the planned bytes patched in, flushed, read back and
// checked, extracted again and checked, and only then renamed into place.
// Memory stays flat whatever the size of the disk file.

#ifndef RURAZA_PUT_WRITE_H_
#define RURAZA_PUT_WRITE_H_

#include <cstdint>
#include <string>

#include "d88/d88_reader.h"
#include "digest/checksum.h"
#include "put/plan.h"

namespace put {

// Where the new disk file goes.
struct Target {
  enum class Kind { NEW_FILE, IN_PLACE };
  Kind kind = Kind::NEW_FILE;
  std::string path;        // NEW_FILE: the new file; IN_PLACE: the disk file
  std::string backupPath;  // IN_PLACE: the backup, made when it does not exist
};

// Why writing failed. Nothing has replaced anything then, and no temporary
// file is left.
struct WriteFailure {
  enum class Kind {
    SYSTEM,             // `reason` is the system's
    SOURCE_SHORT,       // the disk file ended early (it changed while read)
    READ_BACK_DIFFERS,  // the temporary file does not read back as written
    EXTRACTED_DIFFER,   // extracting from the temporary file gives other files
  };
  Kind kind = Kind::SYSTEM;
  std::string path;        // the file concerned
  std::string reason;      // SYSTEM: the system's reason
  std::int32_t file = -1;  // EXTRACTED_DIFFER: the first output file that differs
};

struct WriteResult {
  bool ok = false;
  WriteFailure failure;      // when not ok
  digest::Checksums before;  // of the disk file, from the bytes copied
  digest::Checksums after;   // of the new disk file
  bool backupMade = false;   // IN_PLACE: the backup was made now (else it was kept)
  std::string writtenPath;   // the file replaced or created (symbolic links resolved)
};

// Streams the disk file open in `reader` (`diskPath`) into `target` with the
// plan's changes (plan.outcome CHANGES), checks it, and commits it: a new
// file must not exist (then it is refused with EEXIST); in place, the
// original's permission bits are kept and, when `target.backupPath` does not
// exist, a copy of the original is committed there first. The temporary
// file, read back, must hold the disk file's bytes with the changes (each
// piece compared byte for byte with what was written, as soon as it is
// written; pieces of zeros once the file is finished), and extracting from
// it must give plan.after. The disk file is read once, for the copy and both
// checksums (`before`, `after`). `reader` is closed before anything is
// committed.
WriteResult WriteDisk(d88::D88Reader& reader, const std::string& diskPath, const Plan& plan,
                      const Target& target);

// The checksums of the whole disk file open in `reader`, read once; `ok` is
// false when it ends before its size (it changed while read).
digest::Checksums ChecksumDisk(d88::D88Reader& reader, bool& ok);

}  // namespace put

#endif  // RURAZA_PUT_WRITE_H_
