// ruraza-put: writes edited output files back into the disk file. See
// put/putter.h.

#include <iostream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "put/putter.h"

int main(int argc, char** argv) {
  std::vector<std::string> args = ruraza::Utf8Arguments(argc, argv);
  if (!args.empty()) {
    args.erase(args.begin());  // the program's name
  }
  const ruraza::Utf8Console console;  // names, paths and words are UTF-8
  // A killed run leaves no temporary file; a failed write (a file size
  // limit, a closed pipe) is reported, not fatal.
  ruraza::RemoveTemporariesOnSignal();
  ruraza::ReportFileSizeLimit();
  ruraza::ReportBrokenPipe();
  return put::RunPut(args, text::Language::FromEnvironment(), std::cout, std::cerr);
}
