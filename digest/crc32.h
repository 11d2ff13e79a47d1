// CRC32 as zip, BPS and dump lists compute it (reflected polynomial
// 0xEDB88320), in plain code of its own: the page's module, which has no
// libgcrypt, needs it too.
// Part of digest/ (digest/checksum.h says what the room promises and may use).

#ifndef RURAZA_DIGEST_CRC32_H_
#define RURAZA_DIGEST_CRC32_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace digest {

// The CRC32 of `size` bytes, continuing from `crc` (0 to start).
std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t size, std::uint32_t crc = 0);

// The CRC32 as Checksums::crc32 holds it: 8 lower-case hex digits.
std::string Crc32Hex(std::uint32_t crc);

// The CRC32 of a file after some of its bytes change, from its CRC32 before
// and the changes alone: no byte of the file is read again. CRC32 is affine:
// for files of one size, CRC(a) ^ CRC(b) is the bare register (no
// inversions) of a ^ b, a file that is zero but at the changes.
class Crc32Change {
 public:
  // The byte at `offset` changes by the bits of `difference` (old ^ new).
  // Offsets rise from one call to the next.
  void Add(std::uint64_t offset, std::uint8_t difference);

  // The CRC32, after the changes, of a file of `size` bytes (beyond every
  // offset added) whose CRC32 before them was `crc`.
  std::uint32_t After(std::uint32_t crc, std::uint64_t size) const;

 private:
  std::uint32_t changes = 0;  // the bare register of the changes up to `at`
  std::uint64_t at = 0;       // the offset after the last change
};

}  // namespace digest

#endif  // RURAZA_DIGEST_CRC32_H_
