// ruraza: cuts five fixed blocks of sectors out of a D88 disk-image file.
//
// Exit status: 0 after a run that wrote every output file; 1 for a usage
// error, a disk file that cannot be opened, or an output file that could not
// be written.

#include <iostream>
#include <string>
#include <vector>

#include "d88/d88_reader.h"
#include "tool/extraction.h"
#include "tool/messages.h"
#include "tool/platform.h"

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
  if (!reader.Open(diskPath)) {
    std::cerr << ruraza::OPEN_FAILED_MESSAGE;
    return 1;
  }
  return ruraza::RunExtraction(reader, diskPath, std::cout, std::cerr) ? 0 : 1;
}
