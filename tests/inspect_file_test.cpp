// What ruraza-inspect says of the disk file as a whole: whether it looks like
// a D88 disk image at all, the problems of the file (no image, one image,
// disks in the wrong order), and the checksums of the file, its images and
// the five outputs.

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "inspect/checksum.h"
#include "inspect/disk_order.h"
#include "inspect/shift_jis.h"
#include "tests/d88_fixture.h"
#include "tests/run_tool.h"

namespace {

using d88test::Bytes;
using d88test::ImageSpec;
using d88test::TempDir;
using Json = nlohmann::json;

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
  d88test::ToolRun text = d88test::RunInspect({"disk.d88"}, work.Path());
  d88test::ToolRun json = d88test::RunInspect({"--json", "disk.d88"}, work.Path());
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
  const std::size_t verdict = text.find("disk.d88 does not look like a D88 disk image");
  if (test.looks) {
    EXPECT_EQ(verdict, std::string::npos) << inspected.text.out;
    return;
  }
  // The verdict comes right after the file's facts, before the images.
  EXPECT_LT(verdict, text.find("   #  offset"));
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
    {"EmptyFile", [] { return Bytes{}; }, false, {"no_image"}, 1},
    {"HundredBytes", [] { return Bytes(100, 0x55); }, false, {"no_image"}, 1},
    {"TextFile", Text, false, {"media_type_unknown", "write_protect_unknown"}, 1},
    {"MediaTypeUnknown",
     [] { return Spoiled([](ImageSpec& i) { i.mediaType = 0x41; }); },
     false,
     {"media_type_unknown"},
     0},
    {"WriteProtectUnknown",
     [] { return Spoiled([](ImageSpec& i) { i.headerBytes[0x1A] = 0xFF; }); },
     false,
     {"write_protect_unknown"},
     0},
    {"DiskSizeBelowTheHeader",
     [] {
       // Image 0 claims 600 bytes: the file then holds an image at 600 too.
       ImageSpec first = Disk("GAME A");
       first.diskSize = 600;
       return d88test::BuildD88({first});
     },
     false,
     {"disk_size_below_header"},
     1},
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
    EXPECT_EQ(inspected.json.status, 0);
    return;
  }
  ASSERT_EQ(Codes(problems), std::vector<std::string>{"images_out_of_order"});
  EXPECT_EQ(problems[0]["command"], JOIN);
  // The text report says so before anything else, naming both images.
  const std::string text = Flat(inspected.text.out);
  const std::size_t said = text.find("the disks are in the wrong order");
  EXPECT_LT(said, text.find("   #  offset"));
  EXPECT_TRUE(Contains(text, "\"" + inspect::ShiftJisToUtf8(test.first) + "\""))
      << inspected.text.out;
  EXPECT_TRUE(Contains(text, "\"" + inspect::ShiftJisToUtf8(test.second) + "\""));
  // Every output is still complete: the files are read, from the wrong disks.
  EXPECT_EQ(inspected.json.status, 0);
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
    const std::optional<inspect::DiskMarker> marker = inspect::DiskMarkerOf(c.name);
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
  EXPECT_EQ(Codes(report["problems"]), std::vector<std::string>{"index_stops_at_2gib"});
}
#endif

// ----------------------------------------------------------------------------
// Checksums.

// CRC32 and SHA-1 of known bytes, as every build must give them.
TEST(ChecksumTest, KnownValues) {
  if (!inspect::HaveChecksums()) {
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
    const inspect::Checksums sums =
        inspect::ChecksumsOf(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size());
    EXPECT_EQ(sums.crc32, c.crc32);
    EXPECT_EQ(sums.sha1, c.sha1);
  }
}

void ExpectChecksumsOf(const Json& object, const Bytes& bytes) {
  const inspect::Checksums sums = inspect::ChecksumsOf(bytes.data(), bytes.size());
  EXPECT_EQ(object["crc32"], sums.crc32);
  EXPECT_EQ(object["sha1"], sums.sha1);
}

// The report's checksums are of the right bytes: the whole file, each image
// from its offset for its disk size (the last one cut at the end of the
// file), and each output as ruraza writes it. Both forms show them.
TEST(ChecksumTest, OfTheFileEachImageAndEachOutput) {
  if (!inspect::HaveChecksums()) {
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
