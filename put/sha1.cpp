/*
 * Keeps only the SHA-1 from the checksums computed over the bytes.
 */
#include "put/sha1.h"

#include "inspect/checksum.h"

namespace put {

std::string Sha1Hex(const std::uint8_t* bytes, std::size_t size) {
  return inspect::ChecksumsOf(bytes, size).sha1;
}

}  // namespace put
