#include "inspect/checksum.h"

#include <cstdio>

#ifdef RURAZA_HAVE_GCRYPT
#include <gcrypt.h>
#endif

namespace inspect {

#ifdef RURAZA_HAVE_GCRYPT

namespace {

// libgcrypt wants to be told once that the program has set it up; it keeps
// no secrets for us, so its secure memory is not needed.
void InitializeGcrypt() {
  static const bool done = [] {
    if (!gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) {
      gcry_check_version(nullptr);
      gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
      gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    }
    return true;
  }();
  (void)done;
}

std::string Hex(const unsigned char* digest, std::size_t length) {
  std::string text;
  char pair[3];
  for (std::size_t i = 0; i < length; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned>(digest[i]));
    text += pair;
  }
  return text;
}

}  // namespace

struct Checksummer::State {
  gcry_md_hd_t handle = nullptr;
};

bool HaveChecksums() { return true; }

Checksummer::Checksummer() : state(std::make_unique<State>()) {
  InitializeGcrypt();
  // One handle computes both: a failure here leaves no handle, and the
  // checksums come out empty rather than wrong.
  if (gcry_md_open(&state->handle, GCRY_MD_SHA1, 0) != 0) {
    state->handle = nullptr;
  } else if (gcry_md_enable(state->handle, GCRY_MD_CRC32) != 0) {
    gcry_md_close(state->handle);
    state->handle = nullptr;
  }
}

Checksummer::~Checksummer() {
  if (state && state->handle != nullptr) {
    gcry_md_close(state->handle);
  }
}

void Checksummer::Add(const std::uint8_t* bytes, std::size_t size) {
  if (state && state->handle != nullptr && size > 0) {
    gcry_md_write(state->handle, bytes, size);
  }
}

Checksums Checksummer::Finish() {
  Checksums sums;
  if (!state || state->handle == nullptr) {
    return sums;
  }
  // CRC32 as libgcrypt gives it is the usual value, most significant byte first.
  sums.crc32 = Hex(gcry_md_read(state->handle, GCRY_MD_CRC32), 4);
  sums.sha1 = Hex(gcry_md_read(state->handle, GCRY_MD_SHA1), 20);
  gcry_md_close(state->handle);
  state->handle = nullptr;
  return sums;
}

#else

struct Checksummer::State {};

bool HaveChecksums() { return false; }

Checksummer::Checksummer() = default;
Checksummer::~Checksummer() = default;
void Checksummer::Add(const std::uint8_t* /*bytes*/, std::size_t /*size*/) {}
Checksums Checksummer::Finish() { return Checksums{}; }

#endif

Checksummer::Checksummer(Checksummer&& other) noexcept = default;
Checksummer& Checksummer::operator=(Checksummer&& other) noexcept = default;

Checksums ChecksumsOf(const std::uint8_t* bytes, std::size_t size) {
  Checksummer checksummer;
  checksummer.Add(bytes, size);
  return checksummer.Finish();
}

}  // namespace inspect
