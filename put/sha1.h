// The SHA-1 that sector patches carry (put/sector_patch.h), as 40 lower-case
// hex digits. The programs compute it with libgcrypt (put/sha1.cpp); the
// page's module, which has no libgcrypt, with the SHA-1 the page hands it
// (web/page_sha1.cpp).

#ifndef RURAZA_PUT_SHA1_H_
#define RURAZA_PUT_SHA1_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace put {

std::string Sha1Hex(const std::uint8_t* bytes, std::size_t size);

}  // namespace put

#endif  // RURAZA_PUT_SHA1_H_
