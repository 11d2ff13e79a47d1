// The checksums of a file and of spans of it from one read of every byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "inspect/checksum.h"

namespace {

using inspect::ByteSpan;
using inspect::Checksums;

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
  return inspect::ChecksumsOf(bytes.data() + from, static_cast<std::size_t>(to - from));
}

// Many pieces (more than are ever in flight), reads shorter than asked,
// spans across pieces, empty and cut at the end, and a read that fails
// before the end: every digest is of exactly its bytes as read.
TEST(ChecksumFileTest, EveryDigestOfItsBytes) {
  if (!inspect::HaveChecksums()) {
    GTEST_SKIP() << "this build computes no checksums";
  }
  const std::vector<std::uint8_t> file = Pattern(3 * 1024 * 1024 + 77);
  const auto size = static_cast<std::int64_t>(file.size());
  const std::vector<ByteSpan> spans = {{0, 688},           {688, 1000000}, {1000000, 1000000},
                                       {1000000, 2500001}, {0, 0},         {2500001, size}};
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
    const inspect::FileChecksums sums = inspect::ChecksumFile(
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
  if (!inspect::HaveChecksums()) {
    GTEST_SKIP() << "this build computes no checksums";
  }
  constexpr std::size_t PIECE = 4096;
  inspect::ChecksumThread thread(PIECE);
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

}  // namespace
