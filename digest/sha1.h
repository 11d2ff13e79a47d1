// The SHA-1 that sector patches carry, as 40 lower-case
// hex digits. The programs compute it with libgcrypt (digest/sha1.cpp); the
// page's module, which has no libgcrypt, with the SHA-1 the page hands it
// (digest/sha1_page.cpp).
// Part of digest/ (digest/checksum.h says what the room promises and may use).

#ifndef RURAZA_DIGEST_SHA1_H_
#define RURAZA_DIGEST_SHA1_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace digest {

std::string Sha1Hex(const std::uint8_t* bytes, std::size_t size);

}  // namespace digest

#endif  // RURAZA_DIGEST_SHA1_H_
