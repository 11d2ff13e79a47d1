// The module's SHA-1 (digest/sha1.h), in the browser's build in place of
// digest/sha1.cpp: the page hands it one when it creates the module, as the
// option `sha1`, a function from bytes to their 20-byte digest (js-sha1's
// sha1.array, from npm). The module has no libgcrypt.

#include <emscripten/emscripten.h>

#include <array>
#include <cstdint>

#include "digest/sha1.h"
#include "text/hex.h"

namespace {

// Writes the SHA-1 of the `size` bytes at `bytes` to the 20 bytes at
// `digest`.
EM_JS(void, RurazaSha1, (const std::uint8_t* bytes, std::uint32_t size, std::uint8_t* digest),
      { HEAPU8.set(Module['sha1'](HEAPU8.subarray(bytes, bytes + (size >>> 0))), digest); });

}  // namespace

namespace digest {

std::string Sha1Hex(const std::uint8_t* bytes, std::size_t size) {
  std::array<std::uint8_t, 20> digest{};
  RurazaSha1(bytes, static_cast<std::uint32_t>(size), digest.data());
  return text::HexBytes(digest.data(), digest.size());
}

}  // namespace digest
