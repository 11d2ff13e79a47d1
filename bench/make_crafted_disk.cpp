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
//   dense-tracks        64 double-sided images of tracks of 257 sectors of
//                       16 bytes, each with every problem and note a track
//                       can have and every number at its widest
//   empty-starts        64 images whose tracks start, about eight at each
//                       place, at headers with a sector count of 0: they
//                       list nothing
//   window-edge         64 images whose tracks start one sector header each,
//                       every start just before the one of the track before
//
// Usage: make_crafted_disk KIND MIB OUTPUT

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include "d88/testing/fixture.h"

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
  if (kind == "dense-tracks") {
    // 257 sectors: one more than a report lists. Every ID twice, C and H
    // not the track's, N and data size apart, counts that disagree, marks
    // and status set: all at their widest.
    constexpr std::size_t PER_TRACK = 257;
    Bytes bytes(size, 0);
    const std::size_t diskSize = size / IMAGES;
    for (std::size_t image = 0; image < IMAGES; ++image) {
      const std::size_t start = image * diskSize;
      PutLe32(bytes, start + 0x1C, static_cast<std::uint32_t>(diskSize));
      for (std::size_t track = 0;
           track < TRACKS && HEADER + (track + 1) * PER_TRACK * SECTOR <= diskSize; ++track) {
        const std::size_t first = HEADER + track * PER_TRACK * SECTOR;
        PutLe32(bytes, start + 0x20 + 4 * track, static_cast<std::uint32_t>(first));
        for (std::size_t i = 0; i < PER_TRACK; ++i) {
          const std::size_t at = start + first + i * SECTOR;
          bytes[at] = static_cast<std::uint8_t>(255 - i % 128);
          bytes[at + 1] = static_cast<std::uint8_t>(255 - i / 128);
          bytes[at + 2] = static_cast<std::uint8_t>(255 - (i / 2) % 128);
          bytes[at + 3] = 0xFF;
          PutLe16(bytes, at + 4, static_cast<std::uint16_t>(0xFFFF - i));
          bytes[at + 6] = 0xFF;
          bytes[at + 7] = 0xFF;
          bytes[at + 8] = 0xFF;
        }
      }
    }
    return bytes;
  }
  if (kind == "empty-starts" || kind == "window-edge") {
    const bool empty = kind == "empty-starts";
    Bytes bytes(size, 0);
    const std::size_t diskSize = size / IMAGES;
    for (std::size_t image = 0; image < IMAGES; ++image) {
      const std::size_t start = image * diskSize;
      PutLe32(bytes, start + 0x1C, static_cast<std::uint32_t>(diskSize));
      // Empty starts: 21 places 8 KiB apart, about eight tracks at each, one
      // track's start never the next one's. Window edges: each track's start
      // 4 KiB and a header before the previous one's, from the end.
      const std::size_t step = empty ? 8192 : 4096 + SECTOR;
      const std::size_t places =
          std::min<std::size_t>(empty ? 21 : TRACKS, (diskSize - HEADER) / step);
      for (std::size_t track = 0; track < TRACKS && places > 0; ++track) {
        const std::size_t place = track % places;
        const std::size_t first = empty ? HEADER + place * step : diskSize - (place + 1) * step;
        PutLe32(bytes, start + 0x20 + 4 * track, static_cast<std::uint32_t>(first));
        bytes[start + first + 2] = 1;
        bytes[start + first + 3] = 2;
        PutLe16(bytes, start + first + 4, empty ? 0 : 1);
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
                 "KIND: shared-start, long-walks, overlapping-images, whole-file-walks,\n"
                 "dense-tracks, empty-starts or window-edge\n";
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
