// ruraza-inspect: shows what a D88 disk file holds and what each of ruraza's
// output files would carry. See inspect/inspector.h.

#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/standard_output.h"
#include "inspect/inspector.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args = cli::Arguments(argc, argv);
  const ruraza::Utf8Console console;  // names, paths and words are UTF-8
  static cli::StandardOutput output;
  std::ostream out(&output);
  inspect::RunHooks hooks;
  hooks.outputError = [] { return output.Error(); };
  return inspect::RunInspector(args, text::Language::FromEnvironment(), out, std::cerr, hooks);
}
