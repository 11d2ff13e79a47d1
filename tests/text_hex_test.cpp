// Numbers and bytes in hex, as every report writes them: the expected texts
// are written out by hand.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "text/hex.h"

namespace {

struct HexCase {
  std::uint64_t value;
  int digits;
  const char* text;  // of Hex; HexDigits is the same without "0x"
};

TEST(HexTest, NumbersInUpperCaseWithAtLeastTheDigitsAsked) {
  const HexCase cases[] = {
      {0x00, 2, "0x00"},
      {0x0A, 2, "0x0A"},
      {0xFF, 2, "0xFF"},
      {0x1234, 2, "0x1234"},  // more digits than asked, never cut
      {0x80000000u, 8, "0x80000000"},
      {0x10, 8, "0x00000010"},
      {0, 0, "0x0"},  // one digit at least
      {0xFFFFFFFFFFFFFFFFu, 2, "0xFFFFFFFFFFFFFFFF"},
  };
  for (const HexCase& c : cases) {
    EXPECT_EQ(text::Hex(c.value, c.digits), c.text) << c.value;
    EXPECT_EQ(text::HexDigits(c.value, c.digits), std::string(c.text).substr(2)) << c.value;
  }
}

TEST(HexTest, BytesAsLowerCasePairsFirstByteFirst) {
  const std::vector<std::uint8_t> bytes = {0x00, 0x0f, 0xa9, 0xff, 0x10};
  EXPECT_EQ(text::HexBytes(bytes.data(), bytes.size()), "000fa9ff10");
  EXPECT_EQ(text::HexBytes(bytes.data(), 0), "");
}

}  // namespace
