// ruraza: cuts five fixed blocks of sectors out of a D88 disk-image file.
//
// Exit status: 0 after a run that wrote every output file; 1 for a usage
// error, a disk file that cannot be opened, or an output file that could not
// be written.

#include <iostream>

#include "d88/d88_reader.h"
#include "tool/extraction.h"
#include "tool/messages.h"

int main(int argc, char** argv) {
  // Constructed first and destroyed on every way out, so the disk file is the
  // last thing closed.
  d88::D88Reader reader;

  if (argc != 2) {
    std::cerr << ruraza::USAGE_MESSAGE;
    return 1;
  }
  if (!reader.Open(argv[1])) {
    std::cerr << ruraza::OPEN_FAILED_MESSAGE;
    return 1;
  }
  return ruraza::RunExtraction(reader, argv[1], std::cout, std::cerr) ? 0 : 1;
}
