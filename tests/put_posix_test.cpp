// ruraza-put and the facts only POSIX systems have: FIFOs, symbolic and hard
// links, permission bits, sparse files past 2 GiB, and a file size limit
// (RLIMIT_FSIZE) that makes writes fail as on a full file system.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/platform.h"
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
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.out.find("not_a_file: KUV02.BIN is there but is not a regular file"),
            std::string::npos)
      << run.out;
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

// ---------------------------------------------------------------------------
// No version of the disk is lost: --in-place keeps the original as
// disk.d88.bak only where no such name exists, takes a disk.d88.bak that
// holds the disk's bytes for its backup, and otherwise makes the first free
// disk.d88.bak.N. What stood there before stays as it was.

struct BackupCase {
  const char* name;
  void (*prepare)(const std::filesystem::path& dir, const Bytes& disk);
  const char* backup;  // the backup that holds the original afterwards
  bool made;
};

const BackupCase BACKUP_CASES[] = {
    {"NoneYet", [](const std::filesystem::path&, const Bytes&) {}, "disk.d88.bak", true},
    {"HoldsTheDisk",
     [](const std::filesystem::path& dir, const Bytes& disk) {
       WriteFile(dir / "disk.d88.bak", disk);
     },
     "disk.d88.bak", false},
    {"APicture",
     [](const std::filesystem::path& dir, const Bytes&) {
       WriteFile(dir / "disk.d88.bak", Bytes{0x89, 'P', 'N', 'G', 13, 10, 26, 10});
     },
     "disk.d88.bak.1", true},
    {"SameSizeOtherBytes",
     [](const std::filesystem::path& dir, const Bytes& disk) {
       Bytes other = disk;
       other.back() ^= 0x01;
       WriteFile(dir / "disk.d88.bak", other);
     },
     "disk.d88.bak.1", true},
    {"Empty",
     [](const std::filesystem::path& dir, const Bytes&) {
       WriteFile(dir / "disk.d88.bak", Bytes{});
     },
     "disk.d88.bak.1", true},
    {"AFolder",
     [](const std::filesystem::path& dir, const Bytes&) {
       std::filesystem::create_directory(dir / "disk.d88.bak");
     },
     "disk.d88.bak.1", true},
    {"DanglingLink",
     [](const std::filesystem::path& dir, const Bytes&) {
       std::filesystem::create_symlink("nowhere", dir / "disk.d88.bak");
     },
     "disk.d88.bak.1", true},
    {"LinkToDevNull",
     [](const std::filesystem::path& dir, const Bytes&) {
       std::filesystem::create_symlink("/dev/null", dir / "disk.d88.bak");
     },
     "disk.d88.bak.1", true},
    {"LinkToTheDisk",
     [](const std::filesystem::path& dir, const Bytes&) {
       std::filesystem::create_symlink("disk.d88", dir / "disk.d88.bak");
     },
     "disk.d88.bak.1", true},
    {"TwoTaken",
     [](const std::filesystem::path& dir, const Bytes&) {
       WriteFile(dir / "disk.d88.bak", Bytes{1});
       WriteFile(dir / "disk.d88.bak.1", Bytes{2});
     },
     "disk.d88.bak.2", true},
};

void PrintTo(const BackupCase& c, std::ostream* os) { *os << c.name; }

// Every entry of a folder: its kind, and a link's target or a file's bytes.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& dir) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_symlink()) {
      entries[name] = "link " + std::filesystem::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      entries[name] = "folder";
    } else {
      const Bytes bytes = ReadFile(entry.path());
      entries[name] = "file " + std::string(bytes.begin(), bytes.end());
    }
  }
  return entries;
}

class PutBackupTest : public testing::TestWithParam<BackupCase> {};

TEST_P(PutBackupTest, NoVersionIsLost) {
  const BackupCase& row = GetParam();
  Scene scene;
  row.prepare(scene.dir.Path(), scene.disk.bytes);
  std::map<std::string, std::string> want = Snapshot(scene.dir.Path());

  const d88test::ToolRun run =
      d88test::RunPut({"--json", "--in-place", "disk.d88"}, scene.dir.Path());
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const nlohmann::json report = nlohmann::json::parse(run.out);
  EXPECT_EQ(report["backup"]["file"], row.backup);
  EXPECT_EQ(report["backup"]["made"], row.made);

  // Everything as it was, but the disk edited and the backup made.
  const Bytes original = scene.disk.bytes;
  want["disk.d88"] = "file " + std::string(scene.want.begin(), scene.want.end());
  want[row.backup] = "file " + std::string(original.begin(), original.end());
  EXPECT_EQ(Snapshot(scene.dir.Path()), want);

  const d88test::ToolRun text = d88test::RunPut({"--check", "disk.d88"}, scene.dir.Path());
  EXPECT_EQ(text.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, PutBackupTest, testing::ValuesIn(BACKUP_CASES),
                         [](const testing::TestParamInfo<BackupCase>& info) {
                           return std::string(info.param.name);
                         });

// The text report names the backup made, or the one that holds the
// original already.
TEST(PutPosix, TextReportNamesTheBackup) {
  Scene scene;
  WriteFile(scene.dir / "disk.d88.bak", Bytes{1, 2, 3});
  d88test::ToolRun run = d88test::RunPut({"--in-place", "disk.d88"}, scene.dir.Path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("The original is kept as disk.d88.bak.1."), std::string::npos) << run.out;

  WriteFile(scene.dir / "disk.d88", scene.disk.bytes);
  std::filesystem::remove(scene.dir / "disk.d88.bak");
  std::filesystem::rename(scene.dir / "disk.d88.bak.1", scene.dir / "disk.d88.bak");
  run = d88test::RunPut({"--in-place", "disk.d88"}, scene.dir.Path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("disk.d88.bak holds the original already and is kept as it was."),
            std::string::npos)
      << run.out;
  EXPECT_EQ(ReadFile(scene.dir / "disk.d88.bak"), scene.disk.bytes);
}

// ---------------------------------------------------------------------------
// Owner, group and permission bits are kept; a disk that nobody may write
// is not replaced.

TEST(PutPosix, InPlaceKeepsOwnerGroupAndPermissions) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "giving a file to another owner needs a privileged process";
  }
  Scene scene;
  const std::string disk = d88test::Utf8(scene.dir / "disk.d88");
  ASSERT_EQ(chown(disk.c_str(), 4321, 8765), 0);
  ASSERT_EQ(chmod(disk.c_str(), 0604), 0);
  const d88test::ToolRun run = d88test::RunPut({"--in-place", "disk.d88"}, scene.dir.Path());
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(ReadFile(scene.dir / "disk.d88"), scene.want);
  for (const char* name : {"disk.d88", "disk.d88.bak"}) {
    struct stat status {};
    ASSERT_EQ(stat(d88test::Utf8(scene.dir / name).c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 4321u) << name;
    EXPECT_EQ(status.st_gid, 8765u) << name;
    EXPECT_EQ(status.st_mode & 07777, 0604u) << name;
  }
}

TEST(PutPosix, DiskThatNobodyMayWriteIsRefused) {
  Scene scene;
  ASSERT_EQ(chmod(d88test::Utf8(scene.dir / "disk.d88").c_str(), 0444), 0);
  const std::vector<std::string> before = ListDir(scene.dir.Path());
  for (const auto& args :
       {std::vector<std::string>{"--json", "--in-place", "disk.d88"},
        std::vector<std::string>{"--json", "--check", "--in-place", "disk.d88"}}) {
    const d88test::ToolRun run = d88test::RunPut(args, scene.dir.Path());
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    const nlohmann::json report = nlohmann::json::parse(run.out);
    EXPECT_EQ(report["result"], "refused");
    ASSERT_EQ(report["refusals"].size(), 1u);
    EXPECT_EQ(report["refusals"][0]["code"], "disk_read_only");
    EXPECT_EQ(ReadFile(scene.dir / "disk.d88"), scene.disk.bytes);
    EXPECT_EQ(ListDir(scene.dir.Path()), before);
  }
  // A new file may be made from it.
  const d88test::ToolRun run = d88test::RunPut({"-o", "new.d88", "disk.d88"}, scene.dir.Path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(scene.dir / "new.d88"), scene.want);
}

// ---------------------------------------------------------------------------
// Temporary files: removed when a signal ends the run, named short, and
// those of killed runs removed by a later run.

class PutSignalTest : public testing::TestWithParam<int> {};

TEST_P(PutSignalTest, EndingSignalRemovesTheTemporaries) {
  const int number = GetParam();
  TempDir dir;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ruraza::RemoveTemporariesOnSignal();
    ruraza::ReplacementFile first;
    ruraza::ReplacementFile second;
    const char byte = 'x';
    if (!first.Create(d88test::Utf8(dir / "disk.d88")) || !first.Write(&byte, 1) ||
        !second.Create(d88test::Utf8(dir / "disk.d88.bak")) || ListDir(dir.Path()).size() != 2) {
      _exit(3);
    }
    raise(number);
    _exit(4);  // not reached: the signal ends the process
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  EXPECT_EQ(WTERMSIG(status), number);
  EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Signals, PutSignalTest, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGINT    ? "SIGINT"
                                              : info.param == SIGTERM ? "SIGTERM"
                                                                      : "SIGHUP");
                         });

// A run removes the temporary files of runs that no longer run, and nothing
// else of that look.
TEST(PutPosix, LaterRunRemovesStaleTemporaries) {
  Scene scene;
  const pid_t gone = fork();
  ASSERT_GE(gone, 0);
  if (gone == 0) {
    _exit(0);
  }
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  const std::string stale = ".rz" + std::to_string(gone) + ".0.tmp";
  const std::string running = ".rz" + std::to_string(getpid()) + ".3.tmp";
  for (const std::string& name : {stale, running, std::string(".rzx.0.tmp"),
                                  std::string(".rz1.tmp"), std::string("rz7.0.tmp")}) {
    WriteFile(scene.dir / name, Bytes{1});
  }
  const d88test::ToolRun run = d88test::RunPut({"-o", "new.d88", "disk.d88"}, scene.dir.Path());
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> want{running,    ".rz1.tmp", ".rzx.0.tmp", "KUV04.BIN",
                                "disk.d88", "new.d88",  "rz7.0.tmp"};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(ListDir(scene.dir.Path()), want);
}

// Names as long as the folder takes: the temporary files' names are short.
TEST(PutPosix, LongDiskNamesWork) {
  Scene scene;
  const std::string name = std::string(247, 'd') + ".d88";  // 251 bytes; its .bak 255
  std::filesystem::rename(scene.dir / "disk.d88", scene.dir / name);
  const d88test::ToolRun run = d88test::RunPut({"--in-place", name}, scene.dir.Path());
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(ReadFile(scene.dir / name), scene.want);
  EXPECT_EQ(ReadFile(scene.dir / (name + ".bak")), scene.disk.bytes);
}

// ---------------------------------------------------------------------------
// Exit statuses: a patch that cannot be written changes nothing, as the exit
// status 2 says; a standard output that fails after the disk file is
// replaced says so.

TEST(PutPosix, PatchThatCannotBeWrittenChangesNothing) {
  for (const auto& args :
       {std::vector<std::string>{"--in-place", "--patch", "nodir/p.rzp", "disk.d88"},
        std::vector<std::string>{"--in-place", "--bps", "nodir/x.bps", "disk.d88"},
        std::vector<std::string>{"-o", "new.d88", "--bps", "nodir/x.bps", "disk.d88"},
        std::vector<std::string>{"-o", "new.d88", "--patch", "p.rzp", "--bps", "nodir/x",
                                 "disk.d88"}}) {
    Scene scene;
    const std::vector<std::string> before = ListDir(scene.dir.Path());
    const d88test::ToolRun run = d88test::RunPut(args, scene.dir.Path());
    EXPECT_EQ(run.status, 2) << run.out << run.err;
    EXPECT_NE(run.err.find("nodir/"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadFile(scene.dir / "disk.d88"), scene.disk.bytes);
    EXPECT_EQ(ListDir(scene.dir.Path()), before);
  }
}

// A patch named as the backup would be: both are written, neither over the
// other.
TEST(PutPosix, PatchNamedAsTheBackupTakesThatName) {
  Scene scene;
  const d88test::ToolRun run = d88test::RunPut(
      {"--json", "--in-place", "--patch", "disk.d88.bak", "disk.d88"}, scene.dir.Path());
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(nlohmann::json::parse(run.out)["backup"]["file"], "disk.d88.bak.1");
  EXPECT_EQ(ReadFile(scene.dir / "disk.d88"), scene.want);
  EXPECT_EQ(ReadFile(scene.dir / "disk.d88.bak.1"), scene.disk.bytes);
  const Bytes patch = ReadFile(scene.dir / "disk.d88.bak");
  EXPECT_EQ(std::string(patch.begin(), patch.end()).rfind("{", 0), 0u);
}

// ---------------------------------------------------------------------------
// Only regular files are read.

TEST(PutPosix, DevicesAreRefusedBeforeOpening) {
  Scene scene;
  d88test::ToolRun run = d88test::RunPut({"-o", "new.d88", "/dev/zero"}, scene.dir.Path());
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("ruraza-put: /dev/zero: not_a_file"), std::string::npos) << run.err;
  run = d88test::RunPut({"--apply", "/dev/zero", "disk.d88"}, scene.dir.Path());
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("ruraza-put: /dev/zero: not_a_file"), std::string::npos) << run.err;

  TempDir from;
  std::filesystem::create_symlink("/dev/zero", from / "KUV02.BIN");
  run = d88test::RunPut({"--from", d88test::Utf8(from.Path()), "-o", "new.d88", "disk.d88"},
                        scene.dir.Path());
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.out.find("not_a_file: KUV02.BIN is there but is not a regular file"),
            std::string::npos)
      << run.out;
  EXPECT_FALSE(std::filesystem::exists(scene.dir / "new.d88"));
}

// A name of the five that is a dangling link or a socket is refused as
// not_a_file, never left out in silence: the other files are not written.
TEST(PutPosix, NamesThatAreNoFileAreRefused) {
  Scene scene;
  std::filesystem::create_symlink("nowhere", scene.dir / "KUV02.BIN");
  d88test::ToolRun run = d88test::RunPut({"-o", "new.d88", "disk.d88"}, scene.dir.Path());
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("not_a_file: KUV02.BIN is there but is not a regular file"),
            std::string::npos)
      << run.out;
  EXPECT_FALSE(std::filesystem::exists(scene.dir / "new.d88"));

  std::filesystem::remove(scene.dir / "KUV02.BIN");
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = d88test::Utf8(scene.dir / "KUV05.BIN");
  if (path.size() >= sizeof(address.sun_path)) {
    close(sock);
    GTEST_SKIP() << "the scratch folder's path is too long for a socket";
  }
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  run = d88test::RunPut({"--json", "disk.d88"}, scene.dir.Path());
  close(sock);
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  const nlohmann::json doc = nlohmann::json::parse(run.out);
  ASSERT_EQ(doc["refusals"].size(), 1u) << run.out;
  EXPECT_EQ(doc["refusals"][0]["code"], "not_a_file");
  EXPECT_EQ(doc["refusals"][0]["file"], "KUV05.BIN");
}

// A patch larger than 16 MiB is refused unread (a sparse file: reading it
// would take its whole size).
TEST(PutPosix, HugePatchIsRefusedUnread) {
  Scene scene;
  d88test::WriteSparseFile(scene.dir / "big.rzp", (std::uint64_t{16} << 20) + 1, {{0, Bytes{'{'}}});
  const d88test::ToolRun run =
      d88test::RunPut({"--apply", "big.rzp", "disk.d88"}, scene.dir.Path());
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find(std::string("ruraza-put: big.rzp: ") + std::strerror(EFBIG)),
            std::string::npos)
      << run.err;
}

}  // namespace
