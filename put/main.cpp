// ruraza-put: writes edited output files back into the disk file. See
// put/putter.h.

#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/standard_output.h"
#include "platform/platform.h"
#include "put/putter.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args = cli::Arguments(argc, argv);
  const ruraza::Utf8Console console;  // names, paths and words are UTF-8
  // A killed run leaves no temporary file; a failed write (a file size
  // limit, a closed pipe) is reported, not fatal.
  ruraza::RemoveTemporariesOnSignal();
  ruraza::ReportFileSizeLimit();
  ruraza::ReportBrokenPipe();
  static cli::StandardOutput output;
  std::ostream out(&output);
  return put::RunPut(args, text::Language::FromEnvironment(), out, std::cerr,
                     [] { return output.Error(); });
}
