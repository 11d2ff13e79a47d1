// What ruraza-inspect says of the disk file as a whole: whether it looks like
// a D88 disk image at all, the problems of the file (no image, one image,
// disks in the wrong order), and the checksums of the file, its images and
// the five outputs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "d88/verdict.h"
#include "digest/checksum.h"
#include "inspect/file_report.h"
#include "inspect/report.h"
#include "tests/inspect_in_process.h"
#include "tests/run_tool.h"
#include "tests/test_support.h"
#include "text/disk_order.h"
#include "text/shell_quote.h"
#include "text/shift_jis.h"

namespace {

using d88test::Bytes;
using d88test::ImageSpec;
using d88test::TempDir;
using Json = nlohmann::json;
using d88::MAX_PLAUSIBLE_DISK_SIZE;

ImageSpec Disk(const std::string& name, std::uint32_t seed = 600) {
  return d88test::UniformImage(seed, 44, name);
}

struct Inspected {
  d88test::ToolRun text;
  d88test::ToolRun json;
  Json report;
};

// Both forms of the report on `disk`.
Inspected Inspect(const Bytes& disk) {
  TempDir work;
  d88test::WriteFile(work / "disk.d88", disk);
  d88test::ToolRun text = d88test::InspectInProcess({"disk.d88"}, work.Path());
  d88test::ToolRun json = d88test::InspectInProcess({"--json", "disk.d88"}, work.Path());
  Json report = Json::parse(json.out);
  return Inspected{std::move(text), std::move(json), std::move(report)};
}

std::vector<std::string> Codes(const Json& problems) {
  std::vector<std::string> codes;
  for (const Json& problem : problems) {
    codes.push_back(problem.at("code"));
  }
  return codes;
}

// `text` with every line break as a space, so that wrapped sentences match.
std::string Flat(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

// `text` with every run of spaces as one, so that wrapped and indented
// lines match.
std::string Squeezed(const std::string& text) {
  std::string squeezed;
  for (const char c : text) {
    if (c != ' ' || squeezed.empty() || squeezed.back() != ' ') {
      squeezed += c;
    }
  }
  return squeezed;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// ----------------------------------------------------------------------------
// Does it look like a D88 disk image?

struct LooksCase {
  const char* label;
  std::function<Bytes()> file;
  bool looks;
  std::vector<std::string> reasons;  // codes of the problems that say why not
  int status;                        // the exit status, which keeps its meaning
  bool written = true;               // ruraza writes its files from it
  // The verdict's reasons (not_d88_reasons), in order; those of image 0
  // are said of it ("image 0: ...").
  std::vector<std::string> verdict = {};
  std::vector<std::string> ofImage0 = {};
};

void PrintTo(const LooksCase& c, std::ostream* os) { *os << c.label; }

class LooksLikeD88Test : public ::testing::TestWithParam<LooksCase> {};

TEST_P(LooksLikeD88Test, OpensTheReportWithTheVerdict) {
  const LooksCase& test = GetParam();
  const Inspected inspected = Inspect(test.file());
  EXPECT_EQ(inspected.report["looks_like_d88"], test.looks);
  EXPECT_EQ(inspected.json.status, test.status);
  EXPECT_EQ(inspected.text.status, test.status);
  const std::string text = Flat(inspected.text.out);
  for (const Json& output : inspected.report["outputs"]) {
    EXPECT_EQ(output["written"], test.written) << output["file"];
  }
  EXPECT_EQ(Contains(text, "ruraza writes nothing for this file"), !test.written)
      << inspected.text.out;
  const std::size_t verdict = text.find("disk.d88 does not look like a D88 disk image");
  if (test.looks) {
    EXPECT_EQ(verdict, std::string::npos) << inspected.text.out;
    EXPECT_EQ(inspected.report["not_d88_reasons"], Json::array());
    EXPECT_TRUE(inspected.report["not_d88_text"].is_null());
    return;
  }
  // The verdict comes right after the file's facts, before the images.
  EXPECT_LT(verdict, text.find("   #  offset"));
  EXPECT_EQ(inspected.report["not_d88_text"], "disk.d88 does not look like a D88 disk image:");
  std::vector<std::string> said;
  std::vector<std::string> saidOfImage0;
  for (const Json& reason : inspected.report["not_d88_reasons"]) {
    said.push_back(reason["code"]);
    const std::string words = reason["text"];
    if (words.rfind("image 0: ", 0) == 0) {
      saidOfImage0.push_back(reason["code"]);
    }
    // The same words in both reports.
    EXPECT_TRUE(Contains(Squeezed(text), Squeezed("- " + words))) << words;
  }
  EXPECT_EQ(said, test.verdict);
  EXPECT_EQ(saidOfImage0, test.ofImage0);
  EXPECT_FALSE(Contains(text, "A.d88 B.d88")) << "no join advice for a file that is no disk";
  std::vector<std::string> reasons;
  for (const Json& image : inspected.report["images"]) {
    for (const std::string& code : Codes(image["problems"])) {
      if (image["index"] == 0 && code != "image_beyond_file") {
        reasons.push_back(code);
      }
    }
  }
  for (const std::string& code : Codes(inspected.report["problems"])) {
    reasons.push_back(code);
  }
  EXPECT_EQ(reasons, test.reasons);
}

Bytes TwoDisks() { return d88test::BuildD88({Disk("GAME A"), Disk("GAME B", 700)}); }

Bytes Spoiled(const std::function<void(ImageSpec&)>& spoil) {
  ImageSpec first = Disk("GAME A");
  spoil(first);
  return d88test::BuildD88({first, Disk("GAME B", 700)});
}

// A ZIP archive that stores a disk image under a name of 16 characters: its
// header's name length puts 0x10 (write-protected) and 0x00 (2D) where an
// image header has those bytes, so only the signature tells.
Bytes Zip() {
  const Bytes disk = TwoDisks();
  const std::string name = "GAME-DISK-AB.D88";
  Bytes zip = {'P', 'K', 3, 4, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // stored, no time
  zip.resize(zip.size() + 4, 0xAB);                             // CRC-32, not checked
  for (int i = 0; i < 2; ++i) {                                 // stored and full size
    for (int shift = 0; shift < 32; shift += 8) {
      zip.push_back(static_cast<std::uint8_t>(disk.size() >> shift));
    }
  }
  zip.push_back(static_cast<std::uint8_t>(name.size()));
  zip.insert(zip.end(), {0, 0, 0});  // name length's high byte, no extra field
  zip.insert(zip.end(), name.begin(), name.end());
  zip.insert(zip.end(), disk.begin(), disk.end());
  return zip;
}

// A PNG file: signature and the start of its header chunk, 8-bit RGB.
// Its bytes 0x1A and 0x1B (compression and filter method, 0) are those of a
// writable 2D disk, so ruraza would write from it; the disk size there (the
// interlace byte and the chunk's CRC) is no disk's.
Bytes Png() {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I',  'H',  'D',  'R', 0,
               0,    1,   0,   0,   0,    1,    0,    8,    2, 0, 0, 0,  0xDE, 0xAD, 0xBE, 0xEF};
  png.resize(4000, 0x5A);
  return png;
}

// A text file longer than one image header.
Bytes Text() {
  std::string text;
  while (text.size() < 2000) {
    text += "# A README, which is no disk image at all.\n";
  }
  return Bytes(text.begin(), text.end());
}

const LooksCase LOOKS_CASES[] = {
    {"TwoDisks", TwoDisks, true, {}, 0},
    {"OneDisk", [] { return d88test::BuildD88({Disk("GAME")}); }, true, {}, 1},
    {"EveryKnownMediaAndProtection",
     [] {
       return Spoiled([](ImageSpec& i) {
         i.mediaType = 0x40;
         i.headerBytes[0x1A] = 0x10;
       });
     },
     true,
     {},
     0},
    {"EmptyFile", [] { return Bytes{}; }, false, {"no_image"}, 1, false, {"no_image"}},
    {"HundredBytes", [] { return Bytes(100, 0x55); }, false, {"no_image"}, 1, false, {"no_image"}},
    {"TextFile",
     Text,
     false,
     {"media_type_unknown", "write_protect_unknown", "disk_size_implausible"},
     1,
     false,
     {"media_type_unknown", "write_protect_unknown", "disk_size_implausible"},
     {"media_type_unknown", "write_protect_unknown"}},
    {"ZipOfADisk",
     Zip,
     false,
     {"archive_file", "disk_size_implausible"},
     1,
     false,
     {"archive_file", "disk_size_implausible"}},
    {"Png",
     Png,
     false,
     {"disk_size_top_bit", "other_file_type", "disk_size_implausible"},
     1,
     true,
     {"other_file_type", "disk_size_implausible"}},
    {"DiskSizeOver4MiB",
     [] { return Spoiled([](ImageSpec& i) { i.diskSize = MAX_PLAUSIBLE_DISK_SIZE + 1; }); },
     false,
     {"disk_size_implausible"},
     1,
     true,
     {"disk_size_implausible"}},
    {"DiskSizeOf4MiB",  // a plausible size, though this file is smaller: cut short
     [] { return Spoiled([](ImageSpec& i) { i.diskSize = MAX_PLAUSIBLE_DISK_SIZE; }); },
     true,
     {"file_cut_short", "one_image"},
     1},
    {"MediaTypeUnknown",
     [] { return Spoiled([](ImageSpec& i) { i.mediaType = 0x41; }); },
     false,
     {"media_type_unknown"},
     0,
     true,
     {"media_type_unknown"},
     {"media_type_unknown"}},
    {"WriteProtectUnknown",
     [] { return Spoiled([](ImageSpec& i) { i.headerBytes[0x1A] = 0xFF; }); },
     false,
     {"write_protect_unknown"},
     0,
     true,
     {"write_protect_unknown"},
     {"write_protect_unknown"}},
    {"DiskSizeBelowTheHeader",
     [] {
       // Image 0 claims 600 bytes: the file then holds an image at 600 too.
       ImageSpec first = Disk("GAME A");
       first.diskSize = 600;
       return d88test::BuildD88({first});
     },
     false,
     {"disk_size_below_header"},
     1,
     true,
     {"disk_size_below_header"},
     {"disk_size_below_header"}},
};

INSTANTIATE_TEST_SUITE_P(Files, LooksLikeD88Test, ::testing::ValuesIn(LOOKS_CASES),
                         [](const auto& info) { return std::string(info.param.label); });

// ----------------------------------------------------------------------------
// The problems of the file.

// The command that joins two disk files on this system.
#ifdef _WIN32
const std::string JOIN = "copy /b A.d88 + B.d88 AB.d88";
#else
const std::string JOIN = "cat A.d88 B.d88 > AB.d88";
#endif

TEST(FileProblemTest, OneImageNamesWhatIsMissingAndHowToJoin) {
  const Inspected inspected = Inspect(d88test::BuildD88({Disk("GAME")}));
  const Json& problems = inspected.report["problems"];
  ASSERT_EQ(Codes(problems), std::vector<std::string>{"one_image"});
  EXPECT_EQ(problems[0]["command"], JOIN);
  EXPECT_TRUE(Contains(problems[0]["text"], "KUV01.BIN, KUV04.BIN and KUV05.BIN need image 1"));
  const std::string text = Flat(inspected.text.out);
  EXPECT_TRUE(Contains(text, "KUV01.BIN, KUV04.BIN and KUV05.BIN need image 1, which is missing."))
      << inspected.text.out;
  EXPECT_TRUE(Contains(inspected.text.out, "\n    " + JOIN + "\n"));
}

TEST(FileProblemTest, TwoGoodDisksHaveNone) {
  EXPECT_EQ(Inspect(TwoDisks()).report["problems"], Json::array());
}

struct OrderCase {
  const char* label;
  std::string first;   // name of image 0
  std::string second;  // name of image 1
  bool outOfOrder;
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.label; }

class OrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(OrderTest, DisksNamedInTheWrongOrderAreCalledOut) {
  const OrderCase& test = GetParam();
  const Inspected inspected =
      Inspect(d88test::BuildD88({Disk(test.first), Disk(test.second, 700)}));
  const Json& problems = inspected.report["problems"];
  if (!test.outOfOrder) {
    EXPECT_EQ(problems, Json::array());
    EXPECT_TRUE(inspected.report["wrong_disks"].is_null());
    EXPECT_EQ(inspected.json.status, 0);
    EXPECT_EQ(inspected.text.status, 0);
    return;
  }
  ASSERT_EQ(Codes(problems), std::vector<std::string>{"images_out_of_order"});
  // Where to split: image 1's offset, the length of image 0.
  const std::size_t split = d88test::BuildImage(Disk(test.first)).size();
  EXPECT_EQ(problems[0]["split_at"], split);
  EXPECT_EQ(inspected.report["wrong_disks"],
            (Json{{"code", "images_out_of_order"}, {"swapped", true}, {"swap_at", split}}));
  // The text report says so before anything else, naming both images.
  const std::string text = Flat(inspected.text.out);
  const std::size_t said = text.find("the disks are in the wrong order");
  EXPECT_LT(said, text.find("   #  offset"));
  EXPECT_TRUE(Contains(text, "\"" + text::ShiftJisToUtf8(test.first) + "\"")) << inspected.text.out;
  EXPECT_TRUE(Contains(text, "\"" + text::ShiftJisToUtf8(test.second) + "\""));
  // Every output is still complete: the files are read, from the wrong disks,
  // which the text report says of each. They are not the files a script
  // wants: both forms exit 1, as for files that are not complete.
  EXPECT_EQ(inspected.json.status, 1);
  EXPECT_EQ(inspected.text.status, 1);
  EXPECT_EQ(inspected.report["outputs"][0]["complete"], true);
  EXPECT_TRUE(
      Contains(inspected.text.out, "KUV01.BIN  2048 bytes  complete, but from swapped disks\n"))
      << inspected.text.out;
}

const OrderCase ORDER_CASES[] = {
    {"LettersSwapped", "GAME B", "GAME A", true},
    {"NumbersSwapped", "Disk 2", "Disk 1", true},
    {"SidesSwapped", "SIDE B", "SIDE A", true},
    {"KatakanaDiskNumbersSwapped", "\x83\x66\x83\x42\x83\x58\x83\x4E\x82\x51",
     "\x83\x66\x83\x42\x83\x58\x83\x4E\x82\x50", true},  // ディスク２, ディスク１
    {"InOrder", "GAME A", "GAME B", false},
    {"KindsDiffer", "GAME B", "DISK 1", false},
    {"NoMarkers", "SAMPLE 0", "SAMPLE 1", false},
    {"TheSample", "SAMPLE DISK A", "SAMPLE DISK B", false},
};

INSTANTIATE_TEST_SUITE_P(Names, OrderTest, ::testing::ValuesIn(ORDER_CASES),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(DiskMarkerTest, IsTheLetterOrDigitThatEndsTheName) {
  struct Case {
    std::string name;
    std::string marker;  // "" for none
  };
  const Case cases[] = {
      {"GAME A", "A"},
      {"game b", "B"},
      {"GAME_C", "C"},
      {"GAME-D", "D"},
      {"GAME (E)", "E"},
      {"Game (Disk 2)", "2"},
      {"GAMEDISK2", "2"},
      {"GAME DISC 3 ", "3"},
      {"SIDEB", "B"},
      {"ディスク1", "1"},
      {"ゲーム　ディスク１", "1"},  // full-width digit after ディスク
      {"ゲーム　Ｂ", "B"},          // a full-width letter after an ideographic space
      {"GAME H", "H"},
      {"GAME I", ""},  // past H
      {"GAME 0", ""},  // not 1-9
      {"GAME 10", ""},
      {"GAMEB", ""},  // no separator
      {"B", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<text::DiskMarker> marker = text::DiskMarkerOf(c.name);
    EXPECT_EQ(marker ? marker->Label() : "", c.marker);
  }
}

#ifndef _WIN32
// POSIX (a sparse file): image 0's disk size takes the next image past where
// the index can reach, though the file goes on with one there. The report
// says so, and gives no join advice for a second disk that is in the file.
TEST(FileProblemTest, IndexThatStopsAt2GibIsSaid) {
  ImageSpec first = Disk("GAME A");
  const std::uint64_t next = 0x80000000u;
  first.diskSize = static_cast<std::uint32_t>(next);
  TempDir work;
  const Bytes second = d88test::BuildImage(Disk("GAME B", 700));
  d88test::WriteSparseFile(work / "disk.d88", next + second.size(),
                           {{0, d88test::BuildImage(first)}, {next, second}});
  const d88test::ToolRun run = d88test::RunInspect({"--json", "disk.d88"}, work.Path());
  const Json report = Json::parse(run.out);
  EXPECT_EQ(report["images"].size(), 1u);
  // No floppy's image is 2 GiB: image 0 does not look like one.
  EXPECT_EQ(Codes(report["problems"]),
            (std::vector<std::string>{"disk_size_implausible", "index_stops_at_2gib"}));
}
#endif

// ----------------------------------------------------------------------------
// Disks in one file the wrong way round: the command that puts them right.

#ifndef _WIN32
// POSIX (runs the command with /bin/sh): the command in the report, run in
// the file's folder, writes the file with images 1 and 0 exchanged and the
// rest after them, byte for byte, whatever the file's name holds; the name
// runs nothing.
TEST(SwapCommandTest, WritesTheImagesTheOtherWayRound) {
  struct Case {
    const char* label;
    std::string fileName;
    int images;
    std::string swappedName;
  };
  const Case cases[] = {
      {"TwoImages", "game.d88", 2, "game-swapped.d88"},
      {"ThreeImages", "game.d88", 3, "game-swapped.d88"},
      {"NameWithSpacesAndQuotes", "it's a \"game\" $(touch ran) `touch ran`.d88", 2,
       "it's a \"game\" $(touch ran) `touch ran`-swapped.d88"},
      {"NameLikeAnOption", "-n", 2, "-n-swapped.d88"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<Bytes> images = {d88test::BuildImage(Disk("GAME B", 700)),
                                 d88test::BuildImage(Disk("GAME A")),
                                 d88test::BuildImage(Disk("GAME C", 800))};
    images.resize(static_cast<std::size_t>(c.images));
    TempDir work;
    d88test::WriteFile(work / c.fileName, d88test::Concat(images));
    const d88test::ToolRun run = d88test::RunInspect({"--json", "--", c.fileName}, work.Path());
    const Json report = Json::parse(run.out);
    ASSERT_EQ(Codes(report["problems"]), std::vector<std::string>{"images_out_of_order"});
    EXPECT_EQ(report["problems"][0]["split_at"], images[0].size());
    d88test::WriteFile(work / "swap.sh", [&] {
      const std::string command = report["problems"][0]["command"];
      return Bytes(command.begin(), command.end());
    }());
    const std::string shell =
        "cd " + text::ShellQuotePath(d88test::Utf8(work.Path())) + " && sh ./swap.sh";
    ASSERT_EQ(std::system(shell.c_str()), 0);
    std::swap(images[0], images[1]);
    EXPECT_EQ(d88test::ReadFile(work / c.swappedName), d88test::Concat(images));
    EXPECT_FALSE(std::filesystem::exists(work / "ran"));
  }
}
#endif

// The Windows console has no head and tail: a PowerShell line does the
// same, with the numbers filled in and the name quoted.
TEST(SwapCommandTest, WindowsGetsAPowerShellLine) {
  const Bytes first = d88test::BuildImage(Disk("GAME B", 700));
  const Bytes second = d88test::BuildImage(Disk("GAME A"));
  const Bytes disk = d88test::Concat({first, second});
  d88::D88Reader reader;
  ASSERT_TRUE(reader.Open(disk.data(), disk.size()));
  inspect::ReportOptions options;
  options.advice = inspect::JoinAdvice::WINDOWS;
  std::ostringstream out;
  inspect::WriteJsonReport(reader, d88::JudgeFile(reader), "my game's.d88", options, out);
  const Json problem = Json::parse(out.str())["problems"][0];
  const std::string command = problem["command"];
  const std::string split = std::to_string(first.size());
  EXPECT_TRUE(Contains(command, "ReadAllBytes([IO.Path]::Combine($d, 'my game''s.d88'))"))
      << command;
  EXPECT_TRUE(Contains(command, "Create([IO.Path]::Combine($d, 'my game''s-swapped.d88'))"));
  EXPECT_TRUE(Contains(command, "$o.Write($b, " + split + ", " + std::to_string(second.size()) +
                                    "); $o.Write($b, 0, " + split + "); $o.Close()"));
}

TEST(QuoteTest, NamesStayOneWordAndRunNothing) {
  struct Case {
    std::string name, shell, powerShell;
  };
  const Case cases[] = {
      {"game.d88", "game.d88", "'game.d88'"},
      {"dir/GAME_1+2,3:4@x.D88", "dir/GAME_1+2,3:4@x.D88", "'dir/GAME_1+2,3:4@x.D88'"},
      {"my game.d88", "'my game.d88'", "'my game.d88'"},
      {"it's.d88", "'it'\\''s.d88'", "'it''s.d88'"},
      {"$(rm -rf x);`y`|z&*?~=%!#", "'$(rm -rf x);`y`|z&*?~=%!#'", "'$(rm -rf x);`y`|z&*?~=%!#'"},
      {"-rf", "./-rf", "'-rf'"},
      {"-it's", "'./-it'\\''s'", "'-it''s'"},
      {"", "''", "''"},
      {"ゲーム.d88", "'ゲーム.d88'", "'ゲーム.d88'"},
      // PowerShell ends a single-quoted string at the typographic quotes too.
      {"a\u2019b\u2018c.d88", "'a\u2019b\u2018c.d88'", "'a\u2019\u2019b\u2018\u2018c.d88'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text::ShellQuotePath(c.name), c.shell);
    EXPECT_EQ(text::PowerShellQuote(c.name), c.powerShell);
  }
}

// ----------------------------------------------------------------------------
// The second disk alone.

TEST(FileProblemTest, TheSecondDiskAloneIsCalledOut) {
  struct Case {
    std::string name;
    std::string disk;  // the marker of the disk it is, "" when not the second disk alone
    std::string first;
  };
  const Case cases[] = {
      {"GAME B", "B", "A"}, {"Game (Disk 2)", "2", "1"}, {"GAME C", "C", "A"}, {"GAME A", "", ""},
      {"GAME", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Inspected inspected = Inspect(d88test::BuildD88({Disk(c.name)}));
    const Json& problems = inspected.report["problems"];
    if (c.disk.empty()) {
      EXPECT_EQ(Codes(problems), std::vector<std::string>{"one_image"});
      EXPECT_TRUE(inspected.report["wrong_disks"].is_null());
      EXPECT_TRUE(Contains(inspected.text.out, "KUV02.BIN  2560 bytes  complete\n"));
      continue;
    }
    ASSERT_EQ(Codes(problems), (std::vector<std::string>{"lone_second_disk", "one_image"}));
    EXPECT_EQ(inspected.report["wrong_disks"],
              (Json{{"code", "lone_second_disk"}, {"swapped", false}, {"swap_at", nullptr}}));
    const std::string text = problems[0]["text"];
    EXPECT_TRUE(
        Contains(text, "looks like disk " + c.disk + ": put disk " + c.first + " before it"))
        << text;
    // The outputs read from it are whole, from the wrong disk: no script's to
    // take.
    EXPECT_EQ(inspected.report["outputs"][1]["complete"], true);
    EXPECT_EQ(inspected.json.status, 1);
    EXPECT_EQ(inspected.text.status, 1);
    EXPECT_TRUE(
        Contains(inspected.text.out, "KUV02.BIN  2560 bytes  complete, but from disk " + c.disk))
        << inspected.text.out;
  }
}

// ----------------------------------------------------------------------------
// A file cut short, and why each output stops.

// Two images of 80 tracks, the second cut so that the file is 500000 bytes,
// as `head -c 500000` leaves a two-disk file.
TEST(FileProblemTest, AFileCutShortSaysWhereAndHowMuch) {
  const ImageSpec second = d88test::UniformImage(2, 80, "GAME B");
  const Bytes image0 = d88test::BuildImage(d88test::UniformImage(1, 80, "GAME A"));
  const Bytes image1 = d88test::BuildImage(second);
  const std::size_t cut = 500000;
  ASSERT_GT(image0.size() + image1.size(), cut);
  Bytes disk = d88test::Concat({image0, image1});
  disk.resize(cut);
  const Inspected inspected = Inspect(disk);

  const Json& problems = inspected.report["problems"];
  ASSERT_EQ(Codes(problems), std::vector<std::string>{"file_cut_short"});
  EXPECT_EQ(problems[0]["image"], 1);
  EXPECT_EQ(problems[0]["missing_bytes"], image0.size() + image1.size() - cut);
  // KUV04.BIN's run reads image 1 track 41, which starts beyond the end.
  const Json& kuv04 = inspected.report["outputs"][3];
  EXPECT_EQ(kuv04["cause"]["code"], "track_beyond_file");
  const std::size_t track41 = image0.size() + d88test::StoredTrackOffset(second, 41);
  EXPECT_GE(track41, cut);
  EXPECT_TRUE(Contains(kuv04["cause"]["text"], std::to_string(track41))) << kuv04["cause"];

  // The tracks past the end say so in one line for their whole range; the
  // JSON keeps one problem per track.
  std::size_t firstBeyond = 0;
  while (image0.size() + d88test::StoredTrackOffset(second, firstBeyond) < cut) {
    ++firstBeyond;
  }
  const std::string text = inspected.text.out;
  const std::string range = "tracks " + std::to_string(firstBeyond) + "..79 ";
  EXPECT_TRUE(Contains(text, "image 1  " + range)) << text;
  std::size_t lines = 0;
  for (std::size_t at = text.find("beyond the end of"); at != std::string::npos;
       at = text.find("beyond the end of", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 2u) << "KUV04.BIN's cause and the range's one line";
  std::size_t perTrack = 0;
  for (const Json& track : inspected.report["images"][1]["tracks"]) {
    perTrack += Codes(track["problems"]) == std::vector<std::string>{"entry_beyond_file"};
  }
  EXPECT_EQ(perTrack, 80 - firstBeyond);
  // Said at the top, and again among the problems.
  const std::string flat = Flat(text);
  EXPECT_LT(flat.find("The file ends inside image 1"), flat.find("   #  offset"));
  EXPECT_TRUE(Contains(flat, "Problems   file  The file ends inside image 1")) << text;
}

struct CauseCase {
  const char* label;
  std::function<void(ImageSpec&)> spoil;  // of image 1, whose track 20 R3 KUV05.BIN reads
  // The file is cut this many bytes into image 1's track 20; none when negative.
  std::int64_t cutInTrack;
  std::string code;
};

void PrintTo(const CauseCase& c, std::ostream* os) { *os << c.label; }

class CauseTest : public ::testing::TestWithParam<CauseCase> {};

// Where track 20 of a uniform image stores R3: after R1 and R2, each a
// 16-byte header and 512 bytes of data.
constexpr std::int64_t R3_AT = std::int64_t{2} * (16 + 512);

TEST_P(CauseTest, EachOutputSaysWhyItStopsByCode) {
  const CauseCase& test = GetParam();
  const ImageSpec first = d88test::UniformImage(1, 80, "GAME A");
  ImageSpec second = d88test::UniformImage(2, 80, "GAME B");
  if (test.spoil) {
    test.spoil(second);
  }
  Bytes disk = d88test::BuildD88({first, second});
  if (test.cutInTrack >= 0) {
    disk.resize(d88test::BuildImage(first).size() + d88test::StoredTrackOffset(second, 20) +
                static_cast<std::size_t>(test.cutInTrack));
  }
  const Inspected inspected = Inspect(disk);
  const Json& kuv05 = inspected.report["outputs"][4];
  EXPECT_EQ(kuv05["complete"], false);
  EXPECT_EQ(kuv05["cause"]["code"], test.code) << kuv05["cause"];
  EXPECT_TRUE(
      Contains(inspected.text.out, "KUV05.BIN  385 bytes  INCOMPLETE: " +
                                       kuv05["cause"]["text"].get<std::string>().substr(0, 30)));
  EXPECT_EQ(inspected.report["outputs"][1]["cause"], nullptr) << "KUV02.BIN is complete";
}

const CauseCase CAUSE_CASES[] = {
    {"NoSuchSector",
     [](ImageSpec& i) {
       auto& sectors = i.tracks[20].sectors;
       sectors.erase(sectors.begin() + 2);
     },
     -1, "no_such_sector"},
    {"SectorShort", [](ImageSpec& i) { i.tracks[20].sectors[2].data.resize(256); }, -1,
     "sector_short"},
    {"TrackAbsent", [](ImageSpec& i) { i.trackOffsets[20] = 0; }, -1, "track_absent"},
    {"TrackOffsetUnusable", [](ImageSpec& i) { i.trackOffsets[20] = 0x80000000u; }, -1,
     "track_offset_unusable"},
    {"NoSectors", [](ImageSpec& i) { i.tracks[20].sectors[0].sectorCount = 0; }, -1, "no_sectors"},
    {"TrackBeyondFile", nullptr, 0, "track_beyond_file"},
    {"FileEndsInTrack", nullptr, R3_AT + 8, "file_ends_in_track"},
    {"FileEndsInSector", nullptr, R3_AT + 16 + 300, "file_ends_in_sector"},
};

INSTANTIATE_TEST_SUITE_P(Runs, CauseTest, ::testing::ValuesIn(CAUSE_CASES),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(CauseTest, AMissingImage) {
  const Inspected inspected = Inspect(d88test::BuildD88({Disk("GAME")}));
  const Json& kuv01 = inspected.report["outputs"][0];
  EXPECT_EQ(kuv01["cause"]["code"], "image_missing");
  EXPECT_EQ(kuv01["cause"]["text"], "image 1 is not in the file");
  // The problems section opens with the file's own problems.
  EXPECT_TRUE(
      Contains(Flat(inspected.text.out), "Problems   file  This file holds only one disk image."))
      << inspected.text.out;
}

// ----------------------------------------------------------------------------
// Checksums.

// CRC32 and SHA-1 of known bytes, as every build must give them.
TEST(ChecksumTest, KnownValues) {
  if (!digest::HaveChecksums()) {
    GTEST_SKIP() << "this build computes no checksums";
  }
  struct Case {
    std::string bytes, crc32, sha1;
  };
  const Case cases[] = {
      {"", "00000000", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"123456789", "cbf43926", "f7c3bc1d808e04732adf679965ccc34ca7ae3441"},
      {"abc", "352441c2", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "171a3f5f",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const digest::Checksums sums =
        digest::ChecksumsOf(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size());
    EXPECT_EQ(sums.crc32, c.crc32);
    EXPECT_EQ(sums.sha1, c.sha1);
  }
}

void ExpectChecksumsOf(const Json& object, const Bytes& bytes) {
  const digest::Checksums sums = digest::ChecksumsOf(bytes.data(), bytes.size());
  EXPECT_EQ(object["crc32"], sums.crc32);
  EXPECT_EQ(object["sha1"], sums.sha1);
}

// The report's checksums are of the right bytes: the whole file, each image
// from its offset for its disk size (the last one cut at the end of the
// file), and each output as ruraza writes it. Both forms show them.
TEST(ChecksumTest, OfTheFileEachImageAndEachOutput) {
  if (!digest::HaveChecksums()) {
    GTEST_SKIP() << "this build computes no checksums";
  }
  const ImageSpec a = Disk("GAME A");
  ImageSpec b = Disk("GAME B", 700);
  const Bytes imageA = d88test::BuildImage(a);
  Bytes imageB = d88test::BuildImage(b);
  imageB.resize(imageB.size() - 1000);  // the file ends inside image 1
  const Bytes disk = d88test::Concat({imageA, imageB});

  TempDir work;
  d88test::WriteFile(work / "disk.d88", disk);
  const d88test::ToolRun json = d88test::RunInspect({"--json", "disk.d88"}, work.Path());
  const d88test::ToolRun text = d88test::RunInspect({"disk.d88"}, work.Path());
  const d88test::ToolRun tool = d88test::RunTool({"disk.d88"}, work.Path());
  ASSERT_EQ(tool.status, 0);
  const Json report = Json::parse(json.out);

  ExpectChecksumsOf(report, disk);
  ASSERT_EQ(report["images"].size(), 2u);
  ExpectChecksumsOf(report["images"][0], imageA);
  ExpectChecksumsOf(report["images"][1], imageB);
  for (const Json& output : report["outputs"]) {
    SCOPED_TRACE(output["file"].dump());
    ExpectChecksumsOf(output, d88test::ReadFile(work / output["file"].get<std::string>()));
  }
  EXPECT_TRUE(Contains(text.out, "CRC32   " + report["crc32"].get<std::string>() + "\n"));
  EXPECT_TRUE(Contains(text.out, "SHA-1   " + report["sha1"].get<std::string>() + "\n"));
  for (const Json& each : {report["images"][1], report["outputs"][3]}) {
    EXPECT_TRUE(Contains(text.out, "CRC32 " + each["crc32"].get<std::string>() + "  SHA-1 " +
                                       each["sha1"].get<std::string>() + "\n"));
  }
}

}  // namespace
