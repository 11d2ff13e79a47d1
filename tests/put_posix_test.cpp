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

#include "tests/d88_fixture.h"
#include "tests/put_test.h"
#include "tests/run_tool.h"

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

// A sparse file past 2 GiB, image 1 starting just below 2^31: the edit
// lands beyond 2^31, the rest stays as it was, and the holes stay holes.
TEST(PutPosix, SparseFilePastTwoGibibytes) {
  TempDir dir;
  d88test::ImageSpec first = d88test::UniformImage(51, 3, "LOW");
  constexpr std::uint64_t SECOND_START = 0x7FFFFFF0u;
  first.diskSize = static_cast<std::uint32_t>(SECOND_START);
  const d88test::ImageSpec second = d88test::UniformImage(52, 44, "HIGH");
  const Bytes firstBytes = d88test::BuildImage(first);
  const Bytes secondBytes = d88test::BuildImage(second);
  const std::uint64_t size = SECOND_START + secondBytes.size();
  d88test::WriteSparseFile(dir / "big.d88", size, {{0, firstBytes}, {SECOND_START, secondBytes}});

  // KUV04.BIN byte 700: image 1, track 41, R3, byte 188.
  Disk layout;
  layout.images = {first, second};
  layout.starts = {0, static_cast<std::int64_t>(SECOND_START)};
  const std::int64_t home = OffsetOf(layout, HomeOf(3, 700));
  ASSERT_GT(home, std::int64_t{1} << 31);
  Bytes kuv04;
  for (std::int32_t p = 0; p < 3072; ++p) {
    kuv04.push_back(secondBytes[OffsetOf(layout, HomeOf(3, p)) - SECOND_START]);
  }
  kuv04[700] ^= 0x55;
  WriteFile(dir / "KUV04.BIN", kuv04);

  const d88test::ToolRun run = d88test::RunPut({"-o", "new.d88", "big.d88"}, dir.Path());
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(std::filesystem::file_size(dir / "new.d88"), size);
  Bytes wantSecond = secondBytes;
  wantSecond[home - SECOND_START] ^= 0x55;
  std::ifstream in(dir / "new.d88", std::ios::binary);
  Bytes gotFirst(firstBytes.size());
  in.read(reinterpret_cast<char*>(gotFirst.data()), static_cast<std::streamsize>(gotFirst.size()));
  EXPECT_EQ(gotFirst, firstBytes);
  Bytes gotSecond(secondBytes.size());
  in.seekg(static_cast<std::streamoff>(SECOND_START));
  in.read(reinterpret_cast<char*>(gotSecond.data()),
          static_cast<std::streamsize>(gotSecond.size()));
  EXPECT_EQ(gotSecond, wantSecond);
  struct stat status {};
  ASSERT_EQ(stat(d88test::Utf8(dir / "new.d88").c_str(), &status), 0);
  EXPECT_LT(static_cast<std::uint64_t>(status.st_blocks) * 512, std::uint64_t{64} << 20);
}

}  // namespace
