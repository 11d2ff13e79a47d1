// d88-list: lists the disk images of a D88 file, and the first line of the
// first sector of each image's track 0, through the installed D88 library.
//
// Usage: d88-list D88FILE

#include <cstdint>
#include <cstdio>
#include <string>

#include "d88/d88_reader.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: d88-list D88FILE\n");
    return 2;
  }
  d88::D88Reader reader;
  if (!reader.Open(argv[1])) {
    std::fprintf(stderr, "d88-list: %s: cannot be opened\n", argv[1]);
    return 1;
  }
  std::printf("%d images\n", static_cast<int>(reader.GetImageCount()));
  for (std::int32_t image = 0; image < reader.GetImageCount(); ++image) {
    if (!reader.SelectImage(image)) {
      std::printf("%d: cannot be selected\n", static_cast<int>(image));
      continue;
    }
    // Sector C 0, H 0, R 1, N 2 (512 bytes); its first 64 bytes are enough.
    std::uint8_t sector[64] = {};
    const std::int32_t read = reader.ReadSector(0, 0, 0, 1, 2, sector, sizeof sector);
    std::string line(reinterpret_cast<const char*>(sector), static_cast<std::size_t>(read));
    line = line.substr(0, line.find('\n'));
    std::printf("%d: \"%s\" track 0 R1: %s\n", static_cast<int>(image), reader.GetImageName(),
                line.c_str());
  }
  return 0;
}
