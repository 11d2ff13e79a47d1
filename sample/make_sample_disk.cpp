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
#include <exception>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "d88/d88_layout.h"
#include "d88/testing/fixture.h"

namespace {

constexpr int IMAGES = 2;
constexpr int TRACKS = 80;
constexpr int SECTORS_PER_TRACK = 9;
constexpr int SECTOR_SIZE = 512;
constexpr int LINE_SIZE = 32;

d88::SectorSpec SampleSector(int imageIndex, int track, int r) {
  d88::SectorSpec sector;
  sector.c = static_cast<std::uint8_t>(d88::CylinderOfTrack(track));
  sector.h = static_cast<std::uint8_t>(d88::HeadOfTrack(track));
  sector.r = static_cast<std::uint8_t>(r);
  sector.n = 2;  // 512 bytes
  for (int offset = 0; offset < SECTOR_SIZE; offset += LINE_SIZE) {
    char line[LINE_SIZE + 1];
    const int length = std::snprintf(line, sizeof line, "image %d track %02d C%02d H%d R%d +%03d\n",
                                     imageIndex, track, sector.c, sector.h, r, offset);
    if (length != LINE_SIZE) {
      throw std::logic_error("a sample line is not " + std::to_string(LINE_SIZE) + " bytes");
    }
    sector.data.insert(sector.data.end(), line, line + LINE_SIZE);
  }
  return sector;
}

d88::ImageSpec SampleImage(int imageIndex) {
  d88::ImageSpec image;
  // Named as disks are named, so a report can tell their order.
  image.name = std::string("SAMPLE DISK ") + static_cast<char>('A' + imageIndex);
  image.mediaType = d88::MEDIA_2D;
  for (int track = 0; track < TRACKS; ++track) {
    d88::TrackSpec stored;
    stored.index = track;
    for (int r = 1; r <= SECTORS_PER_TRACK; ++r) {
      stored.sectors.push_back(SampleSector(imageIndex, track, r));
    }
    image.tracks.push_back(stored);
  }
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "Usage: make_sample_disk OUTPUT\n";
    return 1;
  }
  try {
    std::vector<d88::ImageSpec> images;
    for (int imageIndex = 0; imageIndex < IMAGES; ++imageIndex) {
      images.push_back(SampleImage(imageIndex));
    }
    d88test::WriteFile(std::filesystem::path(argv[1]), d88::BuildD88(images));
  } catch (const std::exception& error) {
    std::cerr << "make_sample_disk: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
