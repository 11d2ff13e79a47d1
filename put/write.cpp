#include "put/write.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/platform.h"
#include "put/in_memory.h"

namespace put {

namespace {

// Read and written in pieces of this size: memory stays flat for any disk.
constexpr std::int32_t CHUNK_SIZE = 1024 * 1024;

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

bool Exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(
      std::filesystem::symlink_status(std::filesystem::u8path(path), error));
}

}  // namespace

WriteResult WriteDisk(d88::D88Reader& reader, const std::string& diskPath, const Plan& plan,
                      const Target& target) {
  ruraza::ReplacementFile replacement;
  ruraza::ReplacementFile backup;
  const bool inPlace = target.kind == Target::Kind::IN_PLACE;
  const bool makeBackup = inPlace && !Exists(target.backupPath);
  if (!replacement.Create(target.path)) {
    return Failure(WriteFailure::Kind::SYSTEM, target.path, replacement.Error());
  }
  if (inPlace && !replacement.CopyPermissionsFrom(diskPath)) {
    return Failure(WriteFailure::Kind::SYSTEM, target.path, replacement.Error());
  }
  if (makeBackup && (!backup.Create(target.backupPath) || !backup.CopyPermissionsFrom(diskPath))) {
    return Failure(WriteFailure::Kind::SYSTEM, target.backupPath, backup.Error());
  }

  // The old bytes, chunk by chunk, with the planned changes patched in.
  const std::int64_t size = reader.GetFileSize();
  if (size < 0) {
    return Failure(WriteFailure::Kind::SYSTEM, diskPath, std::strerror(EIO));
  }
  // The new bytes' digest takes a thread of its own: each chunk is hashed
  // there while this thread hashes the old bytes and writes the next.
  inspect::Checksummer old;  // the disk file's bytes, hashed in this one read of them
  inspect::ChecksumThread written(CHUNK_SIZE);
  auto change = plan.changes.begin();
  for (std::int64_t at = 0; at < size;) {
    std::uint8_t* const chunk = written.Next();
    const auto want = static_cast<std::int32_t>(std::min<std::int64_t>(CHUNK_SIZE, size - at));
    const std::int32_t got = reader.ReadFileBytes(at, chunk, want);
    if (got != want) {
      return Failure(WriteFailure::Kind::SOURCE_SHORT, diskPath, "");
    }
    if (makeBackup && !Append(backup, chunk, static_cast<std::size_t>(got))) {
      return Failure(WriteFailure::Kind::SYSTEM, target.backupPath, backup.Error());
    }
    old.Add(chunk, static_cast<std::size_t>(got));
    for (; change != plan.changes.end() && change->offset < at + got; ++change) {
      chunk[change->offset - at] = change->to;
    }
    written.Put(static_cast<std::size_t>(got));
    if (!Append(replacement, chunk, static_cast<std::size_t>(got))) {
      return Failure(WriteFailure::Kind::SYSTEM, target.path, replacement.Error());
    }
    at += got;
  }
  if (change != plan.changes.end()) {
    return Failure(WriteFailure::Kind::SOURCE_SHORT, diskPath, "");
  }
  if (!replacement.Finish()) {
    return Failure(WriteFailure::Kind::SYSTEM, target.path, replacement.Error());
  }
  if (makeBackup && !backup.Finish()) {
    return Failure(WriteFailure::Kind::SYSTEM, target.backupPath, backup.Error());
  }
  WriteResult result;
  result.before = old.Finish();
  result.after = written.Finish();

  // Read back: the temporary file holds what was written.
  {
    d88::D88Reader check;
    if (!check.Open(replacement.TemporaryPath().c_str())) {
      return Failure(WriteFailure::Kind::SYSTEM, target.path,
                     std::strerror(errno != 0 ? errno : EIO));
    }
    // Compared byte for byte with the disk file's bytes, the changes patched
    // in again: no hash of the whole file a third time.
    const std::unique_ptr<std::uint8_t[]> chunk(new std::uint8_t[CHUNK_SIZE]);
    const std::unique_ptr<std::uint8_t[]> back(new std::uint8_t[CHUNK_SIZE]);
    auto again = plan.changes.begin();
    bool same = true;
    std::int64_t at = 0;
    while (same) {
      const std::int32_t got = check.ReadFileBytes(at, back.get(), CHUNK_SIZE);
      if (got <= 0) {
        break;
      }
      same = at + got <= size && reader.ReadFileBytes(at, chunk.get(), got) == got;
      for (; same && again != plan.changes.end() && again->offset < at + got; ++again) {
        chunk[again->offset - at] = again->to;
      }
      same = same && std::memcmp(chunk.get(), back.get(), static_cast<std::size_t>(got)) == 0;
      at += got;
    }
    if (!same || at != size) {
      return Failure(WriteFailure::Kind::READ_BACK_DIFFERS, target.path, "");
    }
    // Extracting again gives what the plan says.
    const std::int32_t differing = FirstFileDiffering(check, plan);
    if (differing >= 0) {
      WriteResult failed = Failure(WriteFailure::Kind::EXTRACTED_DIFFER, target.path, "");
      failed.failure.file = differing;
      return failed;
    }
  }

  // Windows does not replace a file that is open: the disk file is closed
  // first (everything is read).
  reader.Open(nullptr);
  // The backup first: once the original is replaced, it must be there.
  if (makeBackup && !backup.Commit(false)) {
    return Failure(WriteFailure::Kind::SYSTEM, target.backupPath, backup.Error());
  }
  if (!replacement.Commit(inPlace)) {
    return Failure(WriteFailure::Kind::SYSTEM, target.path, replacement.Error());
  }
  result.ok = true;
  result.backupMade = makeBackup;
  result.writtenPath = replacement.TargetPath();
  return result;
}

inspect::Checksums ChecksumDisk(d88::D88Reader& reader, bool& ok) {
  const std::int64_t size = reader.GetFileSize();
  std::int64_t read = 0;  // ChecksumFile reads on this thread only
  const inspect::FileChecksums sums = inspect::ChecksumFile(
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
