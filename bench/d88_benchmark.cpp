// Benchmarks of the reader and of a whole extraction run, in-process.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>

#include "d88/d88_reader.h"
#include "d88/testing/fixture.h"
#include "d88/testing/scratch.h"
#include "tool/write_outputs.h"

#ifndef RURAZA_SAMPLE_DISK
#error "RURAZA_SAMPLE_DISK must name the sample disk file"
#endif

namespace {

const char* SampleDisk() { return RURAZA_SAMPLE_DISK; }

#ifdef _WIN32
constexpr char NULL_DEVICE[] = "NUL";
#else
constexpr char NULL_DEVICE[] = "/dev/null";
#endif

// The whole run of the tool after its process has started: open the sample
// disk, extract the five files (into a scratch folder), close.
void BM_ExtractionRun(benchmark::State& state) {
  const d88test::TempDir scratch;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(scratch.Path());
  std::FILE* discard = std::fopen(NULL_DEVICE, "w");
  for (auto _ : state) {
    d88::D88Reader reader;
    if (!reader.Open(SampleDisk())) {
      state.SkipWithError("cannot open the sample disk");
      break;
    }
    benchmark::DoNotOptimize(ruraza::RunExtraction(reader, SampleDisk(), discard, discard));
  }
  std::fclose(discard);
  std::filesystem::current_path(previous);
}
BENCHMARK(BM_ExtractionRun);

// The benchmark file: 64 images of about 1.2 MB each, written once.
struct LargeFile {
  LargeFile() : path(folder / "large.d88") {
    d88test::WriteBenchmarkFile(path);
    imageSize = std::filesystem::file_size(path) / d88test::BENCHMARK_IMAGE_COUNT;
  }
  d88test::TempDir folder;
  std::filesystem::path path;
  std::uintmax_t imageSize = 0;
};

// Open indexes by reading the 64 image headers, never the images' data.
void BM_OpenSixtyFourImages(benchmark::State& state) {
  static const LargeFile file;
  std::int32_t count = 0;
  const std::uint64_t read = d88test::BytesReadDuring([&] {
    for (auto _ : state) {
      d88::D88Reader reader;
      reader.Open(file.path.c_str());
      // DoNotOptimize on a local: with g++ 12 and this Google Benchmark, it
      // can drop the store to a variable captured by reference.
      std::int32_t images = reader.GetImageCount();
      benchmark::DoNotOptimize(images);
      count = images;
    }
  });
  const double perOpen = static_cast<double>(read) / static_cast<double>(state.iterations());
  state.counters["bytes_read"] = perOpen;
  state.counters["image_bytes"] = static_cast<double>(file.imageSize);
  if (count != d88::MAX_IMAGES) {
    state.SkipWithError("the large file did not index 64 images");
  } else if (perOpen >= d88::MAX_IMAGES * 8192.0) {
    state.SkipWithError("Open read more than 8 KiB per image");
  }
}
BENCHMARK(BM_OpenSixtyFourImages);

// A reader on the sample disk, image 1 selected, sectors R1..R9.
struct SampleReader {
  SampleReader() {
    reader.Open(SampleDisk());
    reader.SelectImage(1);
    reader.SetSectorRange(1, 9);
  }
  d88::D88Reader reader;
};

void BM_ReadSectors4096(benchmark::State& state) {
  SampleReader sample;
  std::uint8_t buffer[4096];
  for (auto _ : state) {
    if (sample.reader.ReadSectors(7, 3, 1, 6, 2, buffer, 4096) != 4096) {
      state.SkipWithError("run not read whole");
      break;
    }
    benchmark::DoNotOptimize(buffer);
  }
  state.SetBytesProcessed(state.iterations() * 4096);
}
BENCHMARK(BM_ReadSectors4096);

void BM_ReadLastSectorOfTrack(benchmark::State& state) {
  SampleReader sample;
  std::uint8_t buffer[512];
  for (auto _ : state) {
    if (sample.reader.ReadSector(7, 3, 1, 9, 2, buffer, 512) != 512) {
      state.SkipWithError("sector not read whole");
      break;
    }
    benchmark::DoNotOptimize(buffer);
  }
}
BENCHMARK(BM_ReadLastSectorOfTrack);

}  // namespace

BENCHMARK_MAIN();
