/*
 * Takes the SHA-1 from ChecksumsOf, so a build without checksums returns empty.
 */
#include "digest/sha1.h"

#include "digest/checksum.h"

namespace digest {

std::string Sha1Hex(const std::uint8_t* bytes, std::size_t size) {
  return ChecksumsOf(bytes, size).sha1;
}

}  // namespace digest
