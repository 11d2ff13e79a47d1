// Numbers and bytes in hex, the one way every report writes them: bytes of a
// header or a sector as "0x0A" (upper-case digits, as dump tools and the
// format's notes write them), digests as lower-case pairs with nothing
// between them (as dump lists and sha1sum give them).
// Part of text/ (text/language.h says what the room promises and may use).

#ifndef RURAZA_TEXT_HEX_H_
#define RURAZA_TEXT_HEX_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace text {

// The upper-case hex digits of `value`, at least `digits` of them and at
// least one (zeros before): HexDigits(10, 2) is "0A", HexDigits(0x1234, 2) "1234".
std::string HexDigits(std::uint64_t value, int digits);

// "0x" and HexDigits(value, digits): Hex(16, 2) is "0x10".
std::string Hex(std::uint64_t value, int digits);

// The `size` bytes at `bytes` as lower-case hex pairs, first byte first:
// a digest's 20 bytes as its 40 digits.
std::string HexBytes(const std::uint8_t* bytes, std::size_t size);

}  // namespace text

#endif  // RURAZA_TEXT_HEX_H_
