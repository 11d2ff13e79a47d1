#include "put/write.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "platform/platform.h"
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
      return Failure(WriteFailure::Kind::SOURCE_SHORT, diskPath, "");
    }
    const auto length = static_cast<std::size_t>(got);
    old.Put(length);
    if (makeBackup && !Append(backup, read, length)) {
      return Failure(WriteFailure::Kind::SYSTEM, target.backupPath, backup.Error());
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
