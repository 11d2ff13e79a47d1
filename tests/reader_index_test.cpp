// Opening D88 files, indexing their images and selecting one.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "d88/d88_reader.h"
#include "tests/reader_test.h"
#include "tests/test_support.h"

namespace {

using d88::D88Reader;
using d88test::BothSources;
using d88test::BuildD88;
using d88test::BuildImage;
using d88test::Bytes;
using d88test::CaseTestName;
using d88test::ImageSpec;
using d88test::Named;
using d88test::OnBothSources;
using d88test::ReaderTest;
using d88test::SourceTestName;

// Gives the images the names IMG0, IMG1 and so on, the same ones that Numbered builds, so a file
// of NamedImages(66) can be compared with Numbered(64).
std::vector<ImageSpec> NamedImages(int count) {
  std::vector<ImageSpec> images;
  for (int i = 0; i < count; ++i) {
    images.push_back(Named("IMG" + std::to_string(i)));
  }
  return images;
}

// The disk bytes are taken by value, so the tail is appended to this function's own copy and the
// result is exactly bytes.size() + tail.size() long.
Bytes WithTail(Bytes bytes, const Bytes& tail) {
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

// A trailing piece of `size` bytes whose disk-size field says `diskSize`.
Bytes Tail(std::size_t size, std::uint32_t diskSize) {
  Bytes tail(size, 0);
  // The disk size takes the four bytes 0x1C to 0x1F, so it fits only in a piece of at least 0x20
  // bytes. A shorter piece stays all zeros and `diskSize` is ignored.
  if (size >= 0x20) {
    d88test::PutLe32(tail, 0x1C, diskSize);
  }
  return tail;
}

// One file and the index expected from it. `file` is a function, so the bytes are built when the
// test calls it, not when the table of cases is initialized.
struct IndexCase {
  const char* label;
  std::function<Bytes()> file;
  std::vector<std::string> names;  // expected name of each indexed image
};

// `total` is the final length of the list, not the number of copies: Repeat({"FIRST"}, "ZERO", 64)
// gives FIRST once and ZERO 63 times. A total below the length of `head` would cut `head` short.
std::vector<std::string> Repeat(std::vector<std::string> head, const std::string& name,
                                std::size_t total) {
  head.resize(total, name);
  return head;
}

// The expected names for the first `count` images of NamedImages. The prefix and the numbering
// from 0 must stay the same in both functions.
std::vector<std::string> Numbered(int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    names.push_back("IMG" + std::to_string(i));
  }
  return names;
}

// googletest finds this overload by argument-dependent lookup when it prints a case, so a failure
// shows the label instead of the raw bytes of the struct.
void PrintTo(const IndexCase& c, std::ostream* os) { *os << c.label; }

class IndexTest : public d88test::CaseTest<IndexCase> {};

TEST_P(IndexTest, IndexesEveryWholeHeader) {
  ASSERT_TRUE(OpenBytes(TestCase().file()));
  EXPECT_EQ(reader.GetImageCount(), static_cast<std::int32_t>(TestCase().names.size()));
  EXPECT_EQ(IndexedNames(), TestCase().names);
  // The image count is one past the last valid index: 64 for a full index, and 0 for a file with
  // no image, where even the first image must be refused.
  EXPECT_FALSE(reader.SelectImage(reader.GetImageCount()));
}

// The cases pin down three limits: a header counts only when all of its 688 bytes are there, the
// index stops at 64 images, and each disk size tells where the next header is looked for.
const IndexCase INDEX_CASES[] = {
    {"Empty", [] { return Bytes{}; }, {}},
    {"ShorterThanOneHeader", [] { return Bytes(687, 0x41); }, {}},
    {"OneImage", [] { return BuildD88({Named("ONE")}); }, {"ONE"}},
    {"TwoImages",
     [] {
       return BuildD88({Named("FIRST"), Named("SECOND")});
     },
     {"FIRST", "SECOND"}},
    {"SixtyFourImages", [] { return BuildD88(NamedImages(64)); }, Numbered(64)},
    {"MoreThanSixtyFourImages", [] { return BuildD88(NamedImages(66)); }, Numbered(64)},
    {"ZeroDiskSizeRepeatsItsImage",
     [] {
       ImageSpec second = Named("ZERO");
       // With a disk size of 0 the next header is looked for at the same place, so this image is
       // found again until the index is full: FIRST once, then ZERO 63 times. NEVER is not
       // reached.
       second.diskSize = 0;
       return BuildD88({Named("FIRST"), second, Named("NEVER")});
     },
     Repeat({"FIRST"}, "ZERO", 64)},
    {"TailShorterThanHeaderIgnored",
     [] {
       // One byte short of a header. Its disk-size field is there and agrees with its length, so
       // only the missing byte keeps it out of the index.
       return WithTail(BuildD88({Named("A"), Named("B")}), Tail(687, 687));
     },
     {"A", "B"}},
    {"TailOfWholeHeaderCounts",
     [] {
       // Exactly one header with no track data after it is enough. Its name bytes are all zero, so
       // the expected name is empty.
       return WithTail(BuildD88({Named("A"), Named("B")}), Tail(688, 688));
     },
     {"A", "B", ""}},
    {"TailLongerThanHeaderCounts",
     [] {
       return WithTail(BuildD88({Named("A"), Named("B")}), Tail(900, 900));
     },
     {"A", "B", ""}},
    {"TailWithZeroDiskSizeFillsIndex",
     [] { return WithTail(BuildD88({Named("A")}), Tail(688, 0)); }, Repeat({"A"}, "", 64)},
    {"DiskSizeSkipsToLaterHeader",
     [] {
       // Image 0 claims to span itself and image 1: image 1 is never indexed.
       const Bytes a = BuildImage(Named("A"));
       const Bytes b = BuildImage(Named("B"));
       ImageSpec spanning = Named("A");
       // The next header is looked for this many bytes after the start of image 0. The two sizes
       // added together lead exactly to the header of C, although B is still stored in between.
       spanning.diskSize = static_cast<std::uint32_t>(a.size() + b.size());
       return BuildD88({spanning, Named("B"), Named("C")});
     },
     {"A", "C"}},
    {"DiskSizeBeyondFileEndsIndex",
     [] {
       ImageSpec big = Named("BIG");
       // The next header would lie almost 4 GiB further on, far past the end of this file, so the
       // index ends after BIG. The image itself still counts, since its header is whole.
       big.diskSize = 0xFFFFFFFFu;
       return BuildD88({big, Named("B")});
     },
     {"BIG"}},
};

INSTANTIATE_TEST_SUITE_P(Indexing, IndexTest, OnBothSources(INDEX_CASES), CaseTestName());

void ExpectOpenFails(const std::string& path) {
  SCOPED_TRACE("path '" + path + "'");
  // A new reader has no earlier state, so the count of 0 and the refused selection below describe
  // the failed Open alone.
  D88Reader fresh;
  EXPECT_FALSE(fresh.Open(path.c_str()));
  EXPECT_EQ(fresh.GetImageCount(), 0);
  EXPECT_FALSE(fresh.SelectImage(0));
}

TEST_F(ReaderTest, OpenFailsForPathsThatAreNotReadableFiles) {
  ExpectOpenFails(d88test::Utf8(dir / "missing.d88"));
  // An empty path is different from a null pointer: Open(nullptr) closes the reader and succeeds,
  // while an empty path names no file and must fail.
  ExpectOpenFails(std::string());
}

TEST_F(ReaderTest, OpenFailsForAFolder) {
#ifdef __EMSCRIPTEN__
  // GTEST_SKIP returns from the test, so the checks below it do not run on this platform.
  GTEST_SKIP() << "in the WebAssembly build's file system a folder opens and reads as an empty "
                  "file, with no error to tell it apart";
#endif
  std::filesystem::create_directory(dir / "folder");
  ExpectOpenFails(d88test::Utf8(dir / "folder"));
}

// A name as stored in the header and as it should be reported.
struct NameCase {
  const char* label;
  std::string stored;     // the 16 name bytes of the header
  std::uint8_t byte0x10;  // the header byte after the name
  std::string expected;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }

class NameTest : public d88test::CaseTest<NameCase> {};

TEST_P(NameTest, NameIsTheHeaderBytesUpToTheFirstZero) {
  ImageSpec image = Named(TestCase().stored);
  // Every case puts 'X' here, directly after the 16 name bytes. A reader that ran past a full name
  // would report ABCDEFGHIJKLMNOPX instead of stopping at P.
  image.headerBytes[0x10] = TestCase().byte0x10;
  ASSERT_TRUE(OpenBytes(BuildD88({image})));
  ASSERT_TRUE(reader.SelectImage(0));
  EXPECT_EQ(std::string(reader.GetImageName()), TestCase().expected);
}

// The length 5 in EndsAtFirstZero is needed: without it the string would be built only up to its
// zero, and the bytes CD would never get into the header. EightBitCharacters checks that bytes
// above 0x7F come back unchanged.
const NameCase NAME_CASES[] = {
    {"Empty", "", 'X', ""},
    {"Short", "DISK", 'X', "DISK"},
    {"SixteenCharacters", "ABCDEFGHIJKLMNOP", 'X', "ABCDEFGHIJKLMNOP"},
    {"EndsAtFirstZero", std::string("AB\0CD", 5), 'X', "AB"},
    {"EightBitCharacters", "\x83\x66\x83\x42\xFF", 'X', "\x83\x66\x83\x42\xFF"},
};

INSTANTIATE_TEST_SUITE_P(Names, NameTest, OnBothSources(NAME_CASES), CaseTestName());

// Opening, selecting and closing, over a file and over memory.
class ImageTest : public d88test::EitherSourceTest {};

INSTANTIATE_TEST_SUITE_P(Sources, ImageTest, BothSources(), SourceTestName());

TEST_P(ImageTest, SelectingReportsEachImagesMediaTypeAndName) {
  ASSERT_TRUE(OpenBytes(BuildD88({Named("FIRST", 0x00), Named("SECOND", 0x20)})));
  // The second image is selected first, so its values cannot come from a reader that just reports
  // the start of the file. Going back to image 0 then shows that each selection replaces the one
  // before.
  ASSERT_TRUE(reader.SelectImage(1));
  EXPECT_STREQ(reader.GetImageName(), "SECOND");
  EXPECT_EQ(reader.GetMediaType(), 0x20);
  ASSERT_TRUE(reader.SelectImage(0));
  EXPECT_STREQ(reader.GetImageName(), "FIRST");
  EXPECT_EQ(reader.GetMediaType(), 0x00);

  ASSERT_TRUE(OpenBytes(BuildD88({Named("FF", 0xFF)}), "ff.d88"));
  ASSERT_TRUE(reader.SelectImage(0));
  // 0xFF must come back as 255. A sign-extended byte would give -1, which is the value for no
  // image selected.
  EXPECT_EQ(reader.GetMediaType(), 0xFF);
}

TEST_P(ImageTest, SelectingReportsTheHeaderFieldsOfTheImage) {
  ImageSpec first = Named("FIRST");
  // Header byte 0x1A holds the write protect. Only the first image sets it, so the two selections
  // below must give different values, 0 and 0x10.
  first.headerBytes[0x1A] = 0x10;
  ImageSpec second = Named("SECOND");
  // An offset with the top bit set, to check how an unsigned 32-bit value from the file appears in
  // the signed result: 0x80000010 becomes INT32_MIN + 0x10, with no clamping.
  second.trackOffsets[5] = 0x80000010u;
  const Bytes firstBytes = BuildImage(first);
  const Bytes file = BuildD88({first, second});
  ASSERT_TRUE(OpenBytes(file));
  EXPECT_EQ(reader.GetFileSize(), static_cast<std::int64_t>(file.size()));

  ASSERT_TRUE(reader.SelectImage(1));
  // Images are stored back to back, so image 1 starts where the bytes of image 0 end, and its disk
  // size is the rest of the file.
  EXPECT_EQ(reader.GetImageOffset(), static_cast<std::int32_t>(firstBytes.size()));
  EXPECT_EQ(reader.GetDiskSize(), static_cast<std::int32_t>(file.size() - firstBytes.size()));
  EXPECT_EQ(reader.GetWriteProtect(), 0);
  EXPECT_EQ(reader.GetTrackOffset(0),
            static_cast<std::int32_t>(d88test::StoredTrackOffset(second, 0)));
  EXPECT_EQ(reader.GetTrackOffset(2), 0);
  EXPECT_EQ(reader.GetTrackOffset(5), INT32_MIN + 0x10);
  // The track table has 164 entries of 4 bytes, from 0x20 to the end of the 688-byte header (32 +
  // 656). Track numbers just outside 0 to 163 give 0, the same as a track with no offset.
  EXPECT_EQ(reader.GetTrackOffset(-1), 0);
  EXPECT_EQ(reader.GetTrackOffset(164), 0);

  ASSERT_TRUE(reader.SelectImage(0));
  EXPECT_EQ(reader.GetImageOffset(), 0);
  EXPECT_EQ(reader.GetWriteProtect(), 0x10);

  // A refused index also drops the selection that was there: the offset becomes -1, the disk size
  // 0 and the write protect -1. Closing behaves differently and keeps part of it.
  EXPECT_FALSE(reader.SelectImage(2));
  EXPECT_EQ(reader.GetImageOffset(), -1);
  EXPECT_EQ(reader.GetDiskSize(), 0);
  EXPECT_EQ(reader.GetWriteProtect(), -1);

  ASSERT_TRUE(reader.Open(nullptr));
  EXPECT_EQ(reader.GetFileSize(), -1);
}

TEST_P(ImageTest, SelectingOutOfRangeLeavesNoImageSelected) {
  ASSERT_TRUE(OpenBytes(BuildD88({Named("A", 0x10), Named("B", 0x10)})));
  for (const std::int32_t index : {-1, 2, 3, 64, INT_MIN, INT_MAX}) {
    SCOPED_TRACE(index);
    // Image 0 is selected again in each round, so every refused index has a live selection to
    // clear. Otherwise only the first round would show that the failure clears it.
    ASSERT_TRUE(reader.SelectImage(0));
    EXPECT_FALSE(reader.SelectImage(index));
    EXPECT_EQ(reader.GetMediaType(), -1);
    EXPECT_STREQ(reader.GetImageName(), "");
  }
}

TEST_F(ReaderTest, NewReaderHasNoFileAndNoImage) {
  EXPECT_EQ(reader.GetImageCount(), 0);
  EXPECT_EQ(reader.GetMediaType(), -1);
  EXPECT_STREQ(reader.GetImageName(), "");
  EXPECT_FALSE(reader.SelectImage(0));
  // Closing a reader that has nothing open succeeds, and so does closing it again.
  EXPECT_TRUE(reader.Open(nullptr));
  EXPECT_TRUE(reader.Open(nullptr));
}

// Closing, by Open(nullptr) or by the next Open (which may fail), sets the
// media type and write protect to -1 and keeps the rest of the selection;
// the next SelectImage sets it.
TEST_P(ImageTest, ClosingKeepsTheLastSelectionButItsMediaTypeAndWriteProtect) {
  ImageSpec kept = Named("KEPT", 0x30);
  kept.headerBytes[0x1A] = 0x10;
  // The expected values are worked out from the built images, not read back from the reader. Image
  // A in front gives the kept image an offset other than 0.
  const auto keptOffset = static_cast<std::int32_t>(BuildImage(Named("A")).size());
  const auto keptSize = static_cast<std::int32_t>(BuildImage(kept).size());
  const auto keptTrack1 = static_cast<std::int32_t>(d88test::StoredTrackOffset(kept, 1));
  ASSERT_TRUE(OpenBytes(BuildD88({Named("A"), kept})));
  ASSERT_TRUE(reader.SelectImage(1));
  ASSERT_EQ(reader.GetWriteProtect(), 0x10);
  // Called after the close, after a refused selection with nothing open, and after the next Open,
  // since the same values must survive all three.
  const auto expectKept = [&] {
    EXPECT_EQ(reader.GetMediaType(), -1);
    EXPECT_EQ(reader.GetWriteProtect(), -1);
    EXPECT_STREQ(reader.GetImageName(), "KEPT");
    EXPECT_EQ(reader.GetImageOffset(), keptOffset);
    EXPECT_EQ(reader.GetDiskSize(), keptSize);
    EXPECT_EQ(reader.GetTrackOffset(1), keptTrack1);
  };

  Bytes buffer(512);
  EXPECT_TRUE(reader.Open(nullptr));
  EXPECT_EQ(reader.GetImageCount(), 0);
  expectKept();
  // Nothing open: nothing to select or read, and SelectImage changes nothing.
  EXPECT_FALSE(reader.SelectImage(0));
  EXPECT_EQ(reader.ReadSector(1, 0, 1, 1, 2, buffer.data(), 512), 0);
  expectKept();

  // A new Open keeps them too: until SelectImage, the new file's tracks are
  // looked up through the kept image offset, disk size and track table.
  const ImageSpec other = d88test::UniformImage(2, 2, "OTHER");
  // This file is laid out like the one before it, so the kept offset and track table lead to track
  // 1 of OTHER. The name reported is still KEPT, while the sector read below holds OTHER's data.
  ASSERT_TRUE(OpenBytes(BuildD88({Named("A"), other}), "other.d88"));
  EXPECT_EQ(reader.GetImageCount(), 2);
  expectKept();
  EXPECT_EQ(reader.ReadSector(1, 0, 1, 1, 2, buffer.data(), 512), 512);
  EXPECT_EQ(buffer, d88test::SectorData(other, 1, 0, 1, 1));
  ASSERT_TRUE(reader.SelectImage(1));
  EXPECT_STREQ(reader.GetImageName(), "OTHER");

  // An Open that fails closes all the same.
  EXPECT_FALSE(reader.Open(nullptr, 1));
  EXPECT_EQ(reader.GetImageCount(), 0);
  EXPECT_EQ(reader.GetMediaType(), -1);
  // The name kept is that of the latest selection, OTHER, and no longer KEPT.
  EXPECT_STREQ(reader.GetImageName(), "OTHER");
}

TEST_P(ImageTest, ReadFileBytesReadsAnyBytesUpToTheEnd) {
  const Bytes file = BuildD88({Named("A"), Named("B")});
  const auto size = static_cast<std::int64_t>(file.size());
  ASSERT_TRUE(OpenBytes(file));
  const struct {
    std::int64_t offset;
    std::int32_t length;
  } reads[] = {
      {0, 688},           {size - 100, 512}, {size, 16}, {size + 5000, 16},
      {100, 0},           {100, -5},         {-1, 16},   {0, static_cast<std::int32_t>(size)},
      {size - 5000, 300}, {3, 20000}};
  // The reads cover the start, the end, past the end, and lengths and offsets of zero or less. A
  // read that crosses the end is cut short: 512 bytes asked for at size - 100 give 100.
  for (const auto& read : reads) {
    SCOPED_TRACE("offset " + std::to_string(read.offset) + " length " +
                 std::to_string(read.length));
    // What the file holds there, computed from the file's bytes alone.
    const std::int64_t held = read.offset < 0 || read.length <= 0 || read.offset >= size
                                  ? 0
                                  : std::min<std::int64_t>(read.length, size - read.offset);
    // The 0xEE filling shows what a read leaves alone: bytes of the buffer past those held by the
    // file must still be 0xEE. At least one byte is allocated, so a length of 0 or -5 is checked
    // as well.
    Bytes buffer(read.length > 0 ? static_cast<std::size_t>(read.length) : 1, 0xEE);
    Bytes expected = buffer;
    if (held > 0) {
      std::copy_n(file.begin() + read.offset, held, expected.begin());
    }
    EXPECT_EQ(reader.ReadFileBytes(read.offset, buffer.data(), read.length), held);
    EXPECT_EQ(buffer, expected);
  }
  ASSERT_TRUE(reader.Open(nullptr));
  std::uint8_t byte = 0;
  EXPECT_EQ(reader.ReadFileBytes(0, &byte, 1), 0);
}

// A second reader of the same file or memory reads on its own: interleaved
// reads at far apart offsets give each reader its own bytes, and it indexes
// the same images. Nothing open, nothing to open again.
TEST_P(ImageTest, OpenSameReadsTheSameBytesOnItsOwn) {
  const Bytes file = BuildD88({Named("A"), Named("B"), Named("C")});
  const auto size = static_cast<std::int64_t>(file.size());
  ASSERT_TRUE(OpenBytes(file));
  d88::D88Reader second(4096);
  ASSERT_TRUE(second.OpenSame(reader));
  EXPECT_EQ(second.GetImageCount(), 3);
  EXPECT_EQ(second.GetFileSize(), size);
  // The two readers move towards each other from opposite ends and pass in the middle. If they
  // shared a file position or a buffer, one would get bytes meant for the other.
  for (std::int64_t at = 0; at < size; at += 1000) {
    const std::int64_t far = size - 1 - at;
    std::uint8_t mine = 0;
    std::uint8_t theirs = 0;
    ASSERT_EQ(reader.ReadFileBytes(at, &mine, 1), 1);
    ASSERT_EQ(second.ReadFileBytes(far, &theirs, 1), 1);
    EXPECT_EQ(mine, file[static_cast<std::size_t>(at)]) << at;
    EXPECT_EQ(theirs, file[static_cast<std::size_t>(far)]) << far;
  }
  ASSERT_TRUE(reader.Open(nullptr));
  EXPECT_EQ(second.ReadFileBytes(0, nullptr, 0), 0);
  std::uint8_t byte = 0;
  EXPECT_EQ(second.ReadFileBytes(size - 1, &byte, 1), 1) << "still open after the first closes";
  // Opening the same source as a closed reader fails, and like other failed opens it closes what
  // `second` had open, so its count falls from 3 to 0.
  EXPECT_FALSE(second.OpenSame(reader));
  EXPECT_EQ(second.GetImageCount(), 0);
}

// A reader opened with overrides reads the file as it would be with them
// written: every read, the index included (a disk size changed there
// drops the third image), sees them, at the ends of reads as well as
// inside; the file itself and the first reader are as they were.
TEST_P(ImageTest, OpenSameWithOverridesReadsTheChangedBytes) {
  const Bytes file = BuildD88({Named("A"), Named("B"), Named("C")});
  ASSERT_TRUE(OpenBytes(file));
  ASSERT_TRUE(reader.SelectImage(1));
  // Image 1 has to be selected first, because this offset is where its header starts. Adding 0x1F
  // gives the highest byte of its little-endian disk size.
  const std::int64_t second = reader.GetImageOffset();
  const std::int64_t last = static_cast<std::int64_t>(file.size()) - 1;
  // Image 1's disk size becomes 2^24 + its size: past the end of the file.
  const std::vector<d88::ByteOverride> overrides = {{0, 0x41}, {second + 0x1F, 0x01}, {last, 0x99}};
  d88::D88Reader changed;
  ASSERT_TRUE(changed.OpenSame(reader, overrides.data(), overrides.size()));
  // Image 1 keeps its own entry, because its header is still whole. Only the step from it to the
  // third image now leads outside the file.
  EXPECT_EQ(changed.GetImageCount(), 2);
  EXPECT_EQ(reader.GetImageCount(), 3);
  Bytes want = file;
  want[0] = 0x41;
  want[static_cast<std::size_t>(second) + 0x1F] = 0x01;
  want[static_cast<std::size_t>(last)] = 0x99;
  Bytes got(file.size());
  // One read over the whole file has changed bytes at its first and last positions and one inside.
  // The single-byte reads below then make each changed byte the whole of a read.
  ASSERT_EQ(changed.ReadFileBytes(0, got.data(), static_cast<std::int32_t>(got.size())),
            static_cast<std::int32_t>(got.size()));
  EXPECT_EQ(got, want);
  for (const d88::ByteOverride& byte : overrides) {
    std::uint8_t one = 0;
    ASSERT_EQ(changed.ReadFileBytes(byte.offset, &one, 1), 1);
    EXPECT_EQ(one, byte.value);
    ASSERT_EQ(reader.ReadFileBytes(byte.offset, &one, 1), 1);
    EXPECT_EQ(one, file[static_cast<std::size_t>(byte.offset)]);
  }
  EXPECT_TRUE(changed.OpenSame(reader));  // plain again
  EXPECT_EQ(changed.GetImageCount(), 3);
}

// ----------------------------------------------------------------------------
// Bytes in memory.

TEST_F(ReaderTest, NoBytesInMemoryAreAFileOfNoBytes) {
  const std::uint8_t byte = 0x41;
  for (const std::uint8_t* bytes : {static_cast<const std::uint8_t*>(nullptr), &byte}) {
    ASSERT_TRUE(reader.Open(bytes, 0));
    EXPECT_EQ(reader.GetImageCount(), 0);
    // A file of no bytes is open and has size 0, unlike a closed reader, whose size is -1.
    EXPECT_EQ(reader.GetFileSize(), 0);
    EXPECT_FALSE(reader.SelectImage(0));
    std::uint8_t buffer = 0;
    EXPECT_EQ(reader.ReadFileBytes(0, &buffer, 1), 0);
  }
  // A null pointer with a size above 0 opens nothing, and closes what was
  // open.
  ASSERT_TRUE(OpenBytes(BuildD88({Named("A")})));
  EXPECT_FALSE(reader.Open(nullptr, 1));
  EXPECT_EQ(reader.GetImageCount(), 0);
  EXPECT_EQ(reader.GetFileSize(), -1);
  EXPECT_FALSE(reader.SelectImage(0));
}

// Every Open reads its own bytes, from whichever source: three two-image
// files of one layout and different bytes, opened in turn.
TEST_F(ReaderTest, EachOpenReadsItsOwnFileOrMemory) {
  // Each file gets its own pair of seeds (60 and 61, 70 and 71, 80 and 81), so a sector at the
  // same place differs from file to file. Bytes left over from an earlier source would therefore
  // show up as wrong data.
  const auto images = [](std::uint32_t seed, const std::string& name) {
    return std::vector<ImageSpec>{d88test::UniformImage(seed, 2, name + "0"),
                                  d88test::UniformImage(seed + 1, 2, name + "1")};
  };
  const std::vector<ImageSpec> a = images(60, "A");
  const std::vector<ImageSpec> b = images(70, "B");
  const std::vector<ImageSpec> c = images(80, "C");
  const Bytes inMemory = BuildD88(b);
  d88test::WriteFile(dir / "a.d88", BuildD88(a));
  d88test::WriteFile(dir / "c.d88", BuildD88(c));

  // Checks size, names and one sector of both images against the images the file was built from. A
  // failed ASSERT inside leaves only this lambda, so the test goes on to the next Open.
  const auto expectReads = [&](const std::vector<ImageSpec>& file, const char* label) {
    SCOPED_TRACE(label);
    EXPECT_EQ(reader.GetFileSize(), static_cast<std::int64_t>(BuildD88(file).size()));
    EXPECT_EQ(IndexedNames(), (std::vector<std::string>{file[0].name, file[1].name}));
    for (std::int32_t index : {1, 0}) {
      ASSERT_TRUE(reader.SelectImage(index));
      Bytes buffer(512);
      ASSERT_EQ(reader.ReadSector(1, 0, 1, 9, 2, buffer.data(), 512), 512);
      EXPECT_EQ(buffer, d88test::SectorData(file[index], 1, 0, 1, 9));
    }
  };
  ASSERT_TRUE(reader.Open(d88test::Utf8(dir / "a.d88").c_str()));
  expectReads(a, "file a");
  ASSERT_TRUE(reader.Open(d88test::Utf8(dir / "c.d88").c_str()));
  expectReads(c, "file c after file a");
  ASSERT_TRUE(reader.Open(inMemory.data(), inMemory.size()));
  expectReads(b, "memory after file c");
  ASSERT_TRUE(reader.Open(d88test::Utf8(dir / "a.d88").c_str()));
  expectReads(a, "file a after memory");
  ASSERT_TRUE(reader.Open(inMemory.data(), inMemory.size()));
  expectReads(b, "memory after file a");
  ASSERT_TRUE(reader.Open(nullptr));
  EXPECT_EQ(reader.GetFileSize(), -1);
  EXPECT_FALSE(reader.SelectImage(0));
}

// The reader lets go of the disk file when it closes it: the file can then be
// removed, which Windows refuses for a file still open. (On POSIX systems the
// open descriptors themselves are counted, in reader_posix_test.cpp.)
TEST_F(ReaderTest, ClosedFilesCanBeRemoved) {
  // This is the name OpenBytes writes to when it is given none, so the removals below act on the
  // file the reader has opened.
  const std::filesystem::path path = dir / "disk.d88";
  // With an error code, remove reports a refusal by returning false. The overload without one
  // would throw and end the test.
  std::error_code error;
  ASSERT_TRUE(OpenBytes(BuildD88({Named("A")})));
#ifdef _WIN32
  EXPECT_FALSE(std::filesystem::remove(path, error)) << "removed while open";
#endif
  ASSERT_TRUE(reader.Open(nullptr));
  EXPECT_TRUE(std::filesystem::remove(path, error)) << error.message();

  d88test::WriteFile(path, BuildD88({Named("B")}));
  {
    // No Open(nullptr) here: the destructor at the end of this block has to release the file for
    // the removal after it to work.
    D88Reader scoped;
    ASSERT_TRUE(scoped.Open(d88test::Utf8(path).c_str()));
  }
  EXPECT_TRUE(std::filesystem::remove(path, error)) << error.message();

  // A failed Open closes the file opened before it.
  ASSERT_TRUE(OpenBytes(BuildD88({Named("C")})));
  // The path that fails to open is another one, so disk.d88 can be removed below only if the
  // failed call has released it.
  EXPECT_FALSE(reader.Open(d88test::Utf8(dir / "missing.d88").c_str()));
  EXPECT_TRUE(std::filesystem::remove(path, error)) << error.message();
}

TEST_F(ReaderTest, OpensNamesInAnyScript) {
  // The names are passed as UTF-8. The last one also has a space and a character outside the basic
  // plane, which takes two units in the UTF-16 names Windows uses.
  for (const char* name : {"ディスク.d88", "Δίσκος.d88", "диск.d88", "💾 disk.d88"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(OpenBytes(BuildD88({Named("NAMED")}), name));
    ASSERT_TRUE(reader.SelectImage(0));
    EXPECT_STREQ(reader.GetImageName(), "NAMED");
  }
}

TEST_F(ReaderTest, SelectFailsWhenTheHeaderIsNoLongerWhole) {
  const Bytes file = BuildD88({Named("A", 0x10), Named("B", 0x20)});
  ASSERT_TRUE(OpenBytes(file));
  const std::size_t secondStart = BuildImage(Named("A")).size();
  // Leaves 687 bytes of the second image, one short of its header. The index was built before the
  // cut and still lists the image, so SelectImage must find out from the file itself.
  std::filesystem::resize_file(dir / "disk.d88", secondStart + 687);

  EXPECT_FALSE(reader.SelectImage(1));
  EXPECT_EQ(reader.GetMediaType(), -1);
  EXPECT_STREQ(reader.GetImageName(), "");
  // The header of image 0 is untouched, so the reader must still be usable after the failed
  // selection.
  EXPECT_TRUE(reader.SelectImage(0));
  EXPECT_STREQ(reader.GetImageName(), "A");
}

}  // namespace
