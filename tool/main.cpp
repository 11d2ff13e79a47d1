// ruraza: cuts five fixed blocks of sectors out of a D88 disk-image file.
// The run and its exit status: tool/run.h.

#include <cstdio>

#include "platform/platform.h"
#include "tool/run.h"

int main(int argc, char** argv) {
  return ruraza::RunRuraza(ruraza::Utf8Arguments(argc, argv), stdout, stderr);
}
