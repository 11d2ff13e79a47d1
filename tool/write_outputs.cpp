#include "tool/write_outputs.h"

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

// An output file that remembers its first failure with the system's reason.
class OutputFile {
 public:
  bool Open(const char* name) {
    errno = 0;
    stream.open(name, std::ios::out | std::ios::binary | std::ios::trunc);
    Check();
    return stream.is_open();
  }

  void Write(const OutputBytes& bytes) {
    errno = 0;
    stream.write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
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

// One job: make the file's bytes (the read happens even when the file
// cannot be written, so the work buffer evolves the same for the jobs that
// follow), then create the file, write them and close it.
bool WriteJob(const ExtractionJob& job, ExtractionRun& run, d88::D88Reader& reader,
              const char* diskPath, std::ostream& out, std::ostream& err) {
  const OutputBytes bytes = run.RunJob(job, reader);
  OutputFile file;
  std::string failure;
  if (IsDiskFile(job.fileName, diskPath)) {
    failure = WOULD_OVERWRITE_INPUT_REASON;
  } else if (file.Open(job.fileName)) {
    file.Write(bytes);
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
  ExtractionRun run;
  bool allWritten = true;
  ForEachJob(reader, [&](const ExtractionJob& job) {
    allWritten = WriteJob(job, run, reader, diskPath, out, err) && allWritten;
  });
  return allWritten;
}

}  // namespace ruraza
