// Writes crafted D88 files of the kinds that could make a report cost far
// more than its input, for the inspector's benchmark (bench/crafted.sh):
//
//   shared-start        64 images whose 164 tracks all start at one place,
//                       sectors of 64 KiB data and counts of 65535
//   long-walks          64 images whose tracks start at different places in
//                       a file of 64 KiB sectors: every walk runs to the end
//   overlapping-images  the bytes 10 01 00 00 over and over: 64 images that
//                       overlap, a sector header every 16 bytes
//   whole-file-walks    every byte 0x10 but the image headers: every offset
//                       is a sector header, and walks from 10,496 places run
//                       through the whole file
//
// Usage: make_crafted_disk KIND MIB OUTPUT

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include "tests/d88_fixture.h"

namespace {

using d88test::Bytes;
using d88test::PutLe16;
using d88test::PutLe32;

constexpr std::size_t IMAGES = 64;
constexpr std::size_t TRACKS = 164;
constexpr std::size_t HEADER = 688;
constexpr std::size_t SECTOR = 16;
constexpr std::uint16_t BIG_DATA = 0xFFFF;

// A sector header at `at`: ID C0 H0 R1 N2, `count` sectors, `dataSize` bytes
// of data after it.
void PutSector(Bytes& bytes, std::size_t at, std::uint16_t count, std::uint16_t dataSize) {
  bytes[at + 2] = 1;
  bytes[at + 3] = 2;
  PutLe16(bytes, at + 4, count);
  PutLe16(bytes, at + 14, dataSize);
}

// 64 images of equal disk size, each a header whose track table holds the
// entries `entry` gives, followed by sectors of BIG_DATA bytes.
Bytes BigSectors(std::size_t size, std::size_t (*entry)(std::size_t image, std::size_t track)) {
  Bytes bytes(size, 0);
  const std::size_t diskSize = size / IMAGES;
  for (std::size_t image = 0; image < IMAGES; ++image) {
    const std::size_t start = image * diskSize;
    PutLe32(bytes, start + 0x1C, static_cast<std::uint32_t>(diskSize));
    for (std::size_t track = 0; track < TRACKS; ++track) {
      PutLe32(bytes, start + 0x20 + 4 * track, static_cast<std::uint32_t>(entry(image, track)));
    }
    for (std::size_t at = start + HEADER; at + SECTOR <= start + diskSize;
         at += SECTOR + BIG_DATA) {
      PutSector(bytes, at, 0xFFFF, BIG_DATA);
    }
  }
  return bytes;
}

Bytes Make(const std::string& kind, std::size_t size) {
  if (kind == "shared-start") {
    return BigSectors(size, [](std::size_t, std::size_t) { return HEADER; });
  }
  if (kind == "long-walks") {
    // Each track starts at one of the image's sectors, or inside one.
    return BigSectors(size, [](std::size_t, std::size_t track) { return HEADER + track * 1601; });
  }
  if (kind == "overlapping-images") {
    Bytes bytes(size);
    for (std::size_t at = 0; at < size; ++at) {
      bytes[at] = at % 4 == 0 ? 0x10 : at % 4 == 1 ? 0x01 : 0x00;
    }
    return bytes;
  }
  if (kind == "whole-file-walks") {
    Bytes bytes(size, 0x10);
    // Images of 0x1020 bytes, whose tracks start at different offsets.
    constexpr std::size_t DISK_SIZE = 0x1020;
    for (std::size_t image = 0; image < IMAGES; ++image) {
      const std::size_t start = image * DISK_SIZE;
      PutLe32(bytes, start + 0x1C, DISK_SIZE);
      for (std::size_t track = 0; track < TRACKS; ++track) {
        PutLe32(bytes, start + 0x20 + 4 * track,
                static_cast<std::uint32_t>(1 + (image * TRACKS + track) % (DISK_SIZE - 1)));
      }
    }
    return bytes;
  }
  throw std::invalid_argument("unknown kind " + kind);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "Usage: make_crafted_disk KIND MIB OUTPUT\n"
                 "KIND: shared-start, long-walks, overlapping-images or whole-file-walks\n";
    return 1;
  }
  try {
    const std::size_t mebibytes = std::stoul(argv[2]);
    d88test::WriteFile(argv[3], Make(argv[1], mebibytes * 1024 * 1024));
  } catch (const std::exception& error) {
    std::cerr << "make_crafted_disk: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
