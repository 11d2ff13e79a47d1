// Carries a plan out: the disk file is streamed through a temporary file
// beside the target with the planned bytes patched in, flushed, read back and
// checked, extracted again and checked, and only then renamed into place.
// Memory stays flat whatever the size of the disk file.

#ifndef RURAZA_PUT_WRITE_H_
#define RURAZA_PUT_WRITE_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "d88/d88_reader.h"
#include "digest/checksum.h"
#include "platform/platform.h"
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
    STRUCTURE_DIFFERS,  // the temporary file is judged or run otherwise (put/checks.h)
    DISK_CHANGED,       // the disk file was written, replaced or moved during the run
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
  // IN_PLACE: the backup made now, or the existing one that holds the disk
  // file's bytes already.
  std::string backupPath;
  std::string writtenPath;  // the file replaced or created (symbolic links resolved)
};

// Files made beside the new disk file (the patches), finished but not
// committed: WriteDisk commits them with it, after every check and before
// the disk file, never over a file that exists, and removes them again when
// anything after fails.
using Companions = std::vector<ruraza::ReplacementFile*>;

// Where the disk file is looked at again before anything is committed.
enum class DiskCheck {
  FILE_COMPLETE,  // the new file is written, read back and extracted again
  BEFORE_COMMIT,  // just before the new file replaces the disk file (or is created)
};

// For tests: `hook` is called at each check, before it looks, so that a
// test can change the disk file there. None by default; an empty function
// removes it.
void SetDiskCheckHook(std::function<void(DiskCheck)> hook);

// Streams the disk file open in `reader` (`diskPath`, which was `disk` when
// the run began, before it was opened) into `target` with the plan's changes
// (plan.outcome CHANGES), checks it, and commits it: a new file must not
// exist (then it is refused with EEXIST); in place, the original's owner,
// group (where the system allows) and permission bits are kept, and the
// original is kept as a backup first (see below). The temporary file, read
// back, must hold the disk file's bytes with the changes (each piece
// compared byte for byte with what was written, as soon as it is written;
// pieces of zeros once the file is finished), and extracting from it must
// give plan.after, from a file judged and run as the disk file
// (KeepsStructure). The disk file must still be `disk` (the same file, size
// and modification time) once the new file is complete and again just
// before the new file is committed: else DISK_CHANGED, and nothing is
// committed. `companions` are committed before the backup and the disk
// file. `reader` is closed before anything is committed.
//
// The backup, `target.backupPath` when no file of that name exists (a
// dangling symbolic link exists), or that file itself when it is a regular
// file holding the disk file's bytes (it is kept as it is), or else the
// first of `target.backupPath` + ".1", ".2", ... that does not exist and is
// no companion's name. An existing file is never changed.
WriteResult WriteDisk(d88::D88Reader& reader, const std::string& diskPath,
                      const ruraza::FileIdentity& disk, const Plan& plan, const Target& target,
                      const Companions& companions = {});

// The checksums of the whole disk file open in `reader`, read once; `ok` is
// false when it ends before its size (it changed while read).
digest::Checksums ChecksumDisk(d88::D88Reader& reader, bool& ok);

}  // namespace put

#endif  // RURAZA_PUT_WRITE_H_
