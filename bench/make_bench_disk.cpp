// Writes the benchmark file: 64 images of about 1.2 MB each (77 tracks a
// side, eight 1024-byte sectors a track), 82 MB in all.
//
// Usage: make_bench_disk OUTPUT

#include <exception>
#include <filesystem>
#include <iostream>

#include "d88/testing/fixture.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "Usage: make_bench_disk OUTPUT\n";
    return 1;
  }
  try {
    d88test::WriteBenchmarkFile(std::filesystem::path(argv[1]));
  } catch (const std::exception& error) {
    std::cerr << "make_bench_disk: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
