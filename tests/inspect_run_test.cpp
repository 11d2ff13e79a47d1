// ruraza-inspect as a user runs it: its claims about where each byte of
// ruraza's output files comes from are checked against the files ruraza
// writes for the same disk, and against the fixture's own sector data.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/run_tool.h"
#include "tests/test_support.h"

namespace {

using d88test::Bytes;
using d88test::ImageSpec;
using d88test::SectorData;
using d88test::Slice;
using d88test::TempDir;
using Json = nlohmann::json;

const char* const NAMES[] = {"KUV01.BIN", "KUV02.BIN", "KUV03.BIN", "KUV04.BIN", "KUV05.BIN"};
const std::size_t SIZES[] = {2048, 2560, 768, 3072, 385};

ImageSpec DiskA() { return d88test::UniformImage(300, 44, "DISK A"); }
ImageSpec DiskB() { return d88test::UniformImage(400, 44, "DISK B"); }

struct ProvenanceCase {
  const char* label;
  std::function<std::vector<ImageSpec>()> images;
  std::size_t cutBy;                              // bytes taken off the end of the file
  std::array<bool, 5> complete;                   // of each output, in order
  std::function<void(const Json& outputs)> more;  // further checks; may be empty
};

void PrintTo(const ProvenanceCase& c, std::ostream* os) { *os << c.label; }

class ProvenanceTest : public ::testing::TestWithParam<ProvenanceCase> {};

TEST_P(ProvenanceTest, EveryPieceHoldsTheBytesRurazaWrites) {
  const ProvenanceCase& test = GetParam();
  const std::vector<ImageSpec> images = test.images();
  Bytes disk = d88test::BuildD88(images);
  if (disk.empty()) {
    // Not a D88 file at all, but long enough for one image header: an image
    // whose tracks lie beyond the file. Its write-protect byte and media
    // type are a disk's, or ruraza would refuse it.
    disk = Bytes(700, 0x5A);
    disk[0x1A] = 0x00;
    disk[0x1B] = 0x00;
  }
  disk.resize(disk.size() - test.cutBy);
  TempDir work;
  d88test::WriteFile(work / "disk.d88", disk);

  const d88test::ToolRun tool = d88test::RunTool({"disk.d88"}, work.Path());
  ASSERT_EQ(tool.status, 0) << tool.err;
  const d88test::ToolRun inspect = d88test::RunInspect({"--json", "disk.d88"}, work.Path());
  const bool allComplete =
      std::all_of(test.complete.begin(), test.complete.end(), [](bool c) { return c; });
  EXPECT_EQ(inspect.status, allComplete ? 0 : 1) << inspect.err;
  EXPECT_EQ(inspect.err, "");

  const Json report = Json::parse(inspect.out);
  EXPECT_EQ(report["file"], "disk.d88");
  EXPECT_EQ(report["file_size"], disk.size());
  const Json& outputs = report["outputs"];
  ASSERT_EQ(outputs.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(NAMES[i]);
    const Json& output = outputs[i];
    const Bytes written = d88test::ReadFile(work / NAMES[i]);
    EXPECT_EQ(output["file"], NAMES[i]);
    EXPECT_EQ(output["size"], SIZES[i]);
    EXPECT_EQ(output["complete"], test.complete[i]);
    EXPECT_EQ(output["cause"].is_null(), test.complete[i]);

    std::size_t covered = 0;
    for (const Json& piece : output["pieces"]) {
      const std::size_t start = piece["start"];
      const std::size_t length = piece["length"];
      SCOPED_TRACE("bytes from " + std::to_string(start));
      ASSERT_EQ(start, covered);
      ASSERT_GT(length, 0u);
      const Json& from = piece["from"];
      Bytes expected;
      if (from == "zero") {
        EXPECT_FALSE(piece.contains("read_by"));
        expected = Bytes(length, 0);
      } else {
        EXPECT_TRUE(piece.contains("read_by"));
        const ImageSpec& image = images.at(from["image"].get<std::size_t>());
        expected =
            Slice(SectorData(image, from["track"], from["c"], from["h"], from["r"], from["n"]),
                  from["offset"], length);
      }
      EXPECT_EQ(Slice(written, start, length), expected);
      covered += length;
    }
    EXPECT_EQ(covered, SIZES[i]);
  }
  if (test.more) {
    test.more(outputs);
  }
}

// The "read_by" of every piece of `output` that is not zero.
std::vector<std::string> ReadBy(const Json& output) {
  std::vector<std::string> names;
  for (const Json& piece : output["pieces"]) {
    if (piece.contains("read_by")) {
      names.push_back(piece["read_by"]);
    }
  }
  return names;
}

const ProvenanceCase PROVENANCE_CASES[] = {
    {"TwoImages",
     [] {
       return std::vector<ImageSpec>{DiskA(), DiskB()};
     },
     0,
     {true, true, true, true, true},
     [](const Json& outputs) {
       // KUV05.BIN: the zero prefix, then bytes 185..384 of R3 of track 20.
       EXPECT_EQ(outputs[4]["pieces"], Json::parse(R"([{"start":0,"length":185,"from":"zero"},
                     {"start":185,"length":200,"read_by":"KUV05.BIN","from":{"image":1,
                      "track":20,"c":10,"h":0,"r":3,"n":2,"offset":185}}])"));
     }},
    {"OneImage",
     [] { return std::vector<ImageSpec>{DiskA()}; },
     0,
     {false, true, true, false, false},
     [](const Json& outputs) {
       EXPECT_EQ(outputs[0]["cause"]["text"], "image 1 is not in the file");
       EXPECT_EQ(outputs[0]["pieces"].size(), 1u);  // zeros only
       EXPECT_EQ(ReadBy(outputs[3]), std::vector<std::string>(6, "KUV03.BIN"));
     }},
    {"Noise", [] { return std::vector<ImageSpec>{}; }, 0, {false, false, false, false, false}, {}},
    {"MissingSector",
     [] {
       ImageSpec a = DiskA();
       a.tracks[1].sectors.erase(a.tracks[1].sectors.begin() + 5);  // R6 of track 1
       return std::vector<ImageSpec>{a, DiskB()};
     },
     0,
     {true, false, false, true, true},
     [](const Json& outputs) {
       EXPECT_EQ(outputs[1]["cause"]["text"],
                 "its run stops at track 1 C0 H1 R6 N2: no such sector in the track");
       EXPECT_EQ(ReadBy(outputs[1]), std::vector<std::string>(5, "KUV01.BIN"));
     }},
    {"SectorShorterThanItsSize",
     [] {
       ImageSpec b = DiskB();
       b.tracks[7].sectors[6].data.resize(256);  // R7 of track 7
       return std::vector<ImageSpec>{DiskA(), b};
     },
     0,
     {false, true, true, true, true},
     [](const Json& outputs) {
       EXPECT_EQ(outputs[0]["read"], 512);
       EXPECT_EQ(outputs[0]["cause"]["text"],
                 "its run stops at track 7 C3 H1 R7 N2: the sector holds only 256 bytes");
     }},
    {"FileCutInsideASector",
     [] {
       // Image B ends with track 41; the cut takes R8, R9 and the last 100
       // bytes of R7, so KUV04.BIN's run reads R7 only in part.
       return std::vector<ImageSpec>{DiskA(), d88test::UniformImage(400, 42, "DISK B")};
     },
     2 * 528 + 100,
     {true, true, true, false, true},
     [](const Json& outputs) {
       EXPECT_EQ(outputs[3]["read"], 2560);
       EXPECT_EQ(outputs[3]["cause"]["text"],
                 "its run stops at track 41 C20 H1 R7 N2: the file ends inside the sector");
       const Json& pieces = outputs[3]["pieces"];
       ASSERT_EQ(pieces.size(), 7u);
       EXPECT_EQ(pieces[5]["length"], 412);  // what the file still holds of R7
       EXPECT_EQ(pieces[6]["read_by"], "KUV03.BIN");
     }},
    {"IdStoredTwice",
     [] {
       ImageSpec b = DiskB();
       d88test::SectorSpec first = b.tracks[20].sectors[2];  // R3 of track 20
       first.data = d88test::Pattern(999, 512);
       b.tracks[20].sectors.insert(b.tracks[20].sectors.begin(), first);
       return std::vector<ImageSpec>{DiskA(), b};
     },
     0,
     {true, true, true, true, true},
     {}},
    {"IdsOfAnotherRelease",
     [] {
       ImageSpec b = DiskB();
       for (d88test::SectorSpec& sector : b.tracks[41].sectors) {
         sector.h = 0;
       }
       return std::vector<ImageSpec>{DiskA(), b};
     },
     0,
     {true, true, true, false, true},
     {}},
};

INSTANTIATE_TEST_SUITE_P(Disks, ProvenanceTest, ::testing::ValuesIn(PROVENANCE_CASES),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
