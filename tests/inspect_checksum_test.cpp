// The checksums of a file and of spans of it from one read of every byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "digest/checksum.h"
#include "inspect/held_report.h"
#include "inspect/report_parts.h"

namespace {

using digest::ByteSpan;
using digest::Checksums;

// Bytes that differ from piece to piece, so that a piece hashed twice,
// skipped or out of order changes every digest.
std::vector<std::uint8_t> Pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  std::uint32_t state = 12345;
  for (std::uint8_t& byte : bytes) {
    state = state * 1103515245 + 12345;
    byte = static_cast<std::uint8_t>(state >> 16);
  }
  return bytes;
}

Checksums Of(const std::vector<std::uint8_t>& bytes, std::int64_t from, std::int64_t to) {
  return digest::ChecksumsOf(bytes.data() + from, static_cast<std::size_t>(to - from));
}

// Many pieces (more than are ever in flight), reads shorter than asked,
// spans across pieces, empty, cut at the end and of the whole file, and a
// read that fails before the end: every digest is of exactly its bytes as
// read.
TEST(ChecksumFileTest, EveryDigestOfItsBytes) {
  if (!digest::HaveChecksums()) {
    GTEST_SKIP() << "this build computes no checksums";
  }
  const std::vector<std::uint8_t> file = Pattern(3 * 1024 * 1024 + 77);
  const auto size = static_cast<std::int64_t>(file.size());
  const std::vector<ByteSpan> spans = {{0, 688},           {688, 1000000}, {1000000, 1000000},
                                       {1000000, 2500001}, {0, 0},         {2500001, size},
                                       {0, size}};
  struct Case {
    const char* name;
    std::int32_t mostPerRead;  // a read gives at most this many bytes
    std::int64_t readable;     // reads fail from here on
  };
  const Case cases[] = {
      {"whole reads", 1 << 30, size},
      {"short reads", 100003, size},
      {"a failing read", 1 << 30, 1234567},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const digest::FileChecksums sums = digest::ChecksumFile(
        [&](std::int64_t at, std::uint8_t* buffer, std::int32_t length) {
          const std::int64_t count =
              std::min<std::int64_t>({length, c.mostPerRead, c.readable - at});
          if (count <= 0) {
            return 0;
          }
          std::memcpy(buffer, file.data() + at, static_cast<std::size_t>(count));
          return static_cast<std::int32_t>(count);
        },
        size, spans);
    const Checksums whole = Of(file, 0, c.readable);
    EXPECT_EQ(sums.file.crc32, whole.crc32);
    EXPECT_EQ(sums.file.sha1, whole.sha1);
    ASSERT_EQ(sums.spans.size(), spans.size());
    for (std::size_t i = 0; i < spans.size(); ++i) {
      SCOPED_TRACE(i);
      const Checksums expected =
          Of(file, std::min(spans[i].offset, c.readable), std::min(spans[i].end, c.readable));
      EXPECT_EQ(sums.spans[i].crc32, expected.crc32);
      EXPECT_EQ(sums.spans[i].sha1, expected.sha1);
    }
  }
}

// A stream handed over in more pieces than go round, the last one short, with
// the caller writing each piece only after Next gives it out again: the
// digests are those of the whole stream (a million 'a', whose digests are
// published ones).
TEST(ChecksumThreadTest, PiecesGoRoundWithoutLoss) {
  if (!digest::HaveChecksums()) {
    GTEST_SKIP() << "this build computes no checksums";
  }
  constexpr std::size_t PIECE = 4096;
  digest::ChecksumThread thread(PIECE);
  for (std::size_t left = 1000000; left > 0;) {
    const std::size_t size = std::min(PIECE, left);
    std::uint8_t* piece = thread.Next();
    std::memset(piece, 'a', size);
    thread.Put(size);
    // Read after Put, as a writer does: the thread only reads the piece too.
    EXPECT_EQ(piece[size - 1], 'a');
    left -= size;
  }
  const Checksums sums = thread.Finish();
  EXPECT_EQ(sums.crc32, "dc25bfbc");
  EXPECT_EQ(sums.sha1, "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

// The report held back while its file is hashed: nothing goes out before the
// checksums are in; then each place holds its checksum, the text around it
// stays as written, and a count of the bytes on the way is the count of what
// went out. Past HELD_LIMIT the report goes out at once, and a place after
// that is written with its checksum straight away. The file is "abc", whose
// digests are published ones.
TEST(HeldReportTest, PlacesHoldTheChecksumsOnceTheyAreIn) {
  if (!digest::HaveChecksums()) {
    GTEST_SKIP() << "this build computes no checksums";
  }
  const std::string abc = "abc";
  const std::string crc = "352441c2";
  const std::string sha1 = "a9993e364706816aba3e25717850c26c9cd0d89d";
  const std::string filler(inspect::HELD_LIMIT, 'x');
  for (const bool pastTheLimit : {false, true}) {
    SCOPED_TRACE(pastTheLimit ? "past the limit" : "within the limit");
    digest::PendingChecksums pending(
        [&](std::int64_t at, std::uint8_t* buffer, std::int32_t length) {
          const auto count = std::min<std::int64_t>(length, 3 - at);
          std::memcpy(buffer, abc.data() + at, static_cast<std::size_t>(count > 0 ? count : 0));
          return static_cast<std::int32_t>(count > 0 ? count : 0);
        },
        3, {ByteSpan{0, 3}});
    std::ostringstream target;
    std::string expected;
    std::uint64_t counted = 0;
    {
      inspect::HeldReport held(target, pending, 1);
      inspect::CountingStream counting(held.Stream());
      std::ostream& out = counting.Stream();
      const auto fileCrc = [](const digest::FileChecksums& sums) { return sums.file.crc32; };
      const auto imageSha = [](const digest::FileChecksums& sums) {
        return "<" + sums.spans[0].sha1 + ">";
      };
      out << "A ";
      held.Later(out, fileCrc);
      out << " B\n";
      held.Later(out, imageSha);
      expected = "A " + crc + " B\n<" + sha1 + ">";
      if (pastTheLimit) {
        out << filler;
        held.Later(out, fileCrc);
        expected += filler + crc;
        EXPECT_EQ(target.str().size(), expected.size()) << "out once past the limit";
      } else {
        EXPECT_EQ(target.str(), "") << "held until the checksums are in";
      }
      out << " C";
      expected += " C";
      held.Release();
      counted = counting.Count();
    }
    EXPECT_TRUE(target.str() == expected);
    EXPECT_EQ(counted, expected.size());
  }
}

// Checksums computed at once (a small file's) leave nothing to wait for:
// the report goes straight out with them, and no room is held for it.
TEST(HeldReportTest, ChecksumsReadyAtTheStartHoldNothing) {
  if (!digest::HaveChecksums()) {
    GTEST_SKIP() << "this build computes no checksums";
  }
  const std::string abc = "abc";
  digest::PendingChecksums pending(
      [&](std::int64_t at, std::uint8_t* buffer, std::int32_t length) {
        const auto count = std::min<std::int64_t>(length, 3 - at);
        std::memcpy(buffer, abc.data() + at, static_cast<std::size_t>(count > 0 ? count : 0));
        return static_cast<std::int32_t>(count > 0 ? count : 0);
      },
      3, {ByteSpan{0, 3}}, digest::PendingChecksums::NOW);
  ASSERT_TRUE(pending.Ready());
  std::ostringstream target;
  inspect::HeldReport held(target, pending, 1);
  held.Stream() << "A ";
  held.Later(held.Stream(), [](const digest::FileChecksums& sums) { return sums.file.crc32; });
  held.Stream() << " B";
  held.Stream().flush();
  EXPECT_EQ(target.str(), "A 352441c2 B");
}

}  // namespace
