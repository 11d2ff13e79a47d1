#include "tool/write_outputs.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/platform.h"
#include "tool/messages.h"

namespace ruraza {

namespace {

// True when `name` exists and is the disk file itself (the same file through
// a symlink or a hard link counts too).
bool IsDiskFile(const char* name, const char* diskPath) {
  std::error_code ignored;
  try {
    return std::filesystem::equivalent(name, std::filesystem::u8path(diskPath), ignored);
  } catch (const std::exception&) {
    return false;  // a name that is no UTF-8 cannot have been opened either
  }
}

// Why the file `name` stands for cannot be replaced, looked at without
// opening it; empty when it can (a regular file this process may write, or
// nothing yet). Sets `exists` when a regular file is there.
std::string Obstacle(const char* name, bool& exists) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(name, error);
  exists = false;
  switch (status.type()) {
    case std::filesystem::file_type::not_found:
    case std::filesystem::file_type::none:
      return std::string();  // nothing there, or the creation will say why
    case std::filesystem::file_type::regular: {
      exists = true;
      const int denied = WriteAccessError(name);
      return denied == 0 ? std::string() : std::strerror(denied);
    }
    case std::filesystem::file_type::directory:
      return std::strerror(EISDIR);
    default:
      return NOT_A_FILE_REASON;  // a FIFO would wait for a reader, a device is no file
  }
}

// One job: make the file's bytes (the read happens even when the file
// cannot be written, so the work buffer evolves the same for the jobs that
// follow), then put them in place of the file.
bool WriteJob(const ExtractionJob& job, ExtractionRun& run, d88::D88Reader& reader,
              const char* diskPath, std::FILE* out, std::FILE* err) {
  const OutputBytes bytes = run.RunJob(job, reader);
  bool exists = false;
  std::string failure = IsDiskFile(job.fileName, diskPath) ? WOULD_OVERWRITE_INPUT_REASON
                                                           : Obstacle(job.fileName, exists);
  if (failure.empty()) {
    ReplacementFile file;
    if (!file.Create(job.fileName) || (exists && !file.CopyPermissionsFrom(job.fileName)) ||
        !file.Write(bytes.data(), bytes.size()) || !file.Finish() || !file.Commit()) {
      failure = file.Error();
    }
  }
  if (!failure.empty()) {
    std::fprintf(err, "ruraza: %s: %s\n", job.fileName, failure.c_str());
    return false;
  }
  std::fputs(job.fileName, out);
  std::fputs(CREATED_MESSAGE_SUFFIX, out);
  return true;
}

}  // namespace

bool RunExtraction(d88::D88Reader& reader, const char* diskPath, std::FILE* out, std::FILE* err) {
  ExtractionRun run;
  bool allWritten = true;
  ForEachJob(reader, [&](const ExtractionJob& job) {
    allWritten = WriteJob(job, run, reader, diskPath, out, err) && allWritten;
  });
  return allWritten;
}

}  // namespace ruraza
