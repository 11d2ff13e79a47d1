#include "put/bps.h"

#include <array>

namespace put {

namespace {

constexpr std::uint32_t POLYNOMIAL = 0xEDB88320u;  // x^32 + ... reflected
constexpr std::uint32_t X0 = 0x80000000u;          // the polynomial 1, reflected

constexpr std::uint64_t SOURCE_READ = 0;
constexpr std::uint64_t TARGET_READ = 1;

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

void AppendLe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    out.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

void AppendAction(std::vector<std::uint8_t>& out, std::uint64_t kind, std::uint64_t length) {
  AppendBpsNumber(out, ((length - 1) << 2) | kind);
}

}  // namespace

void AppendBpsNumber(std::vector<std::uint8_t>& out, std::uint64_t value) {
  for (;;) {
    const auto low = static_cast<std::uint8_t>(value & 0x7Fu);
    value >>= 7;
    if (value == 0) {
      out.push_back(static_cast<std::uint8_t>(0x80u | low));
      return;
    }
    out.push_back(low);
    value -= 1;
  }
}

std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t size, std::uint32_t crc) {
  crc = ~crc;
  for (std::size_t i = 0; i < size; ++i) {
    crc = Step(crc, bytes[i]);
  }
  return ~crc;
}

// CRC32 is affine: for files of one size, CRC(a) ^ CRC(b) is the bare
// register (no inversions) of a ^ b. That file is zero but at the changes:
// each change's difference is fed in, and each stretch of zeros between is
// one multiplication by x^(8 length).
std::uint32_t Crc32AfterChanges(std::uint32_t sourceCrc, std::uint64_t size,
                                const std::vector<Change>& changes) {
  std::uint32_t difference = 0;
  std::uint64_t at = 0;
  for (const Change& change : changes) {
    const auto offset = static_cast<std::uint64_t>(change.offset);
    if (offset > at) {
      difference = MultiplyModP(ZeroBytesModP(offset - at), difference);
    }
    difference = Step(difference, static_cast<std::uint8_t>(change.from ^ change.to));
    at = offset + 1;
  }
  if (size > at) {
    difference = MultiplyModP(ZeroBytesModP(size - at), difference);
  }
  return sourceCrc ^ difference;
}

std::vector<std::uint8_t> EncodeBps(std::uint64_t size, std::uint32_t sourceCrc,
                                    const std::vector<Change>& changes) {
  std::vector<std::uint8_t> patch{'B', 'P', 'S', '1'};
  AppendBpsNumber(patch, size);
  AppendBpsNumber(patch, size);
  AppendBpsNumber(patch, 0);  // no metadata

  // Unchanged stretches are read from the source, each run of changed bytes
  // is written out.
  std::uint64_t at = 0;
  for (std::size_t i = 0; i < changes.size();) {
    const auto start = static_cast<std::uint64_t>(changes[i].offset);
    std::size_t end = i + 1;
    while (end < changes.size() && changes[end].offset == changes[end - 1].offset + 1) {
      ++end;
    }
    if (start > at) {
      AppendAction(patch, SOURCE_READ, start - at);
    }
    AppendAction(patch, TARGET_READ, end - i);
    for (; i < end; ++i) {
      patch.push_back(changes[i].to);
    }
    at = static_cast<std::uint64_t>(changes[end - 1].offset) + 1;
  }
  if (size > at) {
    AppendAction(patch, SOURCE_READ, size - at);
  }

  AppendLe32(patch, sourceCrc);
  AppendLe32(patch, Crc32AfterChanges(sourceCrc, size, changes));
  AppendLe32(patch, Crc32(patch.data(), patch.size()));
  return patch;
}

}  // namespace put
