#include "digest/crc32.h"

#include <array>

#include "text/hex.h"

namespace digest {

namespace {

constexpr std::uint32_t POLYNOMIAL = 0xEDB88320u;  // x^32 + ... reflected
constexpr std::uint32_t X0 = 0x80000000u;          // the polynomial 1, reflected

constexpr std::array<std::uint32_t, 256> MakeTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t byte = 0; byte < 256; ++byte) {
    std::uint32_t crc = byte;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1u) != 0 ? (crc >> 1) ^ POLYNOMIAL : crc >> 1;
    }
    table[byte] = crc;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> TABLE = MakeTable();

// The CRC's register after one more byte, without the initial and final
// inversions.
std::uint32_t Step(std::uint32_t crc, std::uint8_t byte) {
  return (crc >> 8) ^ TABLE[(crc ^ byte) & 0xFFu];
}

// a(x) b(x) modulo the CRC's polynomial, both reflected.
std::uint32_t MultiplyModP(std::uint32_t a, std::uint32_t b) {
  std::uint32_t product = 0;
  for (std::uint32_t bit = X0; bit != 0; bit >>= 1) {
    if ((a & bit) != 0) {
      product ^= b;
    }
    b = (b & 1u) != 0 ? (b >> 1) ^ POLYNOMIAL : b >> 1;
  }
  return product;
}

// x^(8 n) modulo the polynomial: what `n` zero bytes do to the register.
std::uint32_t ZeroBytesModP(std::uint64_t n) {
  std::uint32_t result = X0;
  std::uint32_t power = X0 >> 8;  // x^8: one zero byte
  for (; n != 0; n >>= 1) {
    if ((n & 1u) != 0) {
      result = MultiplyModP(power, result);
    }
    power = MultiplyModP(power, power);
  }
  return result;
}

}  // namespace

std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t size, std::uint32_t crc) {
  crc = ~crc;
  for (std::size_t i = 0; i < size; ++i) {
    crc = Step(crc, bytes[i]);
  }
  return ~crc;
}

std::string Crc32Hex(std::uint32_t crc) {
  const std::uint8_t bytes[] = {
      static_cast<std::uint8_t>(crc >> 24), static_cast<std::uint8_t>(crc >> 16),
      static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)};
  return text::HexBytes(bytes, sizeof bytes);
}

// Each change's difference is fed in, and each stretch of zeros between is
// one multiplication by x^(8 length).
void Crc32Change::Add(std::uint64_t offset, std::uint8_t difference) {
  if (offset > at) {
    changes = MultiplyModP(ZeroBytesModP(offset - at), changes);
  }
  changes = Step(changes, difference);
  at = offset + 1;
}

std::uint32_t Crc32Change::After(std::uint32_t crc, std::uint64_t size) const {
  std::uint32_t all = changes;
  if (size > at) {
    all = MultiplyModP(ZeroBytesModP(size - at), all);
  }
  return crc ^ all;
}

}  // namespace digest
