#include "tool/run.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "d88/d88_layout.h"
#include "d88/d88_reader.h"
#include "d88/verdict.h"
#include "platform/platform.h"
#include "tool/messages.h"
#include "tool/open_failure.h"
#include "tool/write_outputs.h"

namespace ruraza {

int RunRuraza(const std::vector<std::string>& args, std::FILE* out, std::FILE* err,
              const std::function<void()>& afterOpen) {
  // Constructed first and destroyed on every way out, so the disk file is the
  // last thing closed.
  d88::D88Reader reader;

  if (args.size() != 2) {
    std::fputs(USAGE_MESSAGE, err);
    return 1;
  }
  const char* diskPath = args[1].c_str();
  // Taken before the file opens, so that any change from then on is seen.
  const FileStamp opened = StampOf(args[1]);
  // A FIFO or a socket is refused before it is opened: opening a FIFO waits
  // for a writer, and neither can be read by offset. A file that opens but
  // holds no disk image (too short for one image header) would only give
  // five files of zeros in place of any good ones: refused too, and so is
  // a file that is plainly no disk.
  if (IsFifoOrSocket(diskPath) || !reader.Open(diskPath) || !d88::JudgeFile(reader).written) {
    ReportOpenFailure(err);
    return 1;
  }
  if (afterOpen) {
    afterOpen();
  }
  // A write past the file-size limit fails as any write does: the previous
  // file stays and the run goes on.
  ReportFileSizeLimit();
  bool ok = RunExtraction(reader, diskPath, out, err);

  // The progress lines are part of the result: losing them (a full disk, a
  // closed pipe) is a failure, reported once the five files are written.
  errno = 0;
  if (std::fflush(out) != 0 || std::ferror(out) != 0) {
    std::fprintf(err, "ruraza: standard output: %s\n", std::strerror(errno != 0 ? errno : EIO));
    ok = false;
  }
  if (Differ(opened, StampOf(args[1]))) {
    std::fprintf(err, "ruraza: %s: %s\n", diskPath, CHANGED_DURING_RUN_REASON);
    ok = false;
  }
  return ok ? 0 : 1;
}

}  // namespace ruraza
