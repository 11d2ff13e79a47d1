// ruraza-put and the facts only POSIX systems have: FIFOs, symbolic and hard
// links, permission bits, sparse files past 2 GiB, and a file size limit
// (RLIMIT_FSIZE) that makes writes fail as on a full file system.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/put_test.h"
#include "tests/run_tool.h"
#include "tests/test_support.h"

namespace {

using d88test::ListDir;
using d88test::ReadFile;
using d88test::TempDir;
using d88test::WriteFile;
using puttest::Bytes;
using puttest::Disk;
using puttest::HomeOf;
using puttest::NAMES;
using puttest::OffsetOf;

// disk.d88 in a fresh folder, and KUV04.BIN with its byte `at` flipped.
struct Scene {
  TempDir dir;
  Disk disk = puttest::MakeDisk(41);
  Bytes want;  // the disk as the edit makes it

  explicit Scene(std::int32_t at = 100) {
    WriteFile(dir / "disk.d88", disk.bytes);
    Bytes kuv04 = puttest::Outputs(disk, disk.bytes)[3];
    kuv04[at] ^= 0xFF;
    WriteFile(dir / NAMES[3], kuv04);
    want = disk.bytes;
    want[OffsetOf(disk, HomeOf(3, at))] ^= 0xFF;
  }
};

TEST(PutPosix, FifosAreRefusedBeforeOpening) {
  Scene scene;
  ASSERT_EQ(mkfifo(d88test::Utf8(scene.dir / "fifo.d88").c_str(), 0600), 0);
  d88test::ToolRun run = d88test::RunPut({"-o", "new.d88", "fifo.d88"}, scene.dir.Path());
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err.rfind("ruraza-put: fifo.d88: cannot be read by offset", 0), 0u) << run.err;

  TempDir from;
  ASSERT_EQ(mkfifo(d88test::Utf8(from / "KUV02.BIN").c_str(), 0600), 0);
  run = d88test::RunPut({"--from", d88test::Utf8(from.Path()), "-o", "new.d88", "disk.d88"},
                        scene.dir.Path());
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("KUV02.BIN: cannot be read by offset"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(scene.dir / "new.d88"));
}

// -o names the disk through a symbolic link: refused, nothing written.
TEST(PutPosix, OutputThatIsTheDiskThroughASymlinkIsRefused) {
  Scene scene;
  std::filesystem::create_symlink("disk.d88", scene.dir / "link.d88");
  const d88test::ToolRun run = d88test::RunPut({"-o", "link.d88", "disk.d88"}, scene.dir.Path());
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("ruraza-put: link.d88: is the disk file itself"), std::string::npos)
      << run.err;
  EXPECT_EQ(ReadFile(scene.dir / "disk.d88"), scene.disk.bytes);
}

// --in-place through a symbolic link replaces the file it points to, with
// that file's permission bits; the link stays a link.
TEST(PutPosix, InPlaceThroughASymlinkKeepsLinkAndPermissions) {
  Scene scene;
  std::filesystem::create_directory(scene.dir / "real");
  std::filesystem::rename(scene.dir / "disk.d88", scene.dir / "real" / "disk.d88");
  ASSERT_EQ(chmod(d88test::Utf8(scene.dir / "real" / "disk.d88").c_str(), 0640), 0);
  std::filesystem::create_symlink("real/disk.d88", scene.dir / "disk.d88");

  const d88test::ToolRun run = d88test::RunPut({"--in-place", "disk.d88"}, scene.dir.Path());
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(std::filesystem::is_symlink(scene.dir / "disk.d88"));
  EXPECT_EQ(ReadFile(scene.dir / "real" / "disk.d88"), scene.want);
  EXPECT_EQ(ReadFile(scene.dir / "disk.d88.bak"), scene.disk.bytes);
  struct stat status {};
  ASSERT_EQ(stat(d88test::Utf8(scene.dir / "real" / "disk.d88").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(ListDir(scene.dir / "real"), (std::vector<std::string>{"disk.d88"}));
}

TEST(PutPosix, InPlaceRefusesADiskWithOtherHardLinks) {
  Scene scene;
  std::filesystem::create_hard_link(scene.dir / "disk.d88", scene.dir / "other.d88");
  const d88test::ToolRun run = d88test::RunPut({"--in-place", "disk.d88"}, scene.dir.Path());
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("ruraza-put: disk.d88: has other hard links"), std::string::npos)
      << run.err;
  EXPECT_EQ(ReadFile(scene.dir / "other.d88"), scene.disk.bytes);
  EXPECT_EQ(ListDir(scene.dir.Path()),
            (std::vector<std::string>{"KUV04.BIN", "disk.d88", "other.d88"}));
}

// A full file system, as a file size limit makes it: exit 2, the original
// intact, no temporary file and no backup left.
TEST(PutPosix, FullFileSystemLeavesEverythingAsItWas) {
  Scene scene;
  const std::vector<std::string> before = ListDir(scene.dir.Path());
  for (const auto& args : {std::vector<std::string>{"-o", "new.d88", "disk.d88"},
                           std::vector<std::string>{"--in-place", "disk.d88"}}) {
    const d88test::ToolRun run =
        d88test::RunPut(args, scene.dir.Path(), {}, std::uint64_t{64} * 1024);
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("ruraza-put: "), std::string::npos);
    EXPECT_NE(run.err.find(std::strerror(EFBIG)), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(scene.dir / "disk.d88"), scene.disk.bytes);
    EXPECT_EQ(ListDir(scene.dir.Path()), before);
  }
}

// A sparse file past 2 GiB: images 0 and 1 as disks have them, then holes up
// to a last byte beyond 2^31. The edit lands on its sector, the bytes past
// 2^31 stay as they were, and the holes stay holes.
TEST(PutPosix, SparseFilePastTwoGibibytes) {
  TempDir dir;
  const d88test::ImageSpec first = d88test::UniformImage(51, 3, "LOW");
  const d88test::ImageSpec second = d88test::UniformImage(52, 44, "HIGH");
  const Bytes disk = d88test::BuildD88({first, second});
  constexpr std::uint64_t SIZE = (std::uint64_t{1} << 31) + 4096;
  const Bytes tail = {0xA5, 0x5A, 0xC3};
  d88test::WriteSparseFile(dir / "big.d88", SIZE, {{0, disk}, {SIZE - tail.size(), tail}});

  // KUV04.BIN byte 700: image 1, track 41, R3, byte 188.
  Disk layout;
  layout.images = {first, second};
  layout.starts = {0, static_cast<std::int64_t>(d88test::BuildImage(first).size())};
  const std::int64_t home = OffsetOf(layout, HomeOf(3, 700));
  Bytes kuv04;
  for (std::int32_t p = 0; p < 3072; ++p) {
    kuv04.push_back(disk[static_cast<std::size_t>(OffsetOf(layout, HomeOf(3, p)))]);
  }
  kuv04[700] ^= 0x55;
  WriteFile(dir / "KUV04.BIN", kuv04);

  const d88test::ToolRun run = d88test::RunPut({"-o", "new.d88", "big.d88"}, dir.Path());
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(std::filesystem::file_size(dir / "new.d88"), SIZE);
  Bytes want = disk;
  want[static_cast<std::size_t>(home)] ^= 0x55;
  std::ifstream in(dir / "new.d88", std::ios::binary);
  Bytes gotDisk(disk.size());
  in.read(reinterpret_cast<char*>(gotDisk.data()), static_cast<std::streamsize>(gotDisk.size()));
  EXPECT_EQ(gotDisk, want);
  Bytes gotTail(tail.size());
  in.seekg(static_cast<std::streamoff>(SIZE - tail.size()));
  in.read(reinterpret_cast<char*>(gotTail.data()), static_cast<std::streamsize>(gotTail.size()));
  EXPECT_EQ(gotTail, tail);
  struct stat status {};
  ASSERT_EQ(stat(d88test::Utf8(dir / "new.d88").c_str(), &status), 0);
  EXPECT_LT(static_cast<std::uint64_t>(status.st_blocks) * 512, std::uint64_t{64} << 20);
}

// Image 1 can start beyond 2^31 only after an image 0 of 2 GiB, which no
// floppy has: such a file does not look like a D88 image and is not written
// into.
TEST(PutPosix, ImageOneBeyondTwoGibibytesIsNoDisk) {
  TempDir dir;
  d88test::ImageSpec first = d88test::UniformImage(51, 3, "LOW");
  constexpr std::uint64_t SECOND_START = 0x7FFFFFF0u;
  first.diskSize = static_cast<std::uint32_t>(SECOND_START);
  const Bytes secondBytes = d88test::BuildImage(d88test::UniformImage(52, 44, "HIGH"));
  d88test::WriteSparseFile(dir / "big.d88", SECOND_START + secondBytes.size(),
                           {{0, d88test::BuildImage(first)}, {SECOND_START, secondBytes}});
  WriteFile(dir / "KUV04.BIN", Bytes(3072, 0x11));

  const d88test::ToolRun run = d88test::RunPut({"--json", "-o", "new.d88", "big.d88"}, dir.Path());
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("\"not_d88\""), std::string::npos) << run.out;
  EXPECT_FALSE(std::filesystem::exists(dir / "new.d88"));
}

}  // namespace
