// Reader behaviour that only POSIX systems let a test show: large sparse
// files, pipes and FIFOs, devices, the process's open descriptors, and what
// reading costs in bytes and calls (from Linux's /proc/self/io).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "d88/d88_reader.h"
#include "tests/reader_test.h"
#include "tests/run_tool.h"
#include "tests/test_support.h"

namespace {

using d88::D88Reader;
using d88test::BuildD88;
using d88test::BuildImage;
using d88test::Bytes;
using d88test::ImageSpec;
using d88test::Named;
using d88test::ReadCounts;
using d88test::ReaderTest;
using d88test::SectorData;
using d88test::SectorSpec;
using d88test::Slice;

std::size_t OpenFdCount() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

// ----------------------------------------------------------------------------
// Images at and beyond 2 GiB, in sparse files.

TEST_F(ReaderTest, IndexStopsWhereTheNextStartWouldPassInt32Max) {
  // Image 0 ends exactly at 2^31 - 1, where image 1 starts; image 1's size
  // carries the next start past 2^31 - 1 (added in 32 bits, back to 0, which
  // would index image 0 again and again).
  ImageSpec first = Named("LOW");
  first.diskSize = 0x7FFFFFFFu;
  ImageSpec second = Named("HIGH");
  second.diskSize = 0x80000001u;
  const Bytes secondBytes = BuildImage(second);
  const std::uint64_t secondStart = 0x7FFFFFFFu;
  const std::filesystem::path path = dir / "large.d88";
  d88test::WriteSparseFile(path, secondStart + secondBytes.size(),
                           {{0, BuildImage(first)}, {secondStart, secondBytes}});
  ASSERT_TRUE(reader.Open(d88test::Utf8(path).c_str()));
  EXPECT_EQ(IndexedNames(), (std::vector<std::string>{"LOW", "HIGH"}));
}

TEST_F(ReaderTest, DiskSizeWithTopBitSetEndsIndexAfterItsImage) {
  ImageSpec first = Named("HUGE");
  first.diskSize = 0x80000000u;
  const std::filesystem::path path = dir / "large.d88";
  d88test::WriteSparseFile(path, 0x80000000u + 688,
                           {{0, BuildImage(first)}, {0x80000000u, BuildImage(Named("BEYOND"))}});
  ASSERT_TRUE(reader.Open(d88test::Utf8(path).c_str()));
  EXPECT_EQ(IndexedNames(), (std::vector<std::string>{"HUGE"}));
}

TEST_F(ReaderTest, IndexReadsTheHeadersOnly) {
  if (!d88test::ProcessBytesRead()) {
    GTEST_SKIP() << "no /proc/self/io here";
  }
  // 64 images of 16 KiB and 64 of 1.2 MB (sparse: headers only on disk).
  std::vector<std::uint64_t> bytesRead;
  for (const std::uint32_t imageSize : {16u * 1024u, 1200u * 1024u}) {
    ImageSpec image = Named("SIZED");
    image.diskSize = imageSize;
    const Bytes header = Slice(BuildImage(image), 0, 688);
    std::vector<std::pair<std::uint64_t, Bytes>> headers;
    for (std::uint64_t i = 0; i < 64; ++i) {
      headers.emplace_back(i * imageSize, header);
    }
    const std::filesystem::path path = dir / ("sized-" + std::to_string(imageSize) + ".d88");
    d88test::WriteSparseFile(path, 64ull * imageSize, headers);
    bytesRead.push_back(
        d88test::BytesReadDuring([&] { ASSERT_TRUE(reader.Open(d88test::Utf8(path).c_str())); }));
    EXPECT_EQ(reader.GetImageCount(), 64);
  }
  EXPECT_EQ(bytesRead[0], bytesRead[1]);
  EXPECT_LT(bytesRead[1], 64u * 8192u);
}

// ----------------------------------------------------------------------------
// Images that lie beyond 2 GiB in a large (sparse) file.

TEST_F(ReaderTest, ReadsImagesBeyondTwoGibibytes) {
  ImageSpec first = d88test::UniformImage(31, 0, "LOW");
  first.diskSize = 0x7FFFFFF0u;
  const ImageSpec second = d88test::UniformImage(32, 2, "HIGH");
  const Bytes secondBytes = BuildImage(second);

  const std::filesystem::path path = dir / "large.d88";
  d88test::WriteSparseFile(path, 0x7FFFFFF0u + secondBytes.size(),
                           {{0, BuildImage(first)}, {0x7FFFFFF0u, secondBytes}});
  ASSERT_TRUE(reader.Open(d88test::Utf8(path).c_str()));
  ASSERT_TRUE(reader.SelectImage(1));
  EXPECT_STREQ(reader.GetImageName(), "HIGH");

  reader.SetSectorRange(1, 9);
  Bytes buffer(4096);
  ASSERT_EQ(reader.ReadSectors(0, 0, 0, 6, 2, buffer.data(), 4096), 4096);
  EXPECT_EQ(buffer,
            d88test::Concat({SectorData(second, 0, 0, 0, 6), SectorData(second, 0, 0, 0, 7),
                             SectorData(second, 0, 0, 0, 8), SectorData(second, 0, 0, 0, 9),
                             SectorData(second, 1, 0, 1, 1), SectorData(second, 1, 0, 1, 2),
                             SectorData(second, 1, 0, 1, 3), SectorData(second, 1, 0, 1, 4)}));
}

// ----------------------------------------------------------------------------
// Files that cannot be positioned, and a device that can.

// Streams that cannot be positioned do not open, whatever they carry: images
// are found by their offsets. (POSIX pipes and FIFOs.)
TEST_F(ReaderTest, OpenFailsForAPipe) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const Bytes disk = BuildD88({Named("PIPED")});
  ASSERT_LT(disk.size(), 65536u);  // fits the pipe's buffer: no reader needed
  ASSERT_EQ(write(ends[1], disk.data(), disk.size()), static_cast<ssize_t>(disk.size()));
  close(ends[1]);
  EXPECT_FALSE(reader.Open(("/dev/fd/" + std::to_string(ends[0])).c_str()));
  EXPECT_EQ(reader.GetImageCount(), 0);
  EXPECT_FALSE(reader.SelectImage(0));
  close(ends[0]);
}

TEST_F(ReaderTest, OpenFailsForAFifoWithAWriter) {
  const std::filesystem::path fifo = dir / "disk.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  d88test::FifoWriter writer(fifo, BuildD88({Named("FIFO"), Named("FIFO")}));
  EXPECT_FALSE(reader.Open(fifo.c_str()));
  EXPECT_EQ(reader.GetImageCount(), 0);
}

TEST_F(ReaderTest, DeviceThatCanSeekOpens) {
  // /dev/zero reads as headers of disk size 0 at offset 0, as far as asked.
  ASSERT_TRUE(reader.Open("/dev/zero"));
  EXPECT_EQ(reader.GetImageCount(), 64);
}

// ----------------------------------------------------------------------------
// The descriptor of the disk file.

TEST_F(ReaderTest, OpenClosesTheFileAlreadyOpen) {
  const std::size_t before = OpenFdCount();
  ASSERT_TRUE(OpenBytes(BuildD88({Named("A")}), "a.d88"));
  EXPECT_EQ(OpenFdCount(), before + 1);
  ASSERT_TRUE(OpenBytes(BuildD88({Named("B"), Named("C")}), "b.d88"));
  EXPECT_EQ(OpenFdCount(), before + 1);
  EXPECT_EQ(IndexedNames(), (std::vector<std::string>{"B", "C"}));

  // So does an Open of memory.
  const Bytes inMemory = BuildD88({Named("D")});
  ASSERT_TRUE(reader.Open(inMemory.data(), inMemory.size()));
  EXPECT_EQ(OpenFdCount(), before);
  EXPECT_EQ(IndexedNames(), (std::vector<std::string>{"D"}));

  // A failed Open still closes the earlier file.
  ASSERT_TRUE(OpenBytes(BuildD88({Named("E")}), "e.d88"));
  EXPECT_EQ(OpenFdCount(), before + 1);
  EXPECT_FALSE(reader.Open((dir / "missing.d88").c_str()));
  EXPECT_EQ(OpenFdCount(), before);
  EXPECT_EQ(reader.GetImageCount(), 0);
  EXPECT_FALSE(reader.SelectImage(0));
}

TEST_F(ReaderTest, DestructionClosesTheFile) {
  d88test::WriteFile(dir / "disk.d88", BuildD88({Named("A")}));
  const std::size_t before = OpenFdCount();
  {
    D88Reader scoped;
    ASSERT_TRUE(scoped.Open((dir / "disk.d88").c_str()));
    EXPECT_EQ(OpenFdCount(), before + 1);
  }
  EXPECT_EQ(OpenFdCount(), before);
}

// ----------------------------------------------------------------------------
// What reading a file costs. The reader promises (d88/d88_reader.h): after a
// jump it reads one block of at most 4 KiB; reads that go on through the file
// double from there up to the window's size; it never reads sector data that
// a walk steps over unless it lies within such a block. The bounds below
// follow from that, for the default window (8 KiB) and a large one.

constexpr std::uint64_t BLOCK = 4096;
constexpr std::uint64_t DEFAULT_WINDOW = 8192;

class ReadCostTest : public ReaderTest, public ::testing::WithParamInterface<std::int32_t> {
 protected:
  void SetUp() override {
    if (!d88test::ProcessReads()) {
      GTEST_SKIP() << "no /proc/self/io here";
    }
  }

  // A reader with the window under test, on `file` written to disk, with
  // image 0 selected.
  void OpenWindowed(const Bytes& file) {
    d88test::WriteFile(dir / "cost.d88", file);
    ASSERT_TRUE(windowed.Open(d88test::Utf8(dir / "cost.d88").c_str()));
    ASSERT_TRUE(windowed.SelectImage(0));
  }

  std::uint64_t WindowSize() const {
    return GetParam() > 0 ? static_cast<std::uint64_t>(GetParam()) : DEFAULT_WINDOW;
  }

  D88Reader windowed{GetParam()};
};

INSTANTIATE_TEST_SUITE_P(Windows, ReadCostTest, ::testing::Values(0, 128 * 1024),
                         [](const auto& info) {
                           return info.param == 0 ? std::string("Default")
                                                  : "Bytes" + std::to_string(info.param);
                         });

// 64 sectors of 65535 data bytes in track 0: every header's count (0xFFFF)
// keeps the walk going, up to the last (64), which ends it. Reading through
// the data, as a stream would, reads the whole 4 MiB track for every walk.
TEST_P(ReadCostTest, AWalkPastLongSectorsReadsOneBlockPerHeader) {
  constexpr std::uint64_t SECTORS = 64;
  constexpr std::size_t DATA_SIZE = 65535;
  ImageSpec image;
  image.tracks.push_back({0, {}});
  for (std::uint32_t r = 1; r <= SECTORS; ++r) {
    SectorSpec sector;
    sector.r = static_cast<std::uint8_t>(r);
    sector.data = d88test::Pattern(r, DATA_SIZE);
    sector.sectorCount = r == SECTORS ? SECTORS : 0xFFFF;
    image.tracks[0].sectors.push_back(sector);
  }
  OpenWindowed(BuildD88({image}));

  // The sector at the end: one block per header, then its data.
  Bytes data(DATA_SIZE);
  const ReadCounts find = d88test::ReadsDuring([&] {
    EXPECT_EQ(windowed.ReadSector(0, 0, 0, SECTORS, 2, data.data(), DATA_SIZE), DATA_SIZE);
  });
  EXPECT_EQ(data, image.tracks[0].sectors.back().data);
  EXPECT_LE(find.bytes, SECTORS * BLOCK + DATA_SIZE);

  // Every ID, and every header: one block per header.
  std::uint8_t ids[4 * SECTORS];
  const ReadCounts list = d88test::ReadsDuring(
      [&] { EXPECT_EQ(windowed.ReadSectorIds(0, ids, sizeof ids), 4 * SECTORS); });
  EXPECT_LE(list.bytes, SECTORS * BLOCK);
  std::uint64_t visited = 0;
  const ReadCounts walk = d88test::ReadsDuring([&] {
    EXPECT_EQ(windowed.ReadSectorHeaders(0,
                                         [&](const d88::SectorHeader&) {
                                           ++visited;
                                           return true;
                                         }),
              d88::TrackEnd::COUNT_END);
  });
  EXPECT_EQ(visited, SECTORS);
  EXPECT_LE(walk.bytes, SECTORS * BLOCK);
}

// Walking every track of an image whose tracks follow one another reads each
// byte at most once, in reads that grow to the window's size.
TEST_P(ReadCostTest, TracksStoredBackToBackAreReadOnceInLargeReads) {
  const ImageSpec image = d88test::BenchmarkImage();  // 154 tracks, 1.2 MB
  const Bytes file = BuildD88({image});
  OpenWindowed(file);

  std::size_t visited = 0;
  const ReadCounts walk = d88test::ReadsDuring([&] {
    for (std::int32_t track = 0; track < d88::TRACK_COUNT; ++track) {
      windowed.ReadSectorHeaders(track, [&](const d88::SectorHeader&) {
        ++visited;
        return true;
      });
    }
  });
  EXPECT_EQ(visited, 154u * 8u);
  EXPECT_LE(walk.bytes, file.size());
  // Reads double from one block up to the window (one more tops the window
  // up), then take a window's worth each; the end of the file may cost one
  // read of nothing.
  std::uint64_t growing = 1;
  for (std::uint64_t size = BLOCK; size < WindowSize(); size *= 2) {
    ++growing;
  }
  const std::uint64_t whole = (file.size() + WindowSize() - 1) / WindowSize();
  EXPECT_LE(walk.calls, growing + 1 + whole + 1);
}

// A run as ruraza reads one, with the default window: 4096 bytes from R6 of
// track 7 into R4 of track 8. Its tracks (4752 bytes) fit the window with room
// to spare, so each track is read at most once however often the run walks
// it again from its start. (A stream that drops its buffer at every seek
// reads a buffer for each of the 8 sectors.)
TEST_F(ReaderTest, ARunReadsEachTrackItTouchesOnce) {
  if (!d88test::ProcessReads()) {
    GTEST_SKIP() << "no /proc/self/io here";
  }
  const ImageSpec image = d88test::UniformImage(5, 44, "RUN");
  ASSERT_TRUE(OpenBytes(BuildD88({d88test::UniformImage(4, 44), image})));
  ASSERT_TRUE(reader.SelectImage(1));
  reader.SetSectorRange(1, 9);
  Bytes run(4096);
  const ReadCounts reads = d88test::ReadsDuring(
      [&] { EXPECT_EQ(reader.ReadSectors(7, 3, 1, 6, 2, run.data(), 4096), 4096); });
  EXPECT_EQ(Slice(run, 3584, 512), SectorData(image, 8, 4, 0, 4));
  EXPECT_LE(reads.bytes, 2 * DEFAULT_WINDOW);
}

// Every ReadSector walks to its sector from the track's start. Once a walk
// has read a track, the window holds it from its start on (it fits): the
// same sectors read again cost no read at all.
TEST_F(ReaderTest, SectorsReadAgainAreServedFromTheWindow) {
  if (!d88test::ProcessReads()) {
    GTEST_SKIP() << "no /proc/self/io here";
  }
  const ImageSpec image = d88test::UniformImage(6, 44, "AGAIN");
  ASSERT_TRUE(OpenBytes(BuildD88({image})));
  ASSERT_TRUE(reader.SelectImage(0));
  Bytes sector(512);
  ASSERT_EQ(reader.ReadSector(7, 3, 1, 9, 2, sector.data(), 512), 512);
  const ReadCounts again = d88test::ReadsDuring([&] {
    for (int round = 0; round < 10; ++round) {
      EXPECT_EQ(reader.ReadSector(7, 3, 1, 1, 2, sector.data(), 512), 512);
      EXPECT_EQ(reader.ReadSector(7, 3, 1, 9, 2, sector.data(), 512), 512);
    }
  });
  EXPECT_EQ(sector, SectorData(image, 7, 3, 1, 9));
  EXPECT_EQ(again.calls, 0u);
}

}  // namespace
