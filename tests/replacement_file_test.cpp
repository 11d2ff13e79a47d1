// A user's file replaced through a temporary file beside it: what is written
// reads back at once, wherever it is asked for, and writing goes on where it
// left off.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "tests/test_support.h"

namespace {

using d88test::Bytes;

TEST(ReplacementFileTest, WhatIsWrittenReadsBackAtOnce) {
  d88test::TempDir dir;
  const std::string target = d88test::Utf8(dir / "new.bin");
  ruraza::ReplacementFile file;
  ASSERT_TRUE(file.Create(target)) << file.Error();
  ASSERT_TRUE(file.Write("abc", 3));
  char back[16] = {};
  EXPECT_EQ(file.ReadBack(0, back, 3), 3);
  EXPECT_EQ(std::string(back, 3), "abc");
  ASSERT_TRUE(file.Write("def", 3));
  // Fewer where what is written ends; at or past the end, nothing.
  EXPECT_EQ(file.ReadBack(1, back, sizeof back), 5);
  EXPECT_EQ(std::string(back, 5), "bcdef");
  EXPECT_EQ(file.ReadBack(6, back, sizeof back), 0);
  EXPECT_EQ(file.ReadBack(-1, back, 1), -1);
  EXPECT_FALSE(file.Error().empty()) << "a failed read back says why";

  // A read back leaves the next write where it was: after the bytes written.
  ruraza::ReplacementFile again;
  ASSERT_TRUE(again.Create(target)) << again.Error();
  ASSERT_TRUE(again.Write("abc", 3));
  EXPECT_EQ(again.ReadBack(0, back, 2), 2);
  ASSERT_TRUE(again.Write("d", 1));
  ASSERT_TRUE(again.WriteZeros(2));
  ASSERT_TRUE(again.Finish()) << again.Error();
  ASSERT_TRUE(again.Commit()) << again.Error();
  EXPECT_EQ(d88test::ReadFile(dir / "new.bin"), (Bytes{'a', 'b', 'c', 'd', 0, 0}));
}

}  // namespace
