// The disk the tests of ruraza-put edit, and where each byte of ruraza's five
// files lies in it, worked out from the table's rows by hand (not by the
// code under test).

#ifndef RURAZA_TESTS_PUT_TEST_H_
#define RURAZA_TESTS_PUT_TEST_H_

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace puttest {

using d88test::Bytes;
using d88test::ImageSpec;

inline const char* const NAMES[] = {"KUV01.BIN", "KUV02.BIN", "KUV03.BIN", "KUV04.BIN",
                                    "KUV05.BIN"};
inline constexpr std::int32_t SIZES[] = {2048, 2560, 768, 3072, 385};

// Images of uniform tracks 0..43 (R1..R9, 512 bytes each), stored at their
// index positions: every run of the table finds its sectors.
struct Disk {
  std::vector<ImageSpec> images;
  Bytes bytes;
  std::vector<std::int64_t> starts;  // of each image in `bytes`
};

inline Disk MakeDisk(std::uint32_t seed, int imageCount = 2) {
  Disk disk;
  std::int64_t start = 0;
  for (int k = 0; k < imageCount; ++k) {
    disk.images.push_back(d88test::UniformImage(seed + static_cast<std::uint32_t>(k), 44,
                                                "DISK " + std::to_string(k)));
    disk.starts.push_back(start);
    start += static_cast<std::int64_t>(d88test::BuildImage(disk.images.back()).size());
  }
  disk.bytes = d88test::BuildD88(disk.images);
  return disk;
}

// A byte of a sector's data.
struct Home {
  bool none = true;  // the zero prefix: no sector behind it
  std::int32_t image = 0;
  std::int32_t track = 0;
  std::int32_t r = 0;
  std::int32_t byte = 0;
};

// Where byte `position` of file `file` comes from on a two-image disk.
inline Home HomeOf(int file, std::int32_t p) {
  switch (file) {
    case 0:  // image 1, track 7 (C3 H1), R6..R9
      return {false, 1, 7, 6 + p / 512, p % 512};
    case 1:  // image 0, track 1 (C0 H1) R6..R9, then track 2 (C1 H0) R1
      return p < 2048 ? Home{false, 0, 1, 6 + p / 512, p % 512} : Home{false, 0, 2, 1, p - 2048};
    case 2: {  // bytes 268.. of image 0's run from track 1 R4: R4..R9, then track 2 R1, R2
      const std::int32_t q = 268 + p;
      const std::int32_t index = q / 512;
      return index < 6 ? Home{false, 0, 1, 4 + index, q % 512}
                       : Home{false, 0, 2, index - 5, q % 512};
    }
    case 3:  // image 1, track 41 (C20 H1), R2..R7
      return {false, 1, 41, 2 + p / 512, p % 512};
    default:  // 185 zero bytes, then bytes 185..384 of image 1, track 20 (C10 H0) R3
      return p < 185 ? Home{} : Home{false, 1, 20, 3, p};
  }
}

// The file offset of a home: the image's start, its track's, the sectors
// before it (a 16-byte header and 512 bytes of data each) and its header.
inline std::int64_t OffsetOf(const Disk& disk, const Home& home) {
  return disk.starts[home.image] +
         d88test::StoredTrackOffset(disk.images[home.image], static_cast<std::size_t>(home.track)) +
         (std::int64_t{home.r} - 1) * (16 + 512) + 16 + home.byte;
}

// The five files that ruraza extracts from `bytes` (a two-image disk laid out
// as `disk`, its sector bytes perhaps changed).
inline std::array<Bytes, 5> Outputs(const Disk& disk, const Bytes& bytes) {
  std::array<Bytes, 5> files;
  for (int file = 0; file < 5; ++file) {
    for (std::int32_t p = 0; p < SIZES[file]; ++p) {
      const Home home = HomeOf(file, p);
      files[file].push_back(home.none ? 0 : bytes[static_cast<std::size_t>(OffsetOf(disk, home))]);
    }
  }
  return files;
}

}  // namespace puttest

#endif  // RURAZA_TESTS_PUT_TEST_H_
