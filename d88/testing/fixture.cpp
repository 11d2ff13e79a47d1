/*
 * Builds patterned disk images in memory and writes bytes to files. A sector's data follows from a
 * seed, the track index and R alone, so the same arguments give the same disk again. UniformTrack
 * makes the tracks that UniformImage and BenchmarkImage gather, and SectorData finds the bytes
 * that a read of such an image should return.
 */
#include "d88/testing/fixture.h"

#include <cerrno>
#include <fstream>
#include <ios>
#include <stdexcept>
#include <system_error>

#include "d88/d88_layout.h"

namespace d88test {

namespace {

// The failure of a file stream on `path`: the system's reason where the
// stream left one in errno, else the stream's own error.
[[noreturn]] void ThrowWriteError(const std::filesystem::path& path) {
  const std::error_code reason = errno != 0 ? std::error_code(errno, std::generic_category())
                                            : std::make_error_code(std::io_errc::stream);
  throw std::system_error(reason, "cannot write " + path.u8string());
}

// Creates or replaces `path` with `copies` copies of `bytes`.
void WriteCopies(const std::filesystem::path& path, const Bytes& bytes, int copies) {
  // ThrowWriteError takes a nonzero errno as the reason, so a value left by earlier code is
  // cleared first.
  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (int i = 0; i < copies && out; ++i) {
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  // Closing flushes what is still buffered, so a full disk may show only here; the stream is
  // therefore checked afterwards. One that never opened has already failed.
  if (out.is_open()) {
    out.close();
  }
  if (!out) {
    ThrowWriteError(path);
  }
}

}  // namespace

Bytes Pattern(std::uint32_t seed, std::size_t size) {
  Bytes bytes(size);
  std::uint32_t state = seed * 2654435761u + 0x9E3779B9u;
  for (std::uint8_t& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    // The top byte is taken because the low bits of such a generator repeat soon: with an odd
    // factor and an odd increment, bit 0 just alternates.
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  return bytes;
}

TrackSpec UniformTrack(std::uint32_t seed, std::int32_t index, std::uint8_t firstR,
                       std::uint8_t lastR, std::uint16_t dataSize) {
  TrackSpec track;
  track.index = index;
  // The counter is wider than R so that the loop ends when lastR is 255; an 8-bit one would wrap
  // to 0 and go on.
  for (std::uint32_t r = firstR; r <= lastR; ++r) {
    SectorSpec sector;
    sector.c = static_cast<std::uint8_t>(d88::CylinderOfTrack(index));
    sector.h = static_cast<std::uint8_t>(d88::HeadOfTrack(index));
    sector.r = static_cast<std::uint8_t>(r);
    // R stays below the factor 257, so neighbouring tracks do not share data seeds: track 0 with R
    // 9 adds 9, track 1 with R 1 adds 258.
    sector.data = Pattern(seed * 1000003u + static_cast<std::uint32_t>(index) * 257u + r, dataSize);
    track.sectors.push_back(sector);
  }
  return track;
}

ImageSpec UniformImage(std::uint32_t seed, std::int32_t trackCount, const std::string& name) {
  ImageSpec image;
  image.name = name;
  for (std::int32_t index = 0; index < trackCount; ++index) {
    image.tracks.push_back(UniformTrack(seed, index));
  }
  return image;
}

ImageSpec BenchmarkImage() {
  ImageSpec image;
  for (std::int32_t index = 0; index < 154; ++index) {
    image.tracks.push_back(UniformTrack(9, index, 1, 8, 1024));
    for (SectorSpec& sector : image.tracks.back().sectors) {
      // UniformTrack leaves N alone; 3 agrees with the data size, as 128 << 3 is 1024.
      sector.n = 3;
    }
  }
  return image;
}

void WriteBenchmarkFile(const std::filesystem::path& path) {
  WriteCopies(path, BuildImage(BenchmarkImage()), BENCHMARK_IMAGE_COUNT);
}

const Bytes& SectorData(const ImageSpec& image, std::int32_t track, std::uint8_t c, std::uint8_t h,
                        std::uint8_t r, std::uint8_t n) {
  for (const TrackSpec& stored : image.tracks) {
    if (stored.index != track) {
      continue;
    }
    for (const SectorSpec& sector : stored.sectors) {
      if (sector.c == c && sector.h == h && sector.r == r && sector.n == n) {
        // The reference points into `image`, which must outlive it. Of several sectors with the
        // same ID in the track, the first stored is returned.
        return sector.data;
      }
    }
  }
  throw std::out_of_range("no such sector in the fixture");
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  WriteCopies(path, bytes, 1);
}

void WriteSparseFile(const std::filesystem::path& path, std::uint64_t size,
                     const std::vector<std::pair<std::uint64_t, Bytes>>& pieces) {
  errno = 0;
  { std::ofstream create(path, std::ios::binary | std::ios::trunc); }
  std::filesystem::resize_file(path, size);
  // Opening with in | out needs a file that exists and keeps the length just set; truncating here
  // would lose it. A piece that reaches past `size` makes the file longer.
  std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
  for (const auto& [offset, bytes] : pieces) {
    out.seekp(static_cast<std::streamoff>(offset));
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  out.close();
  if (!out) {
    ThrowWriteError(path);
  }
}

}  // namespace d88test
