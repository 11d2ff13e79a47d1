// CRC32 and SHA-1 of bytes, as dump lists give them: lower-case hex, 8 and
// 40 digits. Computed by libgcrypt; a build without it (the browser's, where
// the page computes them itself) has none.

#ifndef RURAZA_INSPECT_CHECKSUM_H_
#define RURAZA_INSPECT_CHECKSUM_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace inspect {

struct Checksums {
  std::string crc32;  // 8 hex digits; empty in a build without checksums
  std::string sha1;   // 40 hex digits; empty in a build without checksums
};

// True when this build computes checksums.
bool HaveChecksums();

// Both checksums of a stream of bytes, fed in pieces.
class Checksummer {
 public:
  Checksummer();
  ~Checksummer();
  Checksummer(const Checksummer&) = delete;
  Checksummer& operator=(const Checksummer&) = delete;
  Checksummer(Checksummer&& other) noexcept;
  Checksummer& operator=(Checksummer&& other) noexcept;

  void Add(const std::uint8_t* bytes, std::size_t size);
  // The checksums of everything added; the checksummer is spent.
  Checksums Finish();

 private:
  struct State;
  std::unique_ptr<State> state;
};

// The checksums of `bytes`.
Checksums ChecksumsOf(const std::uint8_t* bytes, std::size_t size);

}  // namespace inspect

#endif  // RURAZA_INSPECT_CHECKSUM_H_
