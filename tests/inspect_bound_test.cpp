// ruraza-inspect's cost is bounded by its input: no sector is listed twice,
// and crafted files whose tracks share or overlap their sectors give reports
// of at most 16 bytes for each byte of the file and 1 MiB.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "d88/d88_reader.h"
#include "d88/verdict.h"
#include "inspect/report.h"
#include "tests/run_tool.h"
#include "tests/test_support.h"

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
  inspect::WriteJsonReport(reader, d88::JudgeFile(reader), "disk.d88", options, out);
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

// Track 1 starts inside the data of track 0's last sector (its header's data
// size reaches over track 1): the reader walks track 1 all the same, so the
// report lists its ten sectors, with their problems and notes, and says
// where the walk runs into bytes listed before.
TEST(SharedSectorsTest, AWalkInsideAnotherSectorsDataGoesOnListing) {
  ImageSpec image = d88test::UniformImage(802, 3, "INSIDE");
  std::vector<d88test::SectorSpec>& second = image.tracks[1].sectors;
  d88test::SectorSpec again = second[5];  // R6 once more, read with an error
  again.status = 0x10;
  second.insert(second.begin() + 6, again);
  for (d88test::SectorSpec& sector : second) {
    sector.sectorCount = 10;
  }
  std::size_t trackOneBytes = 0;
  for (const d88test::SectorSpec& sector : second) {
    trackOneBytes += 16 + sector.data.size();
  }
  d88test::SectorSpec& last = image.tracks[0].sectors.back();
  last.dataSize = static_cast<std::uint16_t>(last.data.size() + trackOneBytes);
  const std::uint32_t trackOne = d88test::StoredTrackOffset(image, 1);

  const Json tracks = Report(d88test::BuildD88({image}))["images"][0]["tracks"];
  ASSERT_EQ(tracks.size(), 3u);
  EXPECT_EQ(tracks[0]["sectors"].size(), 9u);
  ASSERT_EQ(tracks[1]["sectors"].size(), 10u);
  EXPECT_EQ(tracks[1]["sectors"][6]["r"], 6);
  EXPECT_EQ(tracks[1]["sectors"][6]["status"], 0x10);
  const Json& problems = tracks[1]["problems"];
  ASSERT_EQ(Codes(problems), (std::vector<std::string>{"duplicate_id", "walk_enters_sector_data"}));
  EXPECT_EQ(problems[1]["file_offset"], trackOne);
  EXPECT_EQ(problems[1].count("listed_in"), 0u);
  EXPECT_EQ(Codes(tracks[1]["notes"]), std::vector<std::string>{"fdc_status"});
  // Track 2 starts where track 0's last sector ends: nothing to say.
  EXPECT_EQ(tracks[2]["sectors"].size(), 9u);
  EXPECT_EQ(tracks[2]["problems"], Json::array());
}

// The file offsets of the headers a report lists, worked out from each
// track's offset and the data sizes of its sectors.
std::set<std::int64_t> ListedHeaders(const Json& report) {
  std::set<std::int64_t> offsets;
  for (const Json& image : report["images"]) {
    for (const Json& track : image["tracks"]) {
      std::int64_t at = image["offset"].get<std::int64_t>() + track["offset"].get<std::int64_t>();
      for (const Json& sector : track["sectors"]) {
        offsets.insert(at);
        at += 16 + sector["data_size"].get<std::int64_t>();
      }
    }
  }
  return offsets;
}

// Disks whose tables and headers are changed at random: every track entry
// pointed anywhere, sector counts and data sizes made up. However the walks
// meet, each walk_revisits names the offset of a header the report lists
// (unless it names a track after a cut, which the report does not list),
// and no header is listed twice.
TEST(SharedSectorsTest, EveryRevisitPointsAtAListedHeader) {
  std::uint32_t state = 2024;
  const auto next = [&](std::uint32_t below) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % below;
  };
  std::vector<Bytes> disks = {Repeated()};
  for (int round = 0; round < 24; ++round) {
    Bytes disk =
        d88test::BuildD88({d88test::UniformImage(900 + static_cast<std::uint32_t>(round), 8),
                           d88test::UniformImage(950, 4)});
    const auto size = static_cast<std::uint32_t>(disk.size());
    for (std::uint32_t entry = 0; entry < 12; ++entry) {
      if (next(2) == 0) {
        d88test::PutLe32(disk, 0x20 + 4 * entry, 688 + next(size - 688));
      }
    }
    for (int change = 0; change < 40; ++change) {
      const std::size_t at = 688 + next(size - 688);
      disk[at] = static_cast<std::uint8_t>(next(4) == 0 ? 0 : next(256));
    }
    disks.push_back(disk);
  }
  std::size_t revisits = 0;
  for (std::size_t i = 0; i < disks.size(); ++i) {
    SCOPED_TRACE("disk " + std::to_string(i));
    const Json report = Report(disks[i]);
    std::size_t count = 0;
    for (const Json& image : report["images"]) {
      for (const Json& track : image["tracks"]) {
        count += track["sectors"].size();
      }
    }
    const std::set<std::int64_t> listed = ListedHeaders(report);
    std::int64_t cut = std::int64_t{64} * 164;  // the first track not listed, by image and track
    for (const Json& problem : report["problems"]) {
      if (problem["code"] == "report_cut") {
        cut = problem["first_unlisted"]["image"].get<std::int64_t>() * 164 +
              problem["first_unlisted"]["track"].get<std::int64_t>();
      }
    }
    EXPECT_EQ(listed.size(), count);
    for (const Json& image : report["images"]) {
      for (const Json& track : image["tracks"]) {
        for (const Json& problem : track["problems"]) {
          if (problem["code"] == "walk_revisits" &&
              problem["listed_in"]["image"].get<std::int64_t>() * 164 +
                      problem["listed_in"]["track"].get<std::int64_t>() <
                  cut) {
            revisits += 1;
            EXPECT_EQ(listed.count(problem["file_offset"].get<std::int64_t>()), 1u)
                << "image " << image["index"] << " track " << track["track"];
          }
        }
      }
    }
  }
  EXPECT_GT(revisits, 10u);
}

// --- The work bound: what a report does stays in proportion to the file,
// counted in bytes written and reads made, not in time.

// 64 double-sided images of 64 KiB: tracks of 257 sectors of 16 bytes, each
// with every problem and note a track can have, every number at its widest
// (bench/make_crafted_disk's dense-tracks, smaller).
Bytes DenseTracks() {
  constexpr std::size_t IMAGE = 65536;
  constexpr std::size_t PER_TRACK = 257;
  Bytes bytes(64 * IMAGE, 0);
  for (std::size_t image = 0; image < 64; ++image) {
    const std::size_t start = image * IMAGE;
    d88test::PutLe32(bytes, start + 0x1C, IMAGE);
    for (std::size_t track = 0; 688 + (track + 1) * PER_TRACK * 16 <= IMAGE; ++track) {
      const std::size_t first = 688 + track * PER_TRACK * 16;
      d88test::PutLe32(bytes, start + 0x20 + 4 * track, static_cast<std::uint32_t>(first));
      for (std::size_t i = 0; i < PER_TRACK; ++i) {
        const std::size_t at = start + first + i * 16;
        bytes[at] = static_cast<std::uint8_t>(255 - i % 128);          // C
        bytes[at + 1] = static_cast<std::uint8_t>(255 - i / 128);      // H
        bytes[at + 2] = static_cast<std::uint8_t>(255 - i / 2 % 128);  // R, each twice
        bytes[at + 3] = 0xFF;                                          // N
        d88test::PutLe16(bytes, at + 4, static_cast<std::uint16_t>(0xFFFF - i));
        bytes[at + 6] = 0xFF;
        bytes[at + 7] = 0xFF;
        bytes[at + 8] = 0xFF;
      }
    }
  }
  return bytes;
}

// 64 images whose 164 tracks start, about eight at each place, at headers
// with a sector count of 0; the places are 8 KiB apart, and one track's
// start is never the next one's, so that each walk needs a read of its own.
Bytes EmptyStarts() {
  constexpr std::size_t IMAGE = 21 * 8192 + 8192;
  Bytes bytes(64 * IMAGE, 0);
  for (std::size_t image = 0; image < 64; ++image) {
    const std::size_t start = image * IMAGE;
    d88test::PutLe32(bytes, start + 0x1C, IMAGE);
    for (std::size_t track = 0; track < 164; ++track) {
      const std::size_t first = 8192 * (1 + track % 21);
      d88test::PutLe32(bytes, start + 0x20 + 4 * track, static_cast<std::uint32_t>(first));
      bytes[start + first + 2] = 1;  // R1, count 0
    }
  }
  return bytes;
}

std::string InProcessReport(const std::filesystem::path& path, bool json) {
  d88::D88Reader reader;
  EXPECT_TRUE(reader.Open(d88test::Utf8(path).c_str()));
  inspect::ReportOptions options;
  options.sectors = true;
  std::ostringstream out;
  if (json) {
    inspect::WriteJsonReport(reader, d88::JudgeFile(reader), "disk.d88", options, out);
  } else {
    inspect::WriteTextReport(reader, d88::JudgeFile(reader), "disk.d88", options, out);
  }
  return out.str();
}

// Tracks that say much for few bytes: the report stops listing them once
// their work passes one unit per byte of the file and 1 MiB, well before
// the byte bound (16 bytes a byte), and says so.
TEST(WorkBoundTest, TracksThatSayMuchAreCutByTheWorkBudget) {
  const Bytes disk = DenseTracks();
  TempDir work;
  d88test::WriteFile(work / "disk.d88", disk);
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json ? "json" : "text");
    const std::string report = InProcessReport(work / "disk.d88", json);
    // The work of the listed tracks, what the last one adds, and the rest.
    EXPECT_LE(report.size(), 2 * disk.size() + std::size_t{2} * 1024 * 1024);
    EXPECT_NE(report.find(json ? "\"report_cut\"" : "would take longer to list"),
              std::string::npos);
  }
}

// Track starts that list nothing are read once a section, not once for
// every track that starts there.
TEST(WorkBoundTest, StartsThatListNothingAreReadOnce) {
  const Bytes disk = EmptyStarts();
  TempDir work;
  d88test::WriteFile(work / "disk.d88", disk);
  const std::size_t places = std::size_t{64} * 21;
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json ? "json" : "text");
    const d88test::ReadCounts reads =
        d88test::ReadsDuring([&] { InProcessReport(work / "disk.d88", json); });
    if (reads.calls == 0) {
      GTEST_SKIP() << "this system does not count a process's reads";
    }
    // Three sections at most, each reading each place once, the checksums'
    // pass in pieces of 128 KiB, the image headers and the outputs' runs.
    EXPECT_LE(reads.calls, 3 * places + disk.size() / (std::size_t{128} * 1024) + 600)
        << reads.calls;
  }
}

}  // namespace
