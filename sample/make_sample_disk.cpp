// Writes the sample disk file: two double-sided images of 80 tracks, nine
// 512-byte sectors R 1..9 per track. Every sector is 16 text lines of 32
// bytes that say where they come from, for example
//   "image 1 track 07 C03 H1 R6 +032\n"
// (image, track index, sector ID and the line's offset in the sector), so a
// look at any output file shows which sectors it was cut from.
//
// Usage: make_sample_disk OUTPUT

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "d88/d88_layout.h"

namespace {

constexpr int IMAGES = 2;
constexpr int TRACKS = 80;
constexpr int SECTORS_PER_TRACK = 9;
constexpr int SECTOR_SIZE = 512;
constexpr int LINE_SIZE = 32;
constexpr std::uint8_t MEDIA_2D = 0x00;

void PutLe16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  bytes[at] = static_cast<std::uint8_t>(value);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void PutLe32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  PutLe16(bytes, at, value & 0xFFFF);
  PutLe16(bytes, at + 2, value >> 16);
}

void AppendSector(std::vector<std::uint8_t>& image, int imageIndex, int track, int r) {
  const int c = track / 2;
  const int h = track % 2;
  const std::size_t at = image.size();
  image.resize(at + d88::SECTOR_HEADER_SIZE, 0);
  image[at + 0] = static_cast<std::uint8_t>(c);
  image[at + 1] = static_cast<std::uint8_t>(h);
  image[at + 2] = static_cast<std::uint8_t>(r);
  image[at + 3] = 2;  // N: 512 bytes
  PutLe16(image, at + d88::SECTOR_COUNT_OFFSET, SECTORS_PER_TRACK);
  PutLe16(image, at + d88::DATA_SIZE_OFFSET, SECTOR_SIZE);

  for (int offset = 0; offset < SECTOR_SIZE; offset += LINE_SIZE) {
    char line[LINE_SIZE + 1];
    std::snprintf(line, sizeof line, "image %d track %02d C%02d H%d R%d +%03d\n", imageIndex, track,
                  c, h, r, offset);
    image.insert(image.end(), line, line + LINE_SIZE);
  }
}

std::vector<std::uint8_t> BuildImage(int imageIndex) {
  std::vector<std::uint8_t> image(d88::IMAGE_HEADER_SIZE, 0);
  const std::string name = "SAMPLE " + std::to_string(imageIndex);
  std::copy(name.begin(), name.end(), image.begin() + d88::IMAGE_NAME_OFFSET);
  image[d88::MEDIA_TYPE_OFFSET] = MEDIA_2D;

  for (int track = 0; track < TRACKS; ++track) {
    PutLe32(image, d88::TRACK_TABLE_OFFSET + 4 * track, static_cast<std::uint32_t>(image.size()));
    for (int r = 1; r <= SECTORS_PER_TRACK; ++r) {
      AppendSector(image, imageIndex, track, r);
    }
  }
  PutLe32(image, d88::DISK_SIZE_OFFSET, static_cast<std::uint32_t>(image.size()));
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "Usage: make_sample_disk OUTPUT\n";
    return 1;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  for (int imageIndex = 0; imageIndex < IMAGES; ++imageIndex) {
    const std::vector<std::uint8_t> image = BuildImage(imageIndex);
    out.write(reinterpret_cast<const char*>(image.data()),
              static_cast<std::streamsize>(image.size()));
  }
  out.close();
  if (!out) {
    std::cerr << "make_sample_disk: cannot write " << argv[1] << '\n';
    return 1;
  }
  return 0;
}
