// Writes the fuzzer's seed corpus into the folder given: small D88 files made
// by the fixture builder, well-formed and malformed.
//
// Usage: make_fuzz_seeds FOLDER

#include <cstdint>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "d88/d88_layout.h"
#include "d88/testing/fixture.h"

namespace {

using d88test::Bytes;
using d88test::ImageSpec;
using d88test::SectorSpec;
using d88test::TrackSpec;

// Tracks 0..count-1 of `sectors` 128-byte sectors (N = 0): small seeds.
ImageSpec SmallImage(std::uint32_t seed, std::int32_t tracks, std::uint8_t sectors,
                     const std::string& name) {
  ImageSpec image;
  image.name = name;
  for (std::int32_t index = 0; index < tracks; ++index) {
    TrackSpec track = d88test::UniformTrack(seed, index, 1, sectors, 128);
    for (SectorSpec& sector : track.sectors) {
      sector.n = 0;
    }
    image.tracks.push_back(track);
  }
  return image;
}

std::vector<std::pair<std::string, Bytes>> Seeds() {
  std::vector<std::pair<std::string, Bytes>> seeds;
  const ImageSpec a = SmallImage(1, 4, 4, "FIRST");
  const ImageSpec b = SmallImage(2, 4, 4, "SECOND");
  seeds.emplace_back("two-images", d88test::BuildD88({a, b}));
  seeds.emplace_back("one-image", d88test::BuildD88({a}));
  seeds.emplace_back("empty", Bytes{});
  seeds.emplace_back("short", Bytes(687, 0));

  Bytes cut = d88test::BuildD88({a, b});
  cut.resize(cut.size() - 70);
  seeds.emplace_back("cut-in-data", cut);

  ImageSpec zeroSize = b;
  zeroSize.diskSize = 0;
  seeds.emplace_back("zero-disk-size", d88test::BuildD88({a, zeroSize}));

  ImageSpec hugeSize = a;
  hugeSize.diskSize = 0x80000000u;
  seeds.emplace_back("top-bit-disk-size", d88test::BuildD88({hugeSize, b}));

  ImageSpec entries = a;
  entries.trackOffsets = {{1, 0x80000000u}, {2, 0xFFFFFFF0u}, {3, 0x7FFFFFFFu}};
  seeds.emplace_back("odd-track-entries", d88test::BuildD88({b, entries}));

  ImageSpec counts = a;
  counts.tracks[0].sectors[0].sectorCount = 0;
  counts.tracks[1].sectors[0].sectorCount = 1;
  counts.tracks[2].sectors[0].sectorCount = 3;
  counts.tracks[2].sectors[1].sectorCount = 3;
  counts.tracks[3].sectors[2].dataSize = 0xFFFF;
  seeds.emplace_back("odd-sector-headers", d88test::BuildD88({counts}));

  ImageSpec big = SmallImage(3, 2, 2, "BIG-N");
  for (TrackSpec& track : big.tracks) {
    for (SectorSpec& sector : track.sectors) {
      sector.n = 23;
    }
  }
  seeds.emplace_back("large-size-code", d88test::BuildD88({big}));

  // Crafted files of the size where reports could grow past their bound:
  // the bytes 10 01 00 00 over and over (64 overlapping images, a sector
  // header every 16 bytes), and 64 images of one header each whose tracks
  // all start at one place.
  Bytes repeated;
  while (repeated.size() < 22208) {
    repeated.insert(repeated.end(), {0x10, 0x01, 0x00, 0x00});
  }
  seeds.emplace_back("repeated-headers", repeated);
  ImageSpec shared = SmallImage(4, 1, 8, "SHARED");
  for (std::int32_t track = 1; track < 164; ++track) {
    shared.trackOffsets[track] = d88test::StoredTrackOffset(shared, 0);
  }
  seeds.emplace_back("shared-starts",
                     d88test::BuildD88(std::vector<ImageSpec>(d88::MAX_IMAGES, shared)));
  return seeds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "Usage: make_fuzz_seeds FOLDER\n";
    return 1;
  }
  const std::filesystem::path folder = argv[1];
  try {
    std::filesystem::create_directories(folder);
    for (const auto& [name, bytes] : Seeds()) {
      d88test::WriteFile(folder / (name + ".d88"), bytes);
    }
  } catch (const std::exception& error) {
    std::cerr << "make_fuzz_seeds: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
