#include "inspect/checksum.h"

#include <algorithm>
#include <array>
#include <cstdio>

#ifdef RURAZA_HAVE_GCRYPT
#include <gcrypt.h>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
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

namespace {

// The pieces the file is read in: small enough to stay in the processor's
// cache between the read and the two digests.
constexpr std::int32_t PIECE_SIZE = 128 * 1024;
// Pieces in flight: the one being read, the one the spans are computed on,
// the ones the file's thread has yet to take.
constexpr std::size_t PIECES = 4;

struct Piece {
  std::unique_ptr<std::uint8_t[]> bytes{new std::uint8_t[PIECE_SIZE]};
  std::int32_t size = 0;
};

// Hands pieces to a thread that computes the file's digest. Where no thread
// can be started, the digest is computed in the caller's.
class FileDigestThread {
 public:
  explicit FileDigestThread(std::array<Piece, PIECES>& pieces) : pieces(pieces) {
    try {
      worker = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      // Computed by Put instead.
    }
  }
  ~FileDigestThread() { Finish(); }
  FileDigestThread(const FileDigestThread&) = delete;
  FileDigestThread& operator=(const FileDigestThread&) = delete;

  // The piece that read number `index` (0, 1, ...) is to fill, once the
  // thread is done with what it held.
  Piece& Free(std::size_t index) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return !worker.joinable() || index < taken + PIECES; });
    return pieces[index % PIECES];
  }
  // Read number `index` is in its piece.
  void Put(std::size_t index) {
    if (!worker.joinable()) {
      Piece& piece = pieces[index % PIECES];
      digest.Add(piece.bytes.get(), static_cast<std::size_t>(piece.size));
      return;
    }
    const std::lock_guard<std::mutex> lock(mutex);
    filled = index + 1;
    changed.notify_all();
  }
  // The file's checksums, once every piece put is in them.
  Checksums Finish() {
    if (worker.joinable()) {
      {
        const std::lock_guard<std::mutex> lock(mutex);
        done = true;
        changed.notify_all();
      }
      worker.join();
    }
    return digest.Finish();
  }

 private:
  void Run() {
    for (std::size_t index = 0;; ++index) {
      {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return done || index < filled; });
        if (index >= filled) {
          return;
        }
      }
      const Piece& piece = pieces[index % PIECES];
      digest.Add(piece.bytes.get(), static_cast<std::size_t>(piece.size));
      const std::lock_guard<std::mutex> lock(mutex);
      taken = index + 1;
      changed.notify_all();
    }
  }

  std::array<Piece, PIECES>& pieces;
  Checksummer digest;
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t filled = 0;  // pieces put
  std::size_t taken = 0;   // pieces in the digest
  bool done = false;
  std::thread worker;  // last: started once the rest is set up
};

}  // namespace

FileChecksums ChecksumFile(const ReadBytes& read, std::int64_t size,
                           const std::vector<ByteSpan>& spans) {
  FileChecksums sums;
  std::vector<Checksummer> digests(spans.size());
  std::array<Piece, PIECES> pieces;
  FileDigestThread file(pieces);
  std::size_t span = 0;
  std::size_t index = 0;
  for (std::int64_t at = 0; at < size; ++index) {
    Piece& piece = file.Free(index);
    piece.size = read(at, piece.bytes.get(), PIECE_SIZE);
    if (piece.size <= 0) {
      break;
    }
    file.Put(index);
    const std::int64_t end = at + piece.size;
    while (span < spans.size() && spans[span].end <= at) {
      ++span;
    }
    for (std::size_t j = span; j < spans.size() && spans[j].offset < end; ++j) {
      const std::int64_t from = std::max(at, spans[j].offset);
      const std::int64_t to = std::min(end, spans[j].end);
      if (to > from) {
        digests[j].Add(piece.bytes.get() + (from - at), static_cast<std::size_t>(to - from));
      }
    }
    at = end;
  }
  sums.file = file.Finish();
  for (Checksummer& digest : digests) {
    sums.spans.push_back(digest.Finish());
  }
  return sums;
}

#else

struct Checksummer::State {};

bool HaveChecksums() { return false; }

Checksummer::Checksummer() = default;
Checksummer::~Checksummer() = default;
void Checksummer::Add(const std::uint8_t* /*bytes*/, std::size_t /*size*/) {}
Checksums Checksummer::Finish() { return Checksums{}; }

FileChecksums ChecksumFile(const ReadBytes& /*read*/, std::int64_t /*size*/,
                           const std::vector<ByteSpan>& spans) {
  FileChecksums sums;
  sums.spans.resize(spans.size());
  return sums;
}

#endif

Checksummer::Checksummer(Checksummer&& other) noexcept = default;
Checksummer& Checksummer::operator=(Checksummer&& other) noexcept = default;

Checksums ChecksumsOf(const std::uint8_t* bytes, std::size_t size) {
  Checksummer checksummer;
  checksummer.Add(bytes, size);
  return checksummer.Finish();
}

}  // namespace inspect
