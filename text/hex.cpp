/*
 * Turns numbers and bytes into hex text, four bits to a digit, through two digit tables.
 */
#include "text/hex.h"

namespace text {

namespace {

constexpr char UPPER[] = "0123456789ABCDEF";
constexpr char LOWER[] = "0123456789abcdef";

}  // namespace

std::string HexDigits(std::uint64_t value, int digits) {
  std::string text;
  // Runs at least once, so 0 still gives "0"; the lowest digit comes first and each higher one
  // goes in front.
  do {
    text.insert(text.begin(), UPPER[value & 0xFu]);
    value >>= 4;
    --digits;
  } while (value != 0 || digits > 0);
  return text;
}

std::string Hex(std::uint64_t value, int digits) { return "0x" + HexDigits(value, digits); }

std::string HexBytes(const std::uint8_t* bytes, std::size_t size) {
  std::string text;
  text.reserve(2 * size);
  for (std::size_t i = 0; i < size; ++i) {
    text += LOWER[bytes[i] >> 4];
    text += LOWER[bytes[i] & 0xFu];
  }
  return text;
}

}  // namespace text
