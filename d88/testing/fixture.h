// d88/testing/: the D88 test disks, for the tests, the sample disk, the page's
// sample, the benchmarks and the fuzz seeds: patterned disks built with the
// D88 writer (d88/d88_writer.h), the benchmark file, and writing them to
// files (this header); a scratch folder and the process's read counters
// (d88/testing/scratch.h). A test-only library (d88_testing), never
// installed. It needs nothing but the standard library and d88/: it must
// not depend on any other folder, tests/ included.

#ifndef RURAZA_D88_TESTING_FIXTURE_H_
#define RURAZA_D88_TESTING_FIXTURE_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "d88/d88_writer.h"

namespace d88test {

using Bytes = std::vector<std::uint8_t>;

// The D88 writer, under the names the tests have always used.
using d88::BuildD88;
using d88::BuildImage;
using d88::ImageSpec;
using d88::PutLe16;
using d88::PutLe32;
using d88::SectorSpec;
using d88::StoredTrackOffset;
using d88::TrackSpec;

// Deterministic bytes that differ between seeds and from one position to the
// next, so that a slice taken from the wrong place shows.
Bytes Pattern(std::uint32_t seed, std::size_t size);

// A double-sided track as a formatter writes it: sectors R = firstR..lastR in
// order, C = index / 2, H = index % 2, N = 2, `dataSize` bytes of Pattern
// data each, seeded by (seed, index, R).
TrackSpec UniformTrack(std::uint32_t seed, std::int32_t index, std::uint8_t firstR = 1,
                       std::uint8_t lastR = 9, std::uint16_t dataSize = 512);

// An image of `trackCount` uniform tracks 0..trackCount-1.
ImageSpec UniformImage(std::uint32_t seed, std::int32_t trackCount, const std::string& name = "");

// The image of the benchmark file: 77 tracks a side (154), eight 1024-byte
// sectors (N = 3) a track, about 1.2 MB.
ImageSpec BenchmarkImage();

// Images in the benchmark file: as many as a D88 file may hold.
inline constexpr int BENCHMARK_IMAGE_COUNT = 64;

// Writes the benchmark file, BENCHMARK_IMAGE_COUNT copies of BenchmarkImage()
// (82 MB), built once and written image by image. Throws std::system_error
// naming the file and the system's reason when it cannot be written.
void WriteBenchmarkFile(const std::filesystem::path& path);

// The data of the sector stored with ID (c, h, r, n) in track `track`.
const Bytes& SectorData(const ImageSpec& image, std::int32_t track, std::uint8_t c, std::uint8_t h,
                        std::uint8_t r, std::uint8_t n = 2);

// Creates or replaces the file with these bytes. Throws std::system_error
// naming the file and the system's reason when it cannot be written.
void WriteFile(const std::filesystem::path& path, const Bytes& bytes);
// Writes a file of `size` bytes that holds `pieces` (offset, bytes) and holes
// elsewhere, so images can lie beyond 2 GiB without taking the disk space.
void WriteSparseFile(const std::filesystem::path& path, std::uint64_t size,
                     const std::vector<std::pair<std::uint64_t, Bytes>>& pieces);

}  // namespace d88test

#endif  // RURAZA_D88_TESTING_FIXTURE_H_
