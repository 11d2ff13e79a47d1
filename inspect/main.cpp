// ruraza-inspect: shows what a D88 disk file holds and what each of ruraza's
// output files would carry. See inspect/inspector.h.

#include <iostream>
#include <string>
#include <vector>

#include "inspect/inspector.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  // Reports can be large; nothing else in the process writes through C stdio.
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args = ruraza::Utf8Arguments(argc, argv);
  if (!args.empty()) {
    args.erase(args.begin());  // the program's name
  }
  const ruraza::Utf8Console console;  // names, paths and words are UTF-8
  return inspect::RunInspector(args, inspect::Language::FromEnvironment(), std::cout, std::cerr);
}
