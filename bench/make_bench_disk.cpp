// Writes the benchmark file: 64 images of about 1.2 MB each (77 tracks a
// side, eight 1024-byte sectors a track), 82 MB in all.
//
// Usage: make_bench_disk OUTPUT

#include <fstream>
#include <iostream>

#include "d88/d88_layout.h"
#include "tests/d88_fixture.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "Usage: make_bench_disk OUTPUT\n";
    return 1;
  }
  const d88test::Bytes image = d88test::BuildImage(d88test::BenchmarkImage());
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  for (int i = 0; i < d88::MAX_IMAGES; ++i) {
    out.write(reinterpret_cast<const char*>(image.data()),
              static_cast<std::streamsize>(image.size()));
  }
  out.close();
  if (!out) {
    std::cerr << "make_bench_disk: cannot write " << argv[1] << '\n';
    return 1;
  }
  return 0;
}
