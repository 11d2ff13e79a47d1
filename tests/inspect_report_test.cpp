// What ruraza-inspect reports about a disk file: the images, the problems of
// malformed images and tracks, the sectors, names, the text report, and its
// command line.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "tests/inspect_in_process.h"
#include "tests/run_tool.h"
#include "tests/test_support.h"
#include "text/shift_jis.h"

namespace {

using d88test::Bytes;
using d88test::ImageSpec;
using d88test::TempDir;
using Json = nlohmann::json;

// An image of tracks 0..11 as a formatter writes them.
ImageSpec TwelveTracks(const std::string& name = "DISK") {
  // Twelve tracks are cylinders 0 to 5 on two heads. The jobs also read tracks 7, 8, 20 and 41 of
  // image 1, so a file built only from images of this size cannot complete them all, and tests
  // that use it expect exit status 1.
  return d88test::UniformImage(500, 12, name);
}

// What one run left behind. `report` stays a null Json unless the options asked for JSON, so a
// test of the text report reads only `run`.
struct Inspected {
  d88test::ToolRun run;
  Json report;  // parsed when the run wrote JSON
};

// Runs the inspector on `disk` in a fresh folder and collects everything a test needs before that
// folder goes away with `work`. `options` is taken by value because the disk's name is appended to
// it.
Inspected Inspect(const Bytes& disk, std::vector<std::string> options) {
  TempDir work;
  d88test::WriteFile(work / "disk.d88", disk);
  options.push_back("disk.d88");
  Inspected inspected{d88test::InspectInProcess(options, work.Path()), Json()};
  // The parse is a check of its own: output that is not valid JSON throws here and fails the
  // calling test before any field is looked at.
  if (std::find(options.begin(), options.end(), "--json") != options.end()) {
    inspected.report = Json::parse(inspected.run.out);
  }
  // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and cannot stand in
  // a function that returns one.
  EXPECT_EQ(d88test::ListDir(work.Path()), std::vector<std::string>{"disk.d88"})
      << "the inspector writes no file";
  return inspected;
}

// ----------------------------------------------------------------------------
// Problems: each case spoils one thing of image 0 (the file also holds a
// sound image 1) and names where the report must say so.

struct ProblemCase {
  const char* label;
  // Changes the description of image 0 before its bytes are built, so a case can set a single
  // stored field and leave the rest as a formatter would write it.
  std::function<void(ImageSpec&)> spoil;
  // Any value above 0 also drops image 1 from the file; otherwise the cut would fall on image 1
  // and leave the spoiled image whole.
  std::size_t cutBy;   // bytes taken off the end of the file (image 0 is then the last)
  std::int32_t track;  // -1: a problem of the image
  std::string code;    // of the problem, or of the note
  bool note;           // a fact, not a problem
};

// gtest prints a failing parameter through this function; the label identifies the case, which a
// dump of the struct's bytes would not.
void PrintTo(const ProblemCase& c, std::ostream* os) { *os << c.label; }

// Empty: it only ties the parameter type to the TEST_P below.
class ProblemTest : public ::testing::TestWithParam<ProblemCase> {};

// The codes of a list of problems; every problem has words too.
std::vector<std::string> Codes(const Json& list) {
  // Order and repeats are kept, so comparing the result with a one-element vector proves that the
  // code was reported once and that nothing else was.
  std::vector<std::string> codes;
  for (const Json& problem : list) {
    EXPECT_FALSE(problem.at("text").get<std::string>().empty()) << problem.dump();
    codes.push_back(problem.at("code"));
  }
  return codes;
}

// For places where other codes may stand beside the expected one. It goes through Codes, so the
// words of every entry in the list are checked as well.
bool HasCode(const Json& list, const std::string& code) {
  const std::vector<std::string> codes = Codes(list);
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// Spoils image 0, builds the file, cuts it if asked, and reads the JSON report. An image case
// looks for its code in the image's own list; a track case demands it on the named track and
// silence on every other listed track.
TEST_P(ProblemTest, IsReportedWhereItLies) {
  const ProblemCase& test = GetParam();
  ImageSpec spoiled = TwelveTracks("SPOILED");
  test.spoil(spoiled);
  const std::vector<ImageSpec> images = test.cutBy > 0
                                            ? std::vector<ImageSpec>{spoiled}
                                            : std::vector<ImageSpec>{spoiled, TwelveTracks()};
  Bytes disk = d88test::BuildD88(images);
  // Bytes go from the end of the file. With cutBy 600, the last sector of track 11 (a 16-byte
  // header and 512 bytes of data, 528 in all) is lost, and 72 bytes of the sector before it.
  disk.resize(disk.size() - test.cutBy);

  const Json report = Inspect(disk, {"--json"}).report;
  const Json& image = report["images"][0];
  // Only the presence of the code is required here, because one wrong header field may bring
  // further problems with it. The tracks are not examined for such a case.
  if (test.track < 0) {
    EXPECT_TRUE(HasCode(image["problems"], test.code)) << image["problems"].dump();
    return;
  }
  // A problem of a track must not appear among the image's own as well. Cut files are left out of
  // this check: their image 0 declares more bytes than the file still holds, which is a problem of
  // the image in its own right.
  if (test.cutBy == 0) {
    EXPECT_EQ(image["problems"], Json::array());
  }
  for (const Json& track : image["tracks"]) {
    // Every listed track is visited, not just the spoiled one, so a problem that leaks onto a
    // neighbouring track fails the test.
    const bool spoilt = track["track"] == test.track;
    SCOPED_TRACE("track " + track["track"].dump());
    const Json& problems = track["problems"];
    const Json& notes = track["notes"];
    if (!spoilt) {
      EXPECT_EQ(problems, Json::array());
      EXPECT_EQ(notes, Json::array());
    } else if (test.note) {
      // A note must stay out of the problems: it records something a disk may properly hold, such
      // as a deleted-data mark.
      EXPECT_EQ(problems, Json::array());
      EXPECT_EQ(Codes(notes), std::vector<std::string>{test.code});
    } else {
      EXPECT_EQ(Codes(problems), std::vector<std::string>{test.code});
    }
  }
}

// `position` counts from 0 in stored order, so on a uniform track position 5 holds R6. Both
// lookups use at(), so a position that does not exist throws instead of changing unrelated memory.
d88test::SectorSpec& Sector(ImageSpec& image, std::size_t track, std::size_t position) {
  return image.tracks.at(track).sectors.at(position);
}

// `offset` counts from the start of the image. Offset 0x1A is the write-protect byte, which the
// report gives back as "write_protect".
void SetHeaderByte(ImageSpec& image, std::size_t offset, std::uint8_t value) {
  image.headerBytes[offset] = value;
}

// Each row is label, change, bytes cut, track, code, note. Most values sit just beside a valid
// one: 687 is one byte less than the 688-byte header; position 5 renamed R3 repeats the ID at
// position 2; 256 bytes of data contradict N2, which means 128 << 2 = 512. The disk size in
// ImagePastTheEndOfTheFile is enlarged by 100000 because image 1 follows and adds 57712 bytes, so
// a small excess would still end inside the file.
const ProblemCase PROBLEM_CASES[] = {
    {"DiskSizeZero", [](ImageSpec& i) { i.diskSize = 0; }, 0, -1, "disk_size_below_header", false},
    {"DiskSizeBelowHeader", [](ImageSpec& i) { i.diskSize = 687; }, 0, -1, "disk_size_below_header",
     false},
    {"DiskSizeWithTopBitSet", [](ImageSpec& i) { i.diskSize = 0x80000000u; }, 1, -1,
     "disk_size_top_bit", false},
    {"ImagePastTheEndOfTheFile",
     [](ImageSpec& i) { i.diskSize = d88test::BuildImage(i).size() + 100000; }, 0, -1,
     "image_beyond_file", false},
    {"MediaTypeUnknown", [](ImageSpec& i) { i.mediaType = 0x11; }, 0, -1, "media_type_unknown",
     false},
    {"WriteProtectUnknown", [](ImageSpec& i) { SetHeaderByte(i, 0x1A, 0x01); }, 0, -1,
     "write_protect_unknown", false},
    {"TrackBeyondTheDiskSize", [](ImageSpec& i) { i.trackOffsets[3] = 0x7FFFFF00u; }, 0, 3,
     "entry_beyond_disk_size", false},
    {"TrackOffsetWithTopBitSet",
     [](ImageSpec& i) { i.trackOffsets[3] = 0x80000000u | d88test::StoredTrackOffset(i, 3); }, 0, 3,
     "entry_top_bit", false},
    {"TrackBeyondTheFile",
     [](ImageSpec& i) {
       // Measured before either field is changed, so it is the image's natural size, here 688 + 12
       // * 9 * 528 = 57712 bytes.
       const auto size = static_cast<std::uint32_t>(d88test::BuildImage(i).size());
       i.diskSize = size + 100000;
       // The offset lies below the declared disk size (size + 100000) but past the file's last
       // byte, which separates this code from entry_beyond_disk_size. Image 1 has to be absent:
       // its 57712 bytes would reach past size + 50000 and turn the entry into one that points
       // inside the file. The single byte cut belongs to the data of track 11, to which no entry
       // points any more.
       i.trackOffsets[11] = size + 50000;
     },
     1, 11, "entry_beyond_file", false},
    {"TrackCutShort", [](ImageSpec&) {}, 600, 11, "track_cut_short", false},
    {"SectorCountsDisagree", [](ImageSpec& i) { Sector(i, 3, 4).sectorCount = 5; }, 0, 3,
     "sector_count_disagrees", false},
    {"NoSectors", [](ImageSpec& i) { Sector(i, 3, 0).sectorCount = 0; }, 0, 3, "no_sectors", false},
    {"DataSizeOtherThanN", [](ImageSpec& i) { Sector(i, 3, 1).data.resize(256); }, 0, 3,
     "data_size_not_128_shl_n", false},
    {"IdStoredTwice", [](ImageSpec& i) { Sector(i, 3, 5).r = 3; }, 0, 3, "duplicate_id", false},
    {"IdsOfAnotherTrack",
     [](ImageSpec& i) {
       // Track 3 is C1 H1, so H0 makes every ID read C1 H0, which belongs to track 2. All sectors
       // are changed alike: the IDs stay distinct from each other and disagree only with the track
       // they lie on.
       for (d88test::SectorSpec& sector : i.tracks[3].sectors) {
         sector.h = 0;
       }
     },
     0, 3, "id_not_this_track", false},
    {"DeletedDataMark", [](ImageSpec& i) { Sector(i, 3, 2).deleted = 0x10; }, 0, 3, "deleted_data",
     true},
    {"FdcStatus", [](ImageSpec& i) { Sector(i, 3, 6).status = 0xB0; }, 0, 3, "fdc_status", true},
};

// The labels become parts of the test names, so they have to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Images, ProblemTest, ::testing::ValuesIn(PROBLEM_CASES),
                         [](const auto& info) { return std::string(info.param.label); });

// ----------------------------------------------------------------------------
// The images and their sectors.

TEST(InspectReportTest, ImagesTracksAndSectorsAsStored) {
  ImageSpec first = TwelveTracks("FIRST");
  first.mediaType = 0x20;
  first.headerBytes[0x1A] = 0x10;
  // From here on position and track number differ: position 5 holds track 6. The checks below
  // therefore take the number from `stored.index` and use the position only to find the entry.
  first.tracks.erase(first.tracks.begin() + 5);  // track 5 absent
  // One sector with unusual density, deleted and status bytes shows that the report passes the
  // stored values on as they are.
  d88test::SectorSpec& odd = first.tracks[2].sectors[4];
  odd.density = 0x40;
  odd.deleted = 0x10;
  odd.status = 0xA0;
  const ImageSpec second = TwelveTracks("SECOND");
  const Bytes disk = d88test::BuildD88({first, second});

  const Json plain = Inspect(disk, {"--json"}).report;
  // Sectors are listed only on request; without --sectors the key is absent, not an empty list.
  // `plain` is const, so the key has to be tested with contains() before any use of [].
  EXPECT_FALSE(plain["images"][0]["tracks"][0].contains("sectors"));

  const Inspected inspected = Inspect(disk, {"--json", "--sectors"});
  EXPECT_EQ(inspected.run.status, 1);  // tracks 41 and 20 are not there
  const Json& images = inspected.report["images"];
  ASSERT_EQ(images.size(), 2u);
  // Serves twice: as the disk size image 0 must report and as the offset where image 1 must begin,
  // since the images lie back to back.
  const std::size_t firstSize = d88test::BuildImage(first).size();
  EXPECT_EQ(images[0]["index"], 0);
  EXPECT_EQ(images[0]["offset"], 0);
  EXPECT_EQ(images[0]["disk_size"], firstSize);
  EXPECT_EQ(images[0]["media_type"], 0x20);
  EXPECT_EQ(images[0]["write_protect"], 0x10);
  EXPECT_EQ(images[0]["name"], "FIRST");
  EXPECT_EQ(images[1]["offset"], firstSize);
  EXPECT_EQ(images[1]["name"], "SECOND");

  const Json& tracks = images[0]["tracks"];
  // Twelve less the erased one: an absent track is left out of the list, not shown as an empty
  // entry.
  ASSERT_EQ(tracks.size(), 11u);
  for (std::size_t position = 0; position < first.tracks.size(); ++position) {
    const d88test::TrackSpec& stored = first.tracks[position];
    const Json& track = tracks[position];
    SCOPED_TRACE("track " + std::to_string(stored.index));
    EXPECT_EQ(track["track"], stored.index);
    EXPECT_EQ(track["offset"], d88test::StoredTrackOffset(first, position));
    ASSERT_EQ(track["sectors"].size(), stored.sectors.size());
    for (std::size_t i = 0; i < stored.sectors.size(); ++i) {
      const d88test::SectorSpec& sector = stored.sectors[i];
      // Whole objects are compared, so a key that is missing, renamed or added fails here just as
      // a wrong value does.
      EXPECT_EQ(track["sectors"][i], (Json{{"c", sector.c},
                                           {"h", sector.h},
                                           {"r", sector.r},
                                           {"n", sector.n},
                                           {"data_size", sector.data.size()},
                                           {"density", sector.density},
                                           {"deleted", sector.deleted},
                                           {"status", sector.status}}));
    }
  }
}

// Tracks of 256 and 257 sectors (128 bytes each): the first is listed
// whole; the second is followed no further than 256 sectors, and says so.
TEST(InspectReportTest, WalksAreFollowedUpTo256Sectors) {
  ImageSpec image;
  // One track exactly at the limit and one a single sector past it.
  for (const std::int32_t count : {256, 257}) {
    d88test::TrackSpec track = d88test::UniformTrack(7, count - 256, 1, 1, 128);
    // Lengthens the track by copying its first sector; the loop below then gives every copy an ID
    // of its own.
    track.sectors.resize(static_cast<std::size_t>(count), track.sectors.front());
    for (std::size_t i = 0; i < track.sectors.size(); ++i) {
      // N0 means 128 << 0 = 128 bytes, which agrees with the data each sector holds.
      track.sectors[i].n = 0;
      // R is one byte and repeats after 256 sectors, so C takes the carry: sector 255 is C0 R255
      // and sector 256 is C1 R0. Without it the last sector would have the same ID as the first.
      track.sectors[i].c = static_cast<std::uint8_t>(i / 256);
      track.sectors[i].r = static_cast<std::uint8_t>(i % 256);
    }
    image.tracks.push_back(track);
  }
  const Json report = Inspect(d88test::BuildD88({image}), {"--json", "--sectors"}).report;
  const Json& tracks = report["images"][0]["tracks"];
  ASSERT_EQ(tracks.size(), 2u);
  EXPECT_EQ(tracks[0]["sectors"].size(), 256u);
  // Only this one code is ruled out; such long tracks may have other problems, on which this test
  // takes no stand.
  EXPECT_FALSE(HasCode(tracks[0]["problems"], "walk_too_long"));
  EXPECT_EQ(tracks[1]["sectors"].size(), 256u);
  EXPECT_TRUE(HasCode(tracks[1]["problems"], "walk_too_long"));
}

TEST(InspectReportTest, NamesAreConvertedFromShiftJis) {
  // "ディスク" (disk) in Shift-JIS, half-width katakana, and bytes that are no
  // character.
  ImageSpec first = TwelveTracks("\x83\x66\x83\x42\x83\x58\x83\x4E \xB1\x80\xFF\x83");
  // The second name mixes control characters, which the JSON keeps unescaped, with two-byte
  // characters: 0x81 0x40 is the ideographic space and 0x82 0xA0 is "あ". The 0xA0 standing alone
  // is escaped, while the same byte after 0x82 is consumed as its trail byte.
  ImageSpec second = TwelveTracks("\x1B[31m\x01\x7F\x81\x40\xA0\xFD\x82\xA0\x84\xBF");
  const Json report = Inspect(d88test::BuildD88({first, second}), {"--json"}).report;
  // 0xB1 is a whole character by itself. 0x80 and 0xFF are none, and the closing 0x83 is a lead
  // byte with nothing after it, so these three are escaped.
  EXPECT_EQ(report["images"][0]["name"], "ディスク ｱ\\x80\\xFF\\x83");
  // 0x84 0xBF is no character: 0x84 is escaped and 0xBF read on its own.
  EXPECT_EQ(report["images"][1]["name"], "\x1B[31m\x01\x7F　\\xA0\\xFDあ\\x84ｿ");
}

TEST(ShiftJisTest, ConvertsAndEscapes) {
  // The two results differ only for control characters: `utf8` keeps them and `printable` writes
  // them as \xNN. Both escape bytes that are no character, and both leave a stored backslash
  // (0x5C) single. In "\x83\x20" the space cannot be a trail byte, so only 0x83 is escaped and the
  // space is kept.
  const struct {
    std::string bytes, utf8, printable;
  } cases[] = {
      {"", "", ""},
      {"DISK A", "DISK A", "DISK A"},
      {"\x83\x66\x83\x42\x83\x58\x83\x4E", "ディスク", "ディスク"},
      {"\x93\xFA\x96\x7B\x8C\xEA", "日本語", "日本語"},
      {"\xB1\xB2\xDF", "ｱｲﾟ", "ｱｲﾟ"},
      {"\x5C\x81\x5F", "\\＼", "\\＼"},
      {"\x80\xA0\xFD\xFE\xFF", "\\x80\\xA0\\xFD\\xFE\\xFF", "\\x80\\xA0\\xFD\\xFE\\xFF"},
      {"A\x83", "A\\x83", "A\\x83"},  // a lead byte without its trail byte
      {"\x83\x20", "\\x83 ", "\\x83 "},
      {"\t\x1B\x7F", "\t\x1B\x7F", "\\x09\\x1B\\x7F"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(text::ShiftJisToUtf8(c.bytes), c.utf8);
    EXPECT_EQ(text::ShiftJisToPrintable(c.bytes), c.printable);
  }
  // EscapeControls works on text that is already UTF-8. The last three bytes are one character and
  // must pass unchanged, although each of them is above 0x7F.
  EXPECT_EQ(text::EscapeControls("a\nb\x1B\xE3\x83\x87"), "a\\x0Ab\\x1B\xE3\x83\x87");
}

TEST(InspectReportTest, FileNamedInAnyScript) {
  TempDir work;
  const std::string name = "ディスク Δίσκος.d88";
  // u8path reads the name as UTF-8 on every platform; a plain path made from these bytes would be
  // read in the local code page on Windows.
  d88test::WriteFile(work.Path() / std::filesystem::u8path(name),
                     d88test::BuildD88({TwelveTracks()}));
  const d88test::ToolRun run = d88test::RunInspect({"--json", name}, work.Path());
  EXPECT_EQ(run.status, 1) << run.err;
  // The name must come back byte for byte as it was given, since it is compared with the UTF-8
  // argument itself.
  EXPECT_EQ(Json::parse(run.out)["file"], name);
}

TEST(InspectReportTest, JsonIsValidForAnyNameBytes) {
  std::string name;
  // An int counter, because 0x80 and above do not fit a signed char; each value is narrowed only
  // when it is appended.
  for (int byte = 0x80; byte < 0x90; ++byte) {
    name += static_cast<char>(byte);
  }
  const Inspected inspected = Inspect(d88test::BuildD88({TwelveTracks(name)}), {"--json"});
  // The main check is that Inspect could parse the output at all, as the parser refuses text that
  // is not UTF-8. 0x80 is never a lead byte, so the first four characters of the name must be its
  // escape.
  EXPECT_EQ(inspected.report["images"][0]["name"].get<std::string>().substr(0, 4), "\\x80");
}

// ----------------------------------------------------------------------------
// The text report.

// `text` without its lines of checksums ("CRC32 ...  SHA-1 ..."), which the
// checksum tests check.
std::string WithoutChecksums(const std::string& text) {
  std::string kept;
  std::size_t start = 0;
  while (start < text.size()) {
    // `end` is one past the newline, so kept lines stay terminated and searches that span two
    // lines still work. For a last line without a newline, find gives npos and the minimum takes
    // over: in "ab\ncd" the second pass gets min(npos, 4) + 1 = 5, the length of the text. The
    // loop condition rules out an empty text, for which size() - 1 would wrap.
    const std::size_t end = std::min(text.find('\n', start), text.size() - 1) + 1;
    const std::string line = text.substr(start, end - start);
    // "CRC32 " drops a line wherever it stands in it, "SHA-1 " only at the very start, where a
    // wrapped checksum line continues.
    if (line.find("CRC32 ") == std::string::npos && line.rfind("SHA-1 ", 0) != 0) {
      kept += line;
    }
    start = end;
  }
  return kept;
}

// With 80 tracks in each image every job finds its sectors, hence exit status 0. Most searches
// include line breaks, so they also fix which line follows which; that is why the checksum lines
// are removed first.
TEST(InspectTextTest, TwoImagesShowTheMapAndFiveCompleteOutputs) {
  const Bytes disk = d88test::BuildD88(
      {d88test::UniformImage(1, 80, "SAMPLE 0"), d88test::UniformImage(2, 80, "SAMPLE 1")});
  const d88test::ToolRun run = Inspect(disk, {}).run;
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  const std::string text = WithoutChecksums(run.out);
  EXPECT_NE(text.find("Images  2\n"), std::string::npos);
  // The row of image 1 gives its index and then its offset, which equals the size of image 0.
  EXPECT_NE(text.find("\n   1  " +
                      std::to_string(
                          d88test::BuildImage(d88test::UniformImage(1, 80, "SAMPLE 0")).size())),
            std::string::npos);
  EXPECT_NE(text.find("Track map of image 1 \"SAMPLE 1\"\n"), std::string::npos);
  // One character for each cylinder, here the digit 9 for nine sectors; 80 tracks on two heads
  // make 40 of them.
  EXPECT_NE(text.find("  head 0    " + std::string(40, '9') + "\n"), std::string::npos);
  // Image 1: job 1 reads tracks 7 and 8 (C3 H1, C4 H0), job 5 tracks 20 and
  // 21 (C10), job 4 track 41 (C20 H1).
  EXPECT_NE(text.find("  runs          ^     ^\n  head 1"), std::string::npos);
  // The map starts at column 12 of the line, so a caret at column 12 + C marks cylinder C. Under
  // head 1 the carets stand at columns 15, 22 and 32, for C3, C10 and C20; under head 0, checked
  // just above, they stand at 16 and 22, for C4 and C10.
  EXPECT_NE(text.find("  runs         ^      ^         ^\n"), std::string::npos);
  // Four sectors of 512 bytes, R6 to R9, make up the 2048 bytes. The run itself goes on into track
  // 8, as the map shows, but the file takes nothing from there.
  EXPECT_NE(text.find("  KUV01.BIN  2048 bytes  complete\n"
                      "    bytes 0..2047: image 1 track 7 C3 H1 R6..R9\n"),
            std::string::npos);
  // 185 zero bytes and 200 bytes of the sector make 385. The offsets within the sector are the
  // same numbers as those within the file.
  EXPECT_NE(text.find("  KUV05.BIN  385 bytes  complete\n"
                      "    bytes 0..184: zero, written before the slice (by design)\n"
                      "    bytes 185..384: image 1 track 20 C10 H0 R3, bytes 185..384 of the "
                      "sector\n"),
            std::string::npos);
  EXPECT_NE(text.find("Problems\n  image 0  none\n  image 1  none\n"), std::string::npos);
  std::size_t start = 0;
  // Walks the full output, not `text`, so that the checksum lines are held to 79 columns too.
  while (start < run.out.size()) {
    const std::size_t end = run.out.find('\n', start);
    EXPECT_LE(end - start, 79u) << run.out.substr(start, end - start);
    start = end + 1;
  }
}

TEST(InspectTextTest, OneImageNamesTheMissingImageTheFilesAndTheRemedy) {
  const d88test::ToolRun run = Inspect(d88test::BuildD88({TwelveTracks("ONLY")}), {}).run;
  EXPECT_EQ(run.status, 1);
  std::string text = run.out;
  // The sentence may be wrapped anywhere; with line breaks turned into spaces it is found wherever
  // the break falls.
  std::replace(text.begin(), text.end(), '\n', ' ');
  EXPECT_NE(text.find("KUV01.BIN, KUV04.BIN and KUV05.BIN need image 1, which is missing."),
            std::string::npos)
      << run.out;
#ifdef _WIN32
  EXPECT_NE(text.find("copy /b A.d88 + B.d88 AB.d88"), std::string::npos);
#else
  EXPECT_NE(text.find("cat A.d88 B.d88 > AB.d88"), std::string::npos);
#endif
  // Searched in the unjoined output: the file's name, size and reason must stand together on one
  // line.
  EXPECT_NE(text.find("KUV04.BIN  3072 bytes  INCOMPLETE: image 1 is not in the file"),
            std::string::npos);
}

TEST(InspectTextTest, ProblemTracksAreMarkedAndListed) {
  ImageSpec spoiled = TwelveTracks("SPOILED");
  // Position 5 held R6; now R3 is stored there and at position 2, which gives the "stored 2 times"
  // below.
  spoiled.tracks[3].sectors[5].r = 3;           // track 3: C1 H1
  spoiled.tracks[1].sectors[5].deleted = 0x10;  // a note only
  const d88test::ToolRun run = Inspect(d88test::BuildD88({spoiled, TwelveTracks()}), {}).run;
  // Head 1 shows tracks 1, 3, 5, 7, 9 and 11. Track 3 is the second of them and gets the "!";
  // track 1 has only a note and keeps its 9.
  EXPECT_NE(run.out.find("  head 1    9!9999\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  image 0  track 3 (C1 H1)  ID C1 H1 R3 N2 stored 2 times"),
            std::string::npos);
  EXPECT_NE(run.out.find("  image 0  track 1 (C0 H1)  note: deleted-data mark: R6 (0x10)"),
            std::string::npos);
}

// ----------------------------------------------------------------------------
// Lines: consecutive tracks with the same problems and notes make one line,
// by one rule for the text report and the JSON's "lines", which the page
// draws.

struct LinesCase {
  const char* label;
  std::function<void(ImageSpec&)> spoil;
  // Each line: its kind, code and first and last track (-1 for the image's).
  std::vector<std::tuple<std::string, std::string, int, int>> lines;
};

// Keeps gtest's message for a failing case down to its label.
void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.label; }

class LinesTest : public ::testing::TestWithParam<LinesCase> {};

// "track 3 (C1 H1)", "tracks 3..5 (C1 H1..C2 H1)": track = 2 C + H.
std::string TracksText(int first, int last) {
  // Track 5, for example, gives 5 / 2 = 2 and 5 % 2 = 1, so "C2 H1".
  const auto place = [](int track) {
    return "C" + std::to_string(track / 2) + " H" + std::to_string(track % 2);
  };
  if (first == last) {
    return "track " + std::to_string(first) + " (" + place(first) + ")";
  }
  return "tracks " + std::to_string(first) + ".." + std::to_string(last) + " (" + place(first) +
         ".." + place(last) + ")";
}

// Inspects the same bytes twice, as JSON and as text. The findings are gathered from the JSON in
// the order a reader sees them and compared with the case's list, and on the way each track
// finding is looked up in the text for the same range of tracks.
TEST_P(LinesTest, ConsecutiveTracksThatSayTheSameShareALine) {
  const LinesCase& test = GetParam();
  ImageSpec spoiled = TwelveTracks("SPOILED");
  test.spoil(spoiled);
  const Bytes disk = d88test::BuildD88({spoiled, TwelveTracks()});
  const Json report = Inspect(disk, {"--json"}).report;
  const std::string text = Inspect(disk, {}).run.out;
  // The text report with its wrapped lines joined.
  std::string joined;
  // A newline becomes a space, and a space that follows another is dropped, so a wrapped and
  // indented line "a\n    b" turns into "a b". The double spaces between the columns shrink to one
  // as well, which is why the search below uses single spaces.
  for (const char c : text) {
    if (c != ' ' || joined.empty() || (joined.back() != ' ' && joined.back() != '\n')) {
      joined += c == '\n' ? ' ' : c;
    }
  }
  const Json& image = report["images"][0];
  std::vector<std::tuple<std::string, std::string, int, int>> lines;
  EXPECT_EQ(image["line_label"], "Image:");
  for (const Json& problem : image["problems"]) {
    // Findings of the image have no track; -1 stands for both ends, as in the tables.
    lines.emplace_back("image", problem["code"], -1, -1);
  }
  for (const Json& run : image["track_runs"]) {
    const int first = run["first"];
    const int last = run["last"];
    const std::string range =
        first == last ? "Track " + std::to_string(first)
                      : "Tracks " + std::to_string(first) + " to " + std::to_string(last);
    // A label is expected only where there is something to label. value() gives an empty string
    // when the key is absent, so a run that has only notes passes with no "label" at all.
    EXPECT_EQ(run.value("label", ""), run["problems"] > 0 ? range + ":" : "");
    EXPECT_EQ(run.value("note_label", ""), run["notes"] > 0 ? range + ", note:" : "");
    // Its lines are the problems and then the notes of its first track...
    const Json* listed = nullptr;
    for (const Json& track : image["tracks"]) {
      if (track["track"] == first) {
        listed = &track;
      }
    }
    // Has to stop the test here: the pointer is dereferenced in the very next check.
    ASSERT_NE(listed, nullptr) << run.dump();
    // The run's counts must agree with the lists of its first track, which speaks for the whole
    // run because all its tracks say the same.
    EXPECT_EQ(run["problems"], (*listed)["problems"].size());
    EXPECT_EQ(run["notes"], (*listed)["notes"].size());
    // false comes first, so problems precede notes in `lines`, the order the cases expect.
    for (const bool note : {false, true}) {
      for (const Json& finding : (*listed)[note ? "notes" : "problems"]) {
        lines.emplace_back(note ? "note" : "problem", finding["code"], first, last);
        // ... which the text report lists for the same range.
        EXPECT_NE(joined.find("image 0 " + TracksText(first, last) + " " + (note ? "note: " : "") +
                              finding["text"].get<std::string>()),
                  std::string::npos)
            << run.dump() << text;
      }
    }
  }
  // Order counts here: the image's own findings first, then the runs, each with its problems
  // before its notes.
  EXPECT_EQ(lines, test.lines);
  // A sound image has no runs at all, not runs that are empty.
  EXPECT_EQ(report["images"][1]["track_runs"], Json::array());
}

// Tracks join a run only if they follow one another and all their findings agree, down to the
// words. A different sector, byte or count changes the words and so splits the run, even where the
// code is the same.
const LinesCase LINES_CASES[] = {
    {"OneNoteOverThreeTracks",
     [](ImageSpec& i) {
       for (std::size_t track = 3; track <= 5; ++track) {
         Sector(i, track, 2).deleted = 0x10;
       }
     },
     {{"note", "deleted_data", 3, 5}}},
    {"AnAbsentTrackSplitsTheRun",
     [](ImageSpec& i) {
       // Track 4 is still in the image but has nothing to report, and that is enough to keep 3 and
       // 5 apart.
       Sector(i, 3, 2).deleted = 0x10;
       Sector(i, 5, 2).deleted = 0x10;
     },
     {{"note", "deleted_data", 3, 3}, {"note", "deleted_data", 5, 5}}},
    {"OtherWordsSplitTheRun",
     [](ImageSpec& i) {
       // Position 2 is R3 and position 3 is R4; the note names the sector, so the two tracks say
       // different things.
       Sector(i, 3, 2).deleted = 0x10;
       Sector(i, 4, 3).deleted = 0x10;
     },
     {{"note", "deleted_data", 3, 3}, {"note", "deleted_data", 4, 4}}},
    {"OtherBytesSplitTheRun",
     [](ImageSpec& i) {
       // The same sector on both tracks, but the note also shows the byte, 0x10 against 0x20.
       Sector(i, 3, 2).deleted = 0x10;
       Sector(i, 4, 2).deleted = 0x20;
     },
     {{"note", "deleted_data", 3, 3}, {"note", "deleted_data", 4, 4}}},
    {"OtherCountsSplitTheRun",
     [](ImageSpec& i) {
       // The two tracks disagree with their own sector counts in the same place but with different
       // numbers, 5 and 6.
       Sector(i, 6, 4).sectorCount = 5;
       Sector(i, 7, 4).sectorCount = 6;
     },
     {{"problem", "sector_count_disagrees", 6, 6}, {"problem", "sector_count_disagrees", 7, 7}}},
    {"ProblemsThenNotesOfARun",
     [](ImageSpec& i) {
       for (std::size_t track = 6; track <= 7; ++track) {
         Sector(i, track, 4).sectorCount = 5;
         Sector(i, track, 2).deleted = 0x10;
       }
     },
     {{"problem", "sector_count_disagrees", 6, 7}, {"note", "deleted_data", 6, 7}}},
    {"ARunEndsWhereItsNotesDiffer",
     [](ImageSpec& i) {
       // Tracks 6 and 7 share the problem, yet the note on track 7 alone splits them: a run covers
       // all that its tracks say, so the same problem is listed twice.
       Sector(i, 6, 4).sectorCount = 5;
       Sector(i, 7, 4).sectorCount = 5;
       Sector(i, 7, 2).deleted = 0x10;
     },
     {{"problem", "sector_count_disagrees", 6, 6},
      {"problem", "sector_count_disagrees", 7, 7},
      {"note", "deleted_data", 7, 7}}},
    {"TheImagesOwnFirst",
     [](ImageSpec& i) {
       // The image's own problem comes before the note, although the note lies on the very first
       // track.
       i.mediaType = 0x11;
       Sector(i, 0, 2).status = 0xB0;
     },
     {{"image", "media_type_unknown", -1, -1}, {"note", "fdc_status", 0, 0}}},
};

INSTANTIATE_TEST_SUITE_P(Tracks, LinesTest, ::testing::ValuesIn(LINES_CASES),
                         [](const auto& info) { return std::string(info.param.label); });

// What the page draws of each image comes decided in the JSON: its bytes'
// span, its titles, and what the runs do in its tracks.
TEST(InspectReportTest, ImagesCarryWhatThePageDraws) {
  // Both images are equal in size, so this one number gives all four ends of the spans. `end` is
  // exclusive: image 0 ends where image 1 starts.
  const std::size_t size = d88test::BuildImage(TwelveTracks()).size();
  const Json report =
      Inspect(d88test::BuildD88({TwelveTracks(), TwelveTracks()}), {"--json"}).report;
  const Json& first = report["images"][0];
  const Json& second = report["images"][1];
  EXPECT_EQ(first["span"], (Json{{"start", 0}, {"end", size}}));
  EXPECT_EQ(second["span"], (Json{{"start", size}, {"end", 2 * size}}));
  EXPECT_EQ(first["title"], "Image 0 \"DISK\"");
  EXPECT_EQ(second["label"], "image 1 \"DISK\"");
  EXPECT_EQ(first["media_text"], "2D");
  EXPECT_EQ(first["protected_text"], "no");
  EXPECT_EQ(first["tracks_with_problems"], 0);
  // The keys are read through a const Json and so must be there; with nothing to say they hold
  // null.
  EXPECT_TRUE(first["unlisted"].is_null());
  EXPECT_TRUE(report["wrong_disks"].is_null());
  // KUV02.BIN reads 4096 bytes from track 1 R6 and KUV03.BIN from track 1
  // R4, 512 bytes a sector, 9 sectors a track; image 1 holds no track 20 or
  // 41, where KUV05.BIN's and KUV04.BIN's runs begin.
  const auto mark = [](int track, const char* kind, std::vector<std::string> texts) {
    return Json{{"track", track},
                {"cylinder", track / 2},
                {"head", track % 2},
                {"mark", kind},
                {"texts", texts}};
  };
  // Both runs are 4096 / 512 = 8 sectors long. From R6 that is four sectors on track 1 and four on
  // track 2; from R4 it is six and two. Tracks that no run touches have no entry.
  EXPECT_EQ(
      first["run_marks"],
      (Json{mark(1, "read",
                 {"KUV02.BIN's run reads R6, R7, R8, R9.",
                  "KUV03.BIN's run reads R4, R5, R6, R7, R8, R9."}),
            mark(2, "read",
                 {"KUV02.BIN's run reads R1, R2, R3, R4.", "KUV03.BIN's run reads R1, R2."})}));
  // A stop is marked even on a track the image does not hold, as with tracks 20 and 41 here. The
  // entries are ordered by track and not by file, so KUV05.BIN comes before KUV04.BIN.
  EXPECT_EQ(second["run_marks"],
            (Json{mark(7, "read", {"KUV01.BIN's run reads R6, R7, R8, R9."}),
                  mark(8, "read", {"KUV01.BIN's run reads R1, R2, R3, R4."}),
                  mark(20, "stop", {"KUV05.BIN's run stops at C10 H0 R3 N2: 0 of 512 bytes."}),
                  mark(41, "stop", {"KUV04.BIN's run stops at C20 H1 R2 N2: 0 of 512 bytes."})}));
}

// ----------------------------------------------------------------------------
// The command line.

TEST(InspectCommandLineTest, HelpAndVersion) {
  // The folder stays empty: neither option needs a disk file.
  TempDir work;
  const d88test::ToolRun help = d88test::RunInspect({"--help"}, work.Path());
  EXPECT_EQ(help.status, 0);
  // rfind with position 0 can match only at the start, so 0 means that the output begins with this
  // line.
  EXPECT_EQ(help.out.rfind("Usage: ruraza-inspect [--sectors] [--json] DISKFILE\n", 0), 0u);
  EXPECT_NE(help.out.find("Exit status: 0"), std::string::npos);
  const d88test::ToolRun version = d88test::RunInspect({"--version"}, work.Path());
  EXPECT_EQ(version.status, 0);
  // Only the program's name is fixed, so the test need not change with each version number.
  EXPECT_EQ(version.out.rfind("ruraza-inspect ", 0), 0u);
}

// `err` is the complete text expected on the error stream, not a part of it, so a second message
// would fail the case.
struct TroubleCase {
  const char* label;
  std::vector<std::string> args;
  std::string err;
};

void PrintTo(const TroubleCase& c, std::ostream* os) { *os << c.label; }

class InspectTroubleTest : public ::testing::TestWithParam<TroubleCase> {};

// Every case gets the same folder, with one good disk file, a subfolder and, on POSIX, two FIFOs;
// the arguments alone decide what goes wrong.
TEST_P(InspectTroubleTest, ExitsTwoWithOneMessage) {
  TempDir work;
  d88test::WriteFile(work / "disk.d88", d88test::BuildD88({TwelveTracks()}));
  std::filesystem::create_directory(work / "folder");
#ifndef _WIN32
  ASSERT_EQ(mkfifo((work / "disk.fifo").c_str(), 0600), 0);
  // This FIFO offers a good disk image, so a refusal must come from the kind of file and not from
  // its contents.
  d88test::FifoWriter writer(work / "disk.fifo", d88test::BuildD88({TwelveTracks()}));
  // Opening a FIFO for reading normally waits for a writer, so a tool that opened this one before
  // checking it would hang here.
  ASSERT_EQ(mkfifo((work / "silent.fifo").c_str(), 0600), 0);  // no writer ever comes
#endif

  const d88test::ToolRun run = d88test::RunInspect(GetParam().args, work.Path());
  EXPECT_EQ(run.status, 2);
  // Nothing may reach the standard output, not even the start of a report when --json was given.
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, GetParam().err);
}

// Has to stay above TROUBLE_CASES, which joins it into its strings while the program starts;
// objects within one source file are initialised in the order they are written.
const std::string HINT = "Try 'ruraza-inspect --help' for more information.\n";

// A folder given as the disk file: POSIX opens it and refuses to read it;
// Windows refuses to open it.
#ifdef _WIN32
constexpr int FOLDER_GIVEN = EACCES;
#else
constexpr int FOLDER_GIVEN = EISDIR;
#endif

// Mistakes in the arguments end with HINT, while trouble with the file itself does not. The
// system's own words come from strerror, so the expected text matches whatever the platform calls
// the error.
const TroubleCase TROUBLE_CASES[] = {
    {"NoFile", {}, "ruraza-inspect: no disk file given\n" + HINT},
    {"TwoFiles", {"disk.d88", "disk.d88"}, "ruraza-inspect: give one disk file only\n" + HINT},
    {"UnknownOption",
     {"--colour", "disk.d88"},
     "ruraza-inspect: unknown option '--colour'\n" + HINT},
    {"MissingFile",
     {"missing.d88"},
     "ruraza-inspect: missing.d88: " + std::string(std::strerror(ENOENT)) + "\n"},
    {"Folder",
     {"--json", "folder"},
     "ruraza-inspect: folder: " + std::string(std::strerror(FOLDER_GIVEN)) + "\n"},
    // Control characters in what is shown are escaped.
    {"UnknownOptionWithControls",
     {"--\x1B[2J", "disk.d88"},
     "ruraza-inspect: unknown option '--\\x1B[2J'\n" + HINT},
#ifndef _WIN32
    // POSIX: FIFOs are refused before they are opened, with or without a
    // writer: they cannot be read by offset.
    {"Fifo",
     {"disk.fifo"},
     "ruraza-inspect: disk.fifo: cannot be read by offset (a pipe, a FIFO or a socket); save it "
     "to a file first\n"},
    {"FifoWithoutWriter",
     {"silent.fifo"},
     "ruraza-inspect: silent.fifo: cannot be read by offset (a pipe, a FIFO or a socket); save "
     "it to a file first\n"},
    // POSIX: names may hold any byte but '/' and NUL.
    {"PathWithControls",
     {"new\nline\x1B[31m.d88"},
     "ruraza-inspect: new\\x0Aline\\x1B[31m.d88: " + std::string(std::strerror(ENOENT)) + "\n"},
#endif
};

// The label completes the test's name, so a single case can be picked with a gtest filter.
INSTANTIATE_TEST_SUITE_P(CommandLines, InspectTroubleTest, ::testing::ValuesIn(TROUBLE_CASES),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
