// ruraza-inspect's cost is bounded by its input: no sector is listed twice,
// and crafted files whose tracks share or overlap their sectors give reports
// of at most 16 bytes for each byte of the file and 1 MiB.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "d88/d88_reader.h"
#include "inspect/report.h"
#include "tests/d88_fixture.h"
#include "tests/run_tool.h"

namespace {

using d88test::Bytes;
using d88test::ImageSpec;
using d88test::TempDir;
using Json = nlohmann::json;

std::vector<std::string> Codes(const Json& problems) {
  std::vector<std::string> codes;
  for (const Json& problem : problems) {
    codes.push_back(problem.at("code"));
  }
  return codes;
}

Json Report(const Bytes& disk) {
  TempDir work;
  d88test::WriteFile(work / "disk.d88", disk);
  return Json::parse(d88test::RunInspect({"--json", "--sectors", "disk.d88"}, work.Path()).out);
}

// Tracks 0..9 of image 0 all start where track 0 does: track 0 lists the
// sectors, the others refer to it.
TEST(SharedSectorsTest, TracksThatShareOneStartListItOnce) {
  ImageSpec image = d88test::UniformImage(800, 10, "SHARED");
  const std::uint32_t start = d88test::StoredTrackOffset(image, 0);
  for (std::int32_t track = 1; track < 10; ++track) {
    image.trackOffsets[track] = start;
  }
  const Json tracks = Report(d88test::BuildD88({image}))["images"][0]["tracks"];
  ASSERT_EQ(tracks.size(), 10u);
  EXPECT_EQ(tracks[0]["sectors"].size(), 9u);
  EXPECT_EQ(tracks[0]["problems"], Json::array());
  for (std::size_t track = 1; track < 10; ++track) {
    SCOPED_TRACE("track " + std::to_string(track));
    const Json& problems = tracks[track]["problems"];
    EXPECT_EQ(tracks[track]["sectors"], Json::array());
    ASSERT_EQ(Codes(problems), std::vector<std::string>{"walk_revisits"});
    EXPECT_EQ(problems[0]["listed_in"], (Json{{"image", 0}, {"track", 0}}));
    EXPECT_EQ(problems[0]["file_offset"], start);
  }
}

// A track whose headers say 18 sectors walks on into the next track's nine:
// it lists its own and refers to the next track, which lists its own.
TEST(SharedSectorsTest, AWalkThatGoesOnIntoTheNextTrackRefersToIt) {
  ImageSpec image = d88test::UniformImage(801, 6, "LONG WALK");
  for (d88test::SectorSpec& sector : image.tracks[3].sectors) {
    sector.sectorCount = 18;
  }
  const Json tracks = Report(d88test::BuildD88({image}))["images"][0]["tracks"];
  ASSERT_EQ(tracks.size(), 6u);
  EXPECT_EQ(tracks[3]["sectors"].size(), 9u);
  ASSERT_EQ(Codes(tracks[3]["problems"]), std::vector<std::string>{"walk_revisits"});
  EXPECT_EQ(tracks[3]["problems"][0]["listed_in"], (Json{{"image", 0}, {"track", 4}}));
  EXPECT_EQ(tracks[3]["problems"][0]["file_offset"], d88test::StoredTrackOffset(image, 4));
  EXPECT_EQ(tracks[4]["sectors"].size(), 9u);
  EXPECT_EQ(tracks[4]["problems"], Json::array());
}

// --- Crafted files and the size bound.

std::uint64_t Bound(std::size_t fileSize) { return 16 * fileSize + std::uint64_t{1024} * 1024; }

// The four bytes 10 01 00 00 over and over: 64 images of disk size 0x110
// overlapping one another, every track-table entry 0x110, and a sector
// header every 16 bytes (count 0x110, data size 0).
Bytes Repeated() {
  Bytes bytes;
  while (bytes.size() < 22208) {
    bytes.insert(bytes.end(), {0x10, 0x01, 0x00, 0x00});
  }
  return bytes;
}

// One image header of disk size 0: 64 images at offset 0, each with 164
// track entries beyond its disk size, so every track has a problem to say.
Bytes SixtyFourImagesOfNothing() {
  Bytes bytes(688, 0);
  for (std::size_t entry = 0; entry < 164; ++entry) {
    d88test::PutLe32(bytes, 0x20 + 4 * entry, 0xFFFF0000u + static_cast<std::uint32_t>(entry));
  }
  bytes[0x1C] = 0;
  return bytes;
}

struct BoundCase {
  const char* label;
  Bytes (*file)();
  bool cut;  // the report must stop listing tracks to stay within the bound
};

void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.label; }

class ReportBoundTest : public ::testing::TestWithParam<BoundCase> {};

TEST_P(ReportBoundTest, EveryFormStaysWithinTheBound) {
  const Bytes disk = GetParam().file();
  TempDir work;
  d88test::WriteFile(work / "disk.d88", disk);
  const std::vector<std::vector<std::string>> forms = {
      {}, {"--sectors"}, {"--json"}, {"--json", "--sectors"}};
  for (std::vector<std::string> options : forms) {
    const bool json = !options.empty() && options.front() == "--json";
    options.push_back("disk.d88");
    const d88test::ToolRun run = d88test::RunInspect(options, work.Path());
    SCOPED_TRACE(options.size() == 1 ? "text" : options[0] + " " + options[1]);
    EXPECT_EQ(run.err, "");
    EXPECT_LE(run.rawOut.size(), Bound(disk.size()));
    if (json) {
      const Json report = Json::parse(run.out);
      const std::vector<std::string> codes = Codes(report["problems"]);
      const bool cut = std::find(codes.begin(), codes.end(), "report_cut") != codes.end();
      // A cut is needed only when sectors are listed, or for this many tracks.
      if (GetParam().cut) {
        EXPECT_TRUE(cut);
      }
    }
  }
}

const BoundCase BOUND_CASES[] = {
    {"OverlappingImagesOfRepeatedHeaders", Repeated, false},
    {"SixtyFourImagesAtOneOffset", SixtyFourImagesOfNothing, true},
};

INSTANTIATE_TEST_SUITE_P(CraftedFiles, ReportBoundTest, ::testing::ValuesIn(BOUND_CASES),
                         [](const auto& info) { return std::string(info.param.label); });

// A bound set by the caller (the page's) below the default: the report stays
// within it, and its report_cut gives that bound without the default's
// reason. The default's report of this file is cut too, later.
TEST(CallerBoundTest, ABoundSetByTheCallerCutsTheListingThere) {
  const Bytes disk = SixtyFourImagesOfNothing();
  d88::D88Reader reader;
  ASSERT_TRUE(reader.Open(disk.data(), disk.size()));
  inspect::ReportOptions options;
  options.sectors = true;
  options.maxBytes = std::uint64_t{300} * 1024;
  std::ostringstream out;
  inspect::WriteJsonReport(reader, "disk.d88", options, out);
  EXPECT_LE(out.str().size(), options.maxBytes);
  const Json report = Json::parse(out.str());
  ASSERT_EQ(Codes(report["problems"]), std::vector<std::string>{"report_cut"});
  const std::string text = report["problems"][0]["text"];
  EXPECT_NE(text.find("past 307200 bytes, the most it may take here."), std::string::npos) << text;

  const Json unbounded = Report(disk);
  ASSERT_EQ(Codes(unbounded["problems"]), std::vector<std::string>{"report_cut"});
  const std::string defaultText = unbounded["problems"][0]["text"];
  EXPECT_NE(defaultText.find("past " + std::to_string(Bound(disk.size())) +
                             " bytes (16 bytes for each byte of the file and 1 MiB)."),
            std::string::npos)
      << defaultText;
  const auto position = [](const Json& ref) {
    return ref["image"].get<int>() * 164 + ref["track"].get<int>();
  };
  EXPECT_GT(position(unbounded["problems"][0]["first_unlisted"]),
            position(report["problems"][0]["first_unlisted"]));
}

// In the repeated file, every sector header is listed once: image k's tracks
// all start where image k+1's do not yet, so each image lists the headers
// up to the next image's start and refers to it.
TEST(SharedSectorsTest, OverlappingImagesListEachHeaderOnce) {
  const Bytes disk = Repeated();
  const Json report = Report(disk);
  std::size_t listed = 0;
  for (const Json& image : report["images"]) {
    for (const Json& track : image["tracks"]) {
      listed += track["sectors"].size();
    }
  }
  EXPECT_GT(listed, 0u);
  EXPECT_LE(listed, disk.size() / 16);
}

}  // namespace
