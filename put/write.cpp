#include "put/write.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "put/checks.h"
#include "put/in_memory.h"

namespace put {

namespace {

// Read and written in pieces of this size: memory stays flat for any disk,
// and a piece stays in the processor's cache between its copy, its write,
// its read back and its digests (1 MiB pieces were no quicker).
constexpr std::int32_t CHUNK_SIZE = 128 * 1024;

WriteResult Failure(WriteFailure::Kind kind, const std::string& path, const std::string& reason) {
  WriteResult result;
  result.failure.kind = kind;
  result.failure.path = path;
  result.failure.reason = reason;
  return result;
}

bool AllZero(const std::uint8_t* bytes, std::size_t size) {
  return std::all_of(bytes, bytes + size, [](std::uint8_t byte) { return byte == 0; });
}

// Appends `size` bytes to `file`, a hole where they are all zero.
bool Append(ruraza::ReplacementFile& file, const std::uint8_t* bytes, std::size_t size) {
  return AllZero(bytes, size) ? file.WriteZeros(size) : file.Write(bytes, size);
}

std::filesystem::path PathOf(const std::string& utf8) { return std::filesystem::u8path(utf8); }

// Whether a name exists, as a file, a folder or a link (a dangling one
// too); the system's reason when that cannot be told.
bool Exists(const std::string& path, std::error_code& error) {
  const std::filesystem::file_status status = std::filesystem::symlink_status(PathOf(path), error);
  if (error && status.type() == std::filesystem::file_type::not_found) {
    error.clear();
  }
  return std::filesystem::exists(status);
}

// The same place, for names that need not exist yet.
bool SameName(const std::string& a, const std::string& b) {
  std::error_code error;
  const std::filesystem::path first = std::filesystem::absolute(PathOf(a), error);
  const std::filesystem::path second = std::filesystem::absolute(PathOf(b), error);
  return !error && first.lexically_normal() == second.lexically_normal();
}

// True when `path` is a regular file (not a link) holding exactly the
// `size` bytes of the disk file open in `reader`.
bool HoldsDisk(const std::string& path, d88::D88Reader& reader, std::int64_t size) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::symlink_status(PathOf(path), error);
  if (error || status.type() != std::filesystem::file_type::regular ||
      std::filesystem::file_size(PathOf(path), error) != static_cast<std::uintmax_t>(size) ||
      error) {
    return false;
  }
  std::ifstream in(PathOf(path), std::ios::binary);
  const std::unique_ptr<std::uint8_t[]> mine(new std::uint8_t[CHUNK_SIZE]);
  const std::unique_ptr<char[]> theirs(new char[CHUNK_SIZE]);
  for (std::int64_t at = 0; at < size;) {
    const auto want = static_cast<std::int32_t>(std::min<std::int64_t>(CHUNK_SIZE, size - at));
    in.read(theirs.get(), want);
    if (in.gcount() != want || reader.ReadFileBytes(at, mine.get(), want) != want ||
        std::memcmp(mine.get(), theirs.get(), static_cast<std::size_t>(want)) != 0) {
      return false;
    }
    at += want;
  }
  return in.peek() == std::char_traits<char>::eof();
}

// The backup's name (see WriteDisk), and whether it holds the disk file's
// bytes already; false, with the system's reason, when names cannot be
// looked at.
bool ChooseBackup(const Target& target, const Companions& companions, d88::D88Reader& reader,
                  std::int64_t size, std::string& name, bool& held, std::string& reason) {
  std::error_code error;
  held = false;
  const auto taken = [&](const std::string& candidate) {
    return Exists(candidate, error) ||
           std::any_of(companions.begin(), companions.end(),
                       [&](const ruraza::ReplacementFile* companion) {
                         return SameName(companion->TargetPath(), candidate);
                       });
  };
  name = target.backupPath;
  if (!taken(name) || error) {
    reason = error.message();
    return !error;
  }
  if (HoldsDisk(name, reader, size)) {
    held = true;
    return true;
  }
  for (int number = 1; number < 100000; ++number) {
    name = target.backupPath + "." + std::to_string(number);
    if (!taken(name) || error) {
      reason = error.message();
      return !error;
    }
  }
  reason = std::strerror(EEXIST);
  return false;
}

std::function<void(DiskCheck)>& Hook() {
  static std::function<void(DiskCheck)> hook;
  return hook;
}

// Whether the disk file is still the one the run began with.
bool Unchanged(const std::string& diskPath, const ruraza::FileIdentity& disk, DiskCheck check) {
  if (Hook()) {
    Hook()(check);
  }
  return !ruraza::Changed(disk, ruraza::IdentityOf(diskPath));
}

// Removes files this run committed, when a later step fails.
void Undo(const std::vector<std::string>& committed) {
  for (const std::string& path : committed) {
    std::error_code ignored;
    std::filesystem::remove(PathOf(path), ignored);
  }
}

}  // namespace

void SetDiskCheckHook(std::function<void(DiskCheck)> hook) { Hook() = std::move(hook); }

WriteResult WriteDisk(d88::D88Reader& reader, const std::string& diskPath,
                      const ruraza::FileIdentity& disk, const Plan& plan, const Target& target,
                      const Companions& companions) {
  ruraza::ReplacementFile replacement;
  ruraza::ReplacementFile backup;
  const bool inPlace = target.kind == Target::Kind::IN_PLACE;
  const std::int64_t size = reader.GetFileSize();
  if (size < 0) {
    return Failure(WriteFailure::Kind::SYSTEM, diskPath, std::strerror(EIO));
  }
  std::string backupPath;
  bool backupHeld = false;
  if (inPlace) {
    std::string reason;
    if (!ChooseBackup(target, companions, reader, size, backupPath, backupHeld, reason)) {
      return Failure(WriteFailure::Kind::SYSTEM, target.backupPath, reason);
    }
  }
  const bool makeBackup = inPlace && !backupHeld;
  // Temporary files killed runs left where this one writes.
  ruraza::RemoveStaleTemporaries(target.path);
  if (makeBackup) {
    ruraza::RemoveStaleTemporaries(backupPath);
  }
  if (!replacement.Create(target.path)) {
    return Failure(WriteFailure::Kind::SYSTEM, target.path, replacement.Error());
  }
  if (inPlace &&
      (!replacement.CopyOwnerFrom(diskPath) || !replacement.CopyPermissionsFrom(diskPath))) {
    return Failure(WriteFailure::Kind::SYSTEM, target.path, replacement.Error());
  }
  if (makeBackup && (!backup.Create(backupPath) || !backup.CopyOwnerFrom(diskPath) ||
                     !backup.CopyPermissionsFrom(diskPath))) {
    return Failure(WriteFailure::Kind::SYSTEM, backupPath, backup.Error());
  }

  // The old bytes, chunk by chunk, with the planned changes patched in.
  // Each digest takes a thread of its own, so that this one only reads,
  // copies, writes and reads back: a chunk is read into the old digest's
  // piece, copied into the new digest's piece, the changes patched in there,
  // written, and read back at once and compared byte for byte with what was
  // written. Chunks of zeros may be holes, which are part of the file only
  // once it is finished: they are read back then.
  digest::ChecksumThread old(CHUNK_SIZE);  // the disk file's bytes, hashed in this one read
  digest::ChecksumThread written(CHUNK_SIZE);
  const std::unique_ptr<std::uint8_t[]> back(new std::uint8_t[CHUNK_SIZE]);
  std::vector<digest::ByteSpan> zeros;
  auto change = plan.changes.begin();
  for (std::int64_t at = 0; at < size;) {
    std::uint8_t* const read = old.Next();
    const auto want = static_cast<std::int32_t>(std::min<std::int64_t>(CHUNK_SIZE, size - at));
    const std::int32_t got = reader.ReadFileBytes(at, read, want);
    if (got != want) {
      return Failure(Unchanged(diskPath, disk, DiskCheck::FILE_COMPLETE)
                         ? WriteFailure::Kind::SOURCE_SHORT
                         : WriteFailure::Kind::DISK_CHANGED,
                     diskPath, "");
    }
    const auto length = static_cast<std::size_t>(got);
    old.Put(length);
    if (makeBackup && !Append(backup, read, length)) {
      return Failure(WriteFailure::Kind::SYSTEM, backupPath, backup.Error());
    }
    std::uint8_t* const chunk = written.Next();
    std::memcpy(chunk, read, length);
    for (; change != plan.changes.end() && change->offset < at + got; ++change) {
      chunk[change->offset - at] = change->to;
    }
    written.Put(length);
    if (AllZero(chunk, length)) {
      if (!replacement.WriteZeros(length)) {
        return Failure(WriteFailure::Kind::SYSTEM, target.path, replacement.Error());
      }
      if (!zeros.empty() && zeros.back().end == at) {
        zeros.back().end = at + got;
      } else {
        zeros.push_back(digest::ByteSpan{at, at + got});
      }
    } else {
      if (!replacement.Write(chunk, length)) {
        return Failure(WriteFailure::Kind::SYSTEM, target.path, replacement.Error());
      }
      const std::int64_t again = replacement.ReadBack(at, back.get(), length);
      if (again < 0) {
        return Failure(WriteFailure::Kind::SYSTEM, target.path, replacement.Error());
      }
      if (again != got || std::memcmp(back.get(), chunk, length) != 0) {
        return Failure(WriteFailure::Kind::READ_BACK_DIFFERS, target.path, "");
      }
    }
    at += got;
  }
  if (change != plan.changes.end()) {
    return Failure(Unchanged(diskPath, disk, DiskCheck::FILE_COMPLETE)
                       ? WriteFailure::Kind::SOURCE_SHORT
                       : WriteFailure::Kind::DISK_CHANGED,
                   diskPath, "");
  }
  if (!replacement.Finish()) {
    return Failure(WriteFailure::Kind::SYSTEM, target.path, replacement.Error());
  }
  if (makeBackup && !backup.Finish()) {
    return Failure(WriteFailure::Kind::SYSTEM, backupPath, backup.Error());
  }
  WriteResult result;
  result.before = old.Finish();
  result.after = written.Finish();

  // The finished file: as long as the disk file, its zeros read back as
  // zeros, and extracting from it gives what the plan says.
  {
    d88::D88Reader check;
    if (!check.Open(replacement.TemporaryPath().c_str())) {
      return Failure(WriteFailure::Kind::SYSTEM, target.path,
                     std::strerror(errno != 0 ? errno : EIO));
    }
    bool same = check.GetFileSize() == size;
    for (const digest::ByteSpan& span : zeros) {
      for (std::int64_t at = span.offset; same && at < span.end; at += CHUNK_SIZE) {
        const auto want =
            static_cast<std::int32_t>(std::min<std::int64_t>(CHUNK_SIZE, span.end - at));
        same = check.ReadFileBytes(at, back.get(), want) == want &&
               AllZero(back.get(), static_cast<std::size_t>(want));
      }
    }
    if (!same) {
      return Failure(WriteFailure::Kind::READ_BACK_DIFFERS, target.path, "");
    }
    const std::int32_t differing = FirstFileDiffering(check, plan);
    if (differing >= 0) {
      WriteResult failed = Failure(WriteFailure::Kind::EXTRACTED_DIFFER, target.path, "");
      failed.failure.file = differing;
      return failed;
    }
    if (!KeepsStructure(reader, check, plan)) {
      return Failure(WriteFailure::Kind::STRUCTURE_DIFFERS, target.path, "");
    }
  }

  // The disk file as it was when the run began, or nothing is committed:
  // another program's change would be in neither the new file nor the
  // backup.
  if (!Unchanged(diskPath, disk, DiskCheck::FILE_COMPLETE)) {
    return Failure(WriteFailure::Kind::DISK_CHANGED, diskPath, "");
  }

  // Windows does not replace a file that is open: the disk file is closed
  // first (everything is read).
  reader.Open(nullptr);
  // The companions, then the backup: once the original is replaced, both
  // must be there. What is committed is removed again when a later step
  // fails.
  // (A commit that fails once its rename is done, in flushing the folder,
  // has committed its file.)
  std::vector<std::string> committed;
  const auto commit = [&committed](ruraza::ReplacementFile& file, bool overwrite) {
    const bool done = file.Commit(overwrite);
    if (done || file.TemporaryPath().empty()) {
      committed.push_back(file.TargetPath());
    }
    return done;
  };
  for (ruraza::ReplacementFile* companion : companions) {
    if (!commit(*companion, false)) {
      Undo(committed);
      return Failure(WriteFailure::Kind::SYSTEM, companion->TargetPath(), companion->Error());
    }
  }
  if (makeBackup && !commit(backup, false)) {
    Undo(committed);
    return Failure(WriteFailure::Kind::SYSTEM, backupPath, backup.Error());
  }
  if (!Unchanged(diskPath, disk, DiskCheck::BEFORE_COMMIT)) {
    Undo(committed);
    return Failure(WriteFailure::Kind::DISK_CHANGED, diskPath, "");
  }
  if (!replacement.Commit(inPlace)) {
    // Once renamed, the new disk file is in place: nothing is undone then.
    if (!replacement.TemporaryPath().empty()) {
      Undo(committed);
    }
    return Failure(WriteFailure::Kind::SYSTEM, target.path, replacement.Error());
  }
  result.ok = true;
  result.backupMade = makeBackup;
  result.backupPath = backupPath;
  result.writtenPath = replacement.TargetPath();
  return result;
}

digest::Checksums ChecksumDisk(d88::D88Reader& reader, bool& ok) {
  const std::int64_t size = reader.GetFileSize();
  std::int64_t read = 0;  // ChecksumFile reads on this thread only
  const digest::FileChecksums sums = digest::ChecksumFile(
      [&](std::int64_t offset, std::uint8_t* buffer, std::int32_t length) {
        const std::int32_t got = reader.ReadFileBytes(offset, buffer, length);
        read += got > 0 ? got : 0;
        return got;
      },
      size < 0 ? 0 : size, {});
  ok = size >= 0 && read == size;
  return sums.file;
}

}  // namespace put
