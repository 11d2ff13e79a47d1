// Whole runs of the built ruraza program in a fresh folder: the five output
// files, byte for byte, what it prints, and its exit status.

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/run_tool.h"
#include "tests/test_support.h"
#include "tool/run.h"

namespace {

using d88test::Bytes;
using d88test::Concat;
using d88test::ImageSpec;
using d88test::SectorData;
using d88test::Slice;
using d88test::TempDir;

using Outputs = std::map<std::string, Bytes>;

const char* const NAMES[] = {"KUV01.BIN", "KUV02.BIN", "KUV03.BIN", "KUV04.BIN", "KUV05.BIN"};

const std::string ALL_CREATED =
    "KUV01.BIN was created.\nKUV02.BIN was created.\nKUV03.BIN was created.\n"
    "KUV04.BIN was created.\nKUV05.BIN was created.\n";

// Sectors R in `rs` of one track, back to back.
Bytes Sectors(const ImageSpec& image, std::int32_t track, std::uint8_t c, std::uint8_t h,
              std::vector<std::uint8_t> rs) {
  std::vector<Bytes> parts;
  for (const std::uint8_t r : rs) {
    parts.push_back(SectorData(image, track, c, h, r));
  }
  return Concat(parts);
}

Bytes Zeros(std::size_t count) { return Bytes(count, 0); }

// Image 0's 4096-byte run from track 1 (C 0, H 1), R4: R4..R9, then R1, R2
// of track 2 (C 1, H 0).
Bytes RunFromR4(const ImageSpec& image0) {
  return Concat({Sectors(image0, 1, 0, 1, {4, 5, 6, 7, 8, 9}), Sectors(image0, 2, 1, 0, {1, 2})});
}

// What a run over a well-formed file of two images writes.
Outputs TwoImageOutputs(const ImageSpec& image0, const ImageSpec& image1) {
  return {
      {"KUV01.BIN", Sectors(image1, 7, 3, 1, {6, 7, 8, 9})},
      {"KUV02.BIN",
       Concat({Sectors(image0, 1, 0, 1, {6, 7, 8, 9}), Sectors(image0, 2, 1, 0, {1})})},
      {"KUV03.BIN", Slice(RunFromR4(image0), 268, 768)},
      {"KUV04.BIN", Sectors(image1, 41, 20, 1, {2, 3, 4, 5, 6, 7})},
      {"KUV05.BIN", Concat({Zeros(185), Slice(SectorData(image1, 20, 10, 0, 3), 185, 200)})},
  };
}

// What a run over a well-formed file of one image writes: jobs 1, 4 and 5
// find no image, so they write what the buffer holds.
Outputs OneImageOutputs(const ImageSpec& image0) {
  Outputs outputs = TwoImageOutputs(image0, image0);
  outputs["KUV01.BIN"] = Zeros(2048);
  outputs["KUV04.BIN"] = Slice(RunFromR4(image0), 0, 3072);
  outputs["KUV05.BIN"] = Concat({Zeros(185), Slice(SectorData(image0, 1, 0, 1, 4), 185, 200)});
  return outputs;
}

const ImageSpec& Image0() {
  static const ImageSpec image = d88test::UniformImage(100, 44, "DISK A");
  return image;
}

const ImageSpec& Image1() {
  static const ImageSpec image = d88test::UniformImage(200, 44, "DISK B");
  return image;
}

class ToolRunTest : public ::testing::Test {
 protected:
  // Writes `disk` as disk.d88 in the work folder and runs ruraza on it.
  d88test::ToolRun RunOn(const Bytes& disk, const std::string& name = "disk.d88") {
    diskBytes = disk;
    diskPath = work / name;
    d88test::WriteFile(diskPath, disk);
    return d88test::RunTool({name}, work.Path());
  }

  // The output files present in the work folder.
  Outputs Written() {
    Outputs written;
    for (const char* name : NAMES) {
      if (std::filesystem::is_regular_file(work / name)) {
        written[name] = d88test::ReadFile(work / name);
      }
    }
    return written;
  }

  void ExpectDiskUnchanged() { EXPECT_EQ(d88test::ReadFile(diskPath), diskBytes); }

  TempDir work;
  std::filesystem::path diskPath;
  Bytes diskBytes;
};

TEST_F(ToolRunTest, TwoImagesGiveTheFiveBlocks) {
  const d88test::ToolRun run = RunOn(d88test::BuildD88({Image0(), Image1()}));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, ALL_CREATED);
  EXPECT_EQ(run.err, "");

  const Outputs written = Written();
  EXPECT_EQ(written, TwoImageOutputs(Image0(), Image1()));
  const std::size_t sizes[] = {2048, 2560, 768, 3072, 385};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(written.at(NAMES[i]).size(), sizes[i]) << NAMES[i];
  }
  // The zero prefix of KUV05.BIN hides data that is not zero.
  EXPECT_NE(Slice(SectorData(Image1(), 20, 10, 0, 3), 0, 185), Zeros(185));
  ExpectDiskUnchanged();
}

TEST_F(ToolRunTest, OneImageLeavesEarlierRunsInTheBuffer) {
  const d88test::ToolRun run = RunOn(d88test::BuildD88({Image0()}));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, ALL_CREATED);
  EXPECT_EQ(Written(), OneImageOutputs(Image0()));
}

// Bytes that are no D88 file but hold one whole image header's worth, with
// a write-protect byte and a media type that disks have, are read as an
// image: ruraza writes what its runs find there, mostly zeros.
TEST_F(ToolRunTest, FileOfOneHeaderOfNoiseIsAnImageOfNothing) {
  Bytes noise(688, 0x55);
  noise[0x1A] = 0x10;  // write-protected
  noise[0x1B] = 0x20;  // 2HD
  const d88test::ToolRun run = RunOn(noise);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, ALL_CREATED);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Written(), (Outputs{{"KUV01.BIN", Zeros(2048)},
                                {"KUV02.BIN", Zeros(2560)},
                                {"KUV03.BIN", Zeros(768)},
                                {"KUV04.BIN", Zeros(3072)},
                                {"KUV05.BIN", Zeros(385)}}));
}

TEST_F(ToolRunTest, MissingSectorKeepsWhatEarlierJobsRead) {
  // Image 0 lacks R6 of track 1: job 2 reads nothing and writes job 1's run;
  // job 3 reads R4 and R5 over it.
  ImageSpec holed = Image0();
  auto& track1 = holed.tracks[1].sectors;
  track1.erase(track1.begin() + 5);
  ASSERT_EQ(track1[5].r, 7);

  const d88test::ToolRun run = RunOn(d88test::BuildD88({holed, Image1()}));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, ALL_CREATED);

  const Bytes job1Run =
      Concat({Sectors(Image1(), 7, 3, 1, {6, 7, 8, 9}), Sectors(Image1(), 8, 4, 0, {1, 2, 3, 4})});
  Outputs expected = TwoImageOutputs(Image0(), Image1());
  expected["KUV02.BIN"] = Slice(job1Run, 0, 2560);
  expected["KUV03.BIN"] =
      Concat({Slice(Sectors(Image0(), 1, 0, 1, {4, 5}), 268, 756), Slice(job1Run, 1024, 12)});
  EXPECT_EQ(Written(), expected);
}

TEST_F(ToolRunTest, ExistingOutputsAreReplaced) {
  d88test::WriteFile(work / "KUV02.BIN", Bytes(10000, 0x77));
  d88test::WriteFile(work / "KUV05.BIN", Bytes(386, 0x77));
  const d88test::ToolRun run = RunOn(d88test::BuildD88({Image0(), Image1()}));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(Written(), TwoImageOutputs(Image0(), Image1()));
}

// ----------------------------------------------------------------------------
// Output files that cannot be written. The run goes on with the other jobs
// (their reads included) and ends with status 1.

std::string CreatedLinesExcept(const std::string& name) {
  std::string lines;
  for (const char* each : NAMES) {
    if (each != name) {
      lines += std::string(each) + " was created.\n";
    }
  }
  return lines;
}

Outputs Without(Outputs outputs, const std::string& name) {
  outputs.erase(name);
  return outputs;
}

TEST_F(ToolRunTest, FolderInTheWayOfAnOutput) {
  // One image, so KUV04.BIN shows that job 3 still read its run.
  std::filesystem::create_directory(work / "KUV03.BIN");
  const d88test::ToolRun run = RunOn(d88test::BuildD88({Image0()}));

  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, CreatedLinesExcept("KUV03.BIN"));
  EXPECT_EQ(run.err, "ruraza: KUV03.BIN: " + std::string(std::strerror(EISDIR)) + "\n");
  EXPECT_EQ(Written(), Without(OneImageOutputs(Image0()), "KUV03.BIN"));
  EXPECT_TRUE(std::filesystem::is_empty(work / "KUV03.BIN"));
  ExpectDiskUnchanged();
}

TEST_F(ToolRunTest, ReadOnlyOutputInTheWay) {
  const std::filesystem::path kept = work / "KUV02.BIN";
  d88test::WriteFile(kept, Bytes(10, 0x77));
  const auto writable = std::filesystem::status(kept).permissions();
  std::filesystem::permissions(kept, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
  if (std::ofstream(kept, std::ios::app).is_open()) {
    std::filesystem::permissions(kept, writable);
    GTEST_SKIP() << "this process may write a read-only file (root, or wine run by root)";
  }
  const d88test::ToolRun run = RunOn(d88test::BuildD88({Image0(), Image1()}));
  std::filesystem::permissions(kept, writable);

  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, CreatedLinesExcept("KUV02.BIN"));
  EXPECT_EQ(run.err, "ruraza: KUV02.BIN: " + std::string(std::strerror(EACCES)) + "\n");
  Outputs expected = TwoImageOutputs(Image0(), Image1());
  expected["KUV02.BIN"] = Bytes(10, 0x77);  // neither written nor removed
  EXPECT_EQ(Written(), expected);
  ExpectDiskUnchanged();
}

#ifdef _WIN32
// Windows: a file that another process holds open without sharing cannot be
// opened for writing (a sharing violation), even by an administrator.
TEST_F(ToolRunTest, LockedOutputInTheWay) {
  const std::filesystem::path locked = work / "KUV04.BIN";
  d88test::WriteFile(locked, Bytes(10, 0x77));
  const HANDLE holder = CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  const d88test::ToolRun run = RunOn(d88test::BuildD88({Image0(), Image1()}));
  CloseHandle(holder);

  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, CreatedLinesExcept("KUV04.BIN"));
  EXPECT_EQ(run.err, "ruraza: KUV04.BIN: " + std::string(std::strerror(EACCES)) + "\n");
  Outputs expected = TwoImageOutputs(Image0(), Image1());
  expected["KUV04.BIN"] = Bytes(10, 0x77);
  EXPECT_EQ(Written(), expected);
}
#else
// POSIX: an output name that exists and is no regular file, itself or
// through a symbolic link, is refused without being opened (a FIFO would
// wait for a reader for ever, /dev/full fails every write) and stays as it
// is; the other jobs still run.
struct NotAFileCase {
  const char* label;
  std::function<void(const std::filesystem::path& output)> make;
  std::string reason;
};

void PrintTo(const NotAFileCase& c, std::ostream* os) { *os << c.label; }

class NotAFileOutputTest : public ToolRunTest,
                           public ::testing::WithParamInterface<NotAFileCase> {};

TEST_P(NotAFileOutputTest, IsRefusedWithoutOpeningIt) {
  const std::filesystem::path output = work / "KUV02.BIN";
  GetParam().make(output);
  const auto kind = std::filesystem::symlink_status(output).type();
  const d88test::ToolRun run = RunOn(d88test::BuildD88({Image0(), Image1()}));

  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, CreatedLinesExcept("KUV02.BIN"));
  EXPECT_EQ(run.err, "ruraza: KUV02.BIN: " + GetParam().reason + "\n");
  EXPECT_EQ(std::filesystem::symlink_status(output).type(), kind);
  EXPECT_EQ(Written(), Without(TwoImageOutputs(Image0(), Image1()), "KUV02.BIN"));
  ExpectDiskUnchanged();
}

void MakeFifo(const std::filesystem::path& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }

const NotAFileCase NOT_A_FILE_CASES[] = {
    {"Fifo", MakeFifo, "not a regular file; not written"},
    {"LinkToFifo",
     [](const std::filesystem::path& output) {
       MakeFifo(output.parent_path() / "fifo");
       std::filesystem::create_symlink("fifo", output);
     },
     "not a regular file; not written"},
    {"LinkToFullDevice",
     [](const std::filesystem::path& output) {
       ASSERT_TRUE(std::filesystem::exists("/dev/full"));
       std::filesystem::create_symlink("/dev/full", output);
     },
     "not a regular file; not written"},
    {"LinkToFolder",
     [](const std::filesystem::path& output) {
       std::filesystem::create_directory(output.parent_path() / "folder");
       std::filesystem::create_symlink("folder", output);
     },
     std::strerror(EISDIR)},
};

INSTANTIATE_TEST_SUITE_P(Names, NotAFileOutputTest, ::testing::ValuesIn(NOT_A_FILE_CASES),
                         [](const auto& info) { return std::string(info.param.label); });

// POSIX: with a file-size limit of 1024 bytes (ulimit -f 1), the three
// larger outputs cannot be written: each fails with the system's reason
// (the process is not killed by SIGXFSZ), its previous good copy stays as it
// was and no temporary file is left; the two smaller ones are replaced.
TEST_F(ToolRunTest, FileSizeLimitKeepsThePreviousOutputs) {
  const Bytes disk = d88test::BuildD88({Image0(), Image1()});
  d88test::WriteFile(work / "disk.d88", disk);
  Outputs previous;
  for (std::uint32_t job = 0; job < 5; ++job) {
    previous[NAMES[job]] = d88test::Pattern(job, 4000);
    d88test::WriteFile(work / NAMES[job], previous[NAMES[job]]);
  }

  // The limit is the test process's own while the program runs, which
  // inherits it; this process writes no file meanwhile.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit limited = saved;
  limited.rlim_cur = 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const d88test::ToolRun run = d88test::RunTool({"disk.d88"}, work.Path());
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);

  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "KUV03.BIN was created.\nKUV05.BIN was created.\n");
  const std::string tooLarge = std::strerror(EFBIG);
  EXPECT_EQ(run.err, "ruraza: KUV01.BIN: " + tooLarge + "\nruraza: KUV02.BIN: " + tooLarge +
                         "\nruraza: KUV04.BIN: " + tooLarge + "\n");
  Outputs expected = TwoImageOutputs(Image0(), Image1());
  for (const char* kept : {"KUV01.BIN", "KUV02.BIN", "KUV04.BIN"}) {
    expected[kept] = previous[kept];
  }
  EXPECT_EQ(Written(), expected);
  EXPECT_EQ(d88test::ListDir(work.Path()),
            (std::vector<std::string>{"KUV01.BIN", "KUV02.BIN", "KUV03.BIN", "KUV04.BIN",
                                      "KUV05.BIN", "disk.d88"}));
  EXPECT_EQ(d88test::ReadFile(work / "disk.d88"), disk);
}

// POSIX: an output that is a symbolic link is replaced at the file the link
// names, and the link stays; a replaced file keeps its permission bits.
TEST_F(ToolRunTest, ReplacedOutputsKeepTheirLinksAndPermissions) {
  std::filesystem::create_directory(work / "kept");
  d88test::WriteFile(work / "kept" / "three.bin", Bytes(10, 0x77));
  std::filesystem::create_symlink("kept/three.bin", work / "KUV03.BIN");
  d88test::WriteFile(work / "KUV04.BIN", Bytes(10, 0x77));
  ASSERT_EQ(chmod((work / "kept" / "three.bin").c_str(), 0640), 0);
  ASSERT_EQ(chmod((work / "KUV04.BIN").c_str(), 0604), 0);

  const d88test::ToolRun run = RunOn(d88test::BuildD88({Image0(), Image1()}));

  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Written(), TwoImageOutputs(Image0(), Image1()));
  EXPECT_TRUE(std::filesystem::is_symlink(work / "KUV03.BIN"));
  EXPECT_EQ(std::filesystem::read_symlink(work / "KUV03.BIN"), "kept/three.bin");
  EXPECT_EQ(d88test::ListDir(work / "kept"), std::vector<std::string>{"three.bin"});
  struct stat status {};
  ASSERT_EQ(stat((work / "kept" / "three.bin").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  ASSERT_EQ(stat((work / "KUV04.BIN").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0604u);
}
#endif

#ifndef _WIN32
// POSIX: standard output on a full device. The five files are still written;
// the lost progress lines are a failure.
TEST_F(ToolRunTest, StandardOutputThatFailsIsReported) {
  ASSERT_TRUE(std::filesystem::exists("/dev/full"));
  diskBytes = d88test::BuildD88({Image0(), Image1()});
  diskPath = work / "disk.d88";
  d88test::WriteFile(diskPath, diskBytes);
  const d88test::ToolRun run = d88test::RunTool({"disk.d88"}, work.Path(), "/dev/full");

  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "ruraza: standard output: " + std::string(std::strerror(ENOSPC)) + "\n");
  EXPECT_EQ(Written(), TwoImageOutputs(Image0(), Image1()));
  ExpectDiskUnchanged();
}
#endif

// ----------------------------------------------------------------------------
// A disk file that changes while it is read (the run in-process, the change
// made once the file is open): the outputs and progress lines are as ever,
// the change is reported last and the status is 1.

// What was written to `file`, from its start.
std::string Contents(std::FILE* file) {
  std::rewind(file);
  std::string text;
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
    text += static_cast<char>(c);
  }
  return text;
}

class ChangedDiskTest : public ToolRunTest {
 protected:
  // Runs ruraza in-process in the work folder on disk.d88, calling `change`
  // once the file is open; returns the status, with `out` and `err` filled.
  int RunChanging(const std::function<void()>& change) {
    d88test::WriteFile(work / "disk.d88", d88test::BuildD88({Image0(), Image1()}));
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(work.Path());
    // Captured in files outside the work folder.
    const TempDir capture;
    std::FILE* outFile = std::fopen((capture / "out").u8string().c_str(), "w+b");
    std::FILE* errFile = std::fopen((capture / "err").u8string().c_str(), "w+b");
    const int status = ruraza::RunRuraza({"ruraza", "disk.d88"}, outFile, errFile, change);
    std::filesystem::current_path(previous);
    out = Contents(outFile);
    err = Contents(errFile);
    std::fclose(outFile);
    std::fclose(errFile);
    return status;
  }

  std::string out;
  std::string err;
};

TEST_F(ChangedDiskTest, UnchangedFileEndsWell) {
  EXPECT_EQ(RunChanging([] {}), 0);
  EXPECT_EQ(out, ALL_CREATED);
  EXPECT_EQ(err, "");
}

TEST_F(ChangedDiskTest, GrownFileIsReported) {
  EXPECT_EQ(RunChanging([this] {
              std::ofstream(work / "disk.d88", std::ios::binary | std::ios::app) << 'x';
            }),
            1);
  EXPECT_EQ(out, ALL_CREATED);
  EXPECT_EQ(err, "ruraza: disk.d88: changed while it was read\n");
  EXPECT_EQ(Written(), TwoImageOutputs(Image0(), Image1()));
}

TEST_F(ChangedDiskTest, RewrittenFileOfTheSameSizeIsReported) {
  EXPECT_EQ(RunChanging([this] {
              const auto size = std::filesystem::file_size(work / "disk.d88");
              const auto then = std::filesystem::last_write_time(work / "disk.d88");
              std::filesystem::resize_file(work / "disk.d88", size);
              std::filesystem::last_write_time(work / "disk.d88", then - std::chrono::seconds(10));
            }),
            1);
  EXPECT_EQ(err, "ruraza: disk.d88: changed while it was read\n");
}

struct InputCase {
  const char* label;
  const char* output;  // the output name that refers to the disk file
  std::function<void(const std::filesystem::path& folder)> link;  // makes it so; may be empty
};

void PrintTo(const InputCase& c, std::ostream* os) { *os << c.label; }

class InputNamedAsOutputTest : public ToolRunTest,
                               public ::testing::WithParamInterface<InputCase> {};

TEST_P(InputNamedAsOutputTest, IsNeverOverwritten) {
  const InputCase& input = GetParam();
  const Bytes disk = d88test::BuildD88({Image0(), Image1()});
  d88test::ToolRun run;
  if (input.link) {
    d88test::WriteFile(work / "disk.d88", disk);
    input.link(work.Path());
    run = RunOn(disk);
  } else {
    run = RunOn(disk, input.output);
  }

  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, CreatedLinesExcept(input.output));
  EXPECT_EQ(run.err, "ruraza: " + std::string(input.output) +
                         ": would overwrite the input file; not written\n");
  ExpectDiskUnchanged();
  EXPECT_EQ(d88test::ReadFile(work / input.output), disk);
  Outputs expected = TwoImageOutputs(Image0(), Image1());
  expected[input.output] = disk;
  EXPECT_EQ(Written(), expected);
}

const InputCase INPUT_CASES[] = {
    {"SameName", "KUV01.BIN", {}},
    {"HardLink", "KUV05.BIN",
     [](const std::filesystem::path& folder) {
       std::filesystem::create_hard_link(folder / "disk.d88", folder / "KUV05.BIN");
     }},
#ifndef _WIN32
    // POSIX: a symbolic link (Windows makes them only with a privilege).
    {"Symlink", "KUV04.BIN",
     [](const std::filesystem::path& folder) {
       std::filesystem::create_symlink("disk.d88", folder / "KUV04.BIN");
     }},
#endif
};

INSTANTIATE_TEST_SUITE_P(Links, InputNamedAsOutputTest, ::testing::ValuesIn(INPUT_CASES),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
