// Reader behaviour that only POSIX systems let a test show: large sparse
// files, pipes and FIFOs, devices, and the process's open descriptors.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "d88/d88_reader.h"
#include "tests/d88_fixture.h"
#include "tests/reader_test.h"
#include "tests/run_tool.h"

namespace {

using d88::D88Reader;
using d88test::BuildD88;
using d88test::BuildImage;
using d88test::Bytes;
using d88test::ImageSpec;
using d88test::Named;
using d88test::ReaderTest;
using d88test::SectorData;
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

  // A failed Open still closes the earlier file.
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

}  // namespace
