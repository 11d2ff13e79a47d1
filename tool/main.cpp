// ruraza: cuts five fixed blocks of sectors out of a D88 disk-image file.
//
// Exit status: 0 after a run that wrote every output file; 1 for a usage
// error, a disk file that cannot be opened or holds no disk image, an output
// file that could not be written, or standard output that could not be
// written.

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "d88/d88_reader.h"
#include "platform/platform.h"
#include "tool/messages.h"
#include "tool/write_outputs.h"

int main(int argc, char** argv) {
  // Constructed first and destroyed on every way out, so the disk file is the
  // last thing closed.
  d88::D88Reader reader;

  const std::vector<std::string> args = ruraza::Utf8Arguments(argc, argv);
  if (args.size() != 2) {
    std::cerr << ruraza::USAGE_MESSAGE;
    return 1;
  }
  const char* diskPath = args[1].c_str();
  // A FIFO or a socket is refused before it is opened: opening a FIFO waits
  // for a writer, and neither can be read by offset. A file that opens but
  // holds no disk image (too short for one image header) would only give
  // five files of zeros in place of any good ones: refused too.
  if (ruraza::IsFifoOrSocket(diskPath) || !reader.Open(diskPath) || reader.GetImageCount() == 0) {
    std::cerr << ruraza::OPEN_FAILED_MESSAGE;
    return 1;
  }
  const bool allWritten = ruraza::RunExtraction(reader, diskPath, std::cout, std::cerr);

  // The progress lines are part of the result: losing them (a full disk, a
  // closed pipe) is a failure, reported once the five files are written.
  errno = 0;
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "ruraza: standard output: " << std::strerror(errno != 0 ? errno : EIO) << '\n';
    return 1;
  }
  return allWritten ? 0 : 1;
}
