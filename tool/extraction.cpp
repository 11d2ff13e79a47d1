#include "tool/extraction.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "tool/messages.h"

namespace ruraza {

namespace {

// Shared by all jobs and never cleared: a run that stops early leaves the
// bytes of earlier runs in place, and the files carry them.
std::uint8_t workBuffer[WORK_BUFFER_SIZE];

// An output file that remembers its first failure with the system's reason.
class OutputFile {
 public:
  bool Open(const char* name) {
    errno = 0;
    stream.open(name, std::ios::out | std::ios::binary | std::ios::trunc);
    Check();
    return stream.is_open();
  }

  void Write(const std::uint8_t* bytes, std::int32_t length) {
    errno = 0;
    stream.write(reinterpret_cast<const char*>(bytes), length);
    Check();
  }

  // Flushes and closes; true when every byte reached the file.
  bool Close() {
    errno = 0;
    stream.close();
    Check();
    return failure.empty();
  }

  const std::string& Failure() const { return failure; }

 private:
  void Check() {
    if (failure.empty() && stream.fail()) {
      failure = errno != 0 ? std::strerror(errno) : "write error";
    }
  }

  std::ofstream stream;
  std::string failure;
};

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

// One job: create the file, write the zero prefix, read the run, write the
// slice, close. The read happens even when the file cannot be written, so
// the work buffer evolves the same for the jobs that follow.
bool RunJob(const ExtractionJob& job, d88::D88Reader& reader, const char* diskPath,
            std::ostream& out, std::ostream& err) {
  OutputFile file;
  std::string failure;
  bool opened = false;
  if (IsDiskFile(job.fileName, diskPath)) {
    failure = WOULD_OVERWRITE_INPUT_REASON;
  } else {
    opened = file.Open(job.fileName);
  }

  if (job.zeroBytes > 0) {
    workBuffer[0] = 0;  // the prefix is written from the buffer's first byte
    for (std::int32_t i = 0; opened && i < job.zeroBytes; ++i) {
      file.Write(workBuffer, 1);
    }
  }
  reader.ReadSectors(job.first, workBuffer, job.runLength);
  if (opened) {
    file.Write(workBuffer + job.sliceOffset, job.sliceLength);
    if (!file.Close()) {
      std::remove(job.fileName);  // no truncated file left behind
    }
  }

  if (failure.empty()) {
    failure = file.Failure();
  }
  if (!failure.empty()) {
    err << "ruraza: " << job.fileName << ": " << failure << '\n';
    return false;
  }
  out << job.fileName << CREATED_MESSAGE_SUFFIX;
  return true;
}

}  // namespace

bool RunExtraction(d88::D88Reader& reader, const char* diskPath, std::ostream& out,
                   std::ostream& err) {
  bool allWritten = true;
  ForEachJob(reader, [&](const ExtractionJob& job) {
    allWritten = RunJob(job, reader, diskPath, out, err) && allWritten;
  });
  return allWritten;
}

}  // namespace ruraza
