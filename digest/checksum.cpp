#include "digest/checksum.h"

#include <algorithm>
#include <array>
#include <utility>

#ifdef RURAZA_HAVE_GCRYPT
#include <gcrypt.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#endif

#include "text/hex.h"

namespace digest {

namespace {

// Up to this size a file is hashed where it is read, on one thread: on a
// 2 MiB file the hashing takes about as long as starting a thread and
// handing it the pieces.
constexpr std::int64_t SMALL_FILE = std::int64_t{2} * 1024 * 1024;

}  // namespace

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
  sums.crc32 = text::HexBytes(gcry_md_read(state->handle, GCRY_MD_CRC32), 4);
  sums.sha1 = text::HexBytes(gcry_md_read(state->handle, GCRY_MD_SHA1), 20);
  gcry_md_close(state->handle);
  state->handle = nullptr;
  return sums;
}

namespace {

// The pieces the file is read in: small enough to stay in the processor's
// cache between the read and the two digests.
constexpr std::int32_t PIECE_SIZE = 128 * 1024;

}  // namespace

// Pieces in flight: the one being filled, the one the caller still reads,
// the ones the thread has yet to take.
struct ChecksumThread::State {
  static constexpr std::size_t PIECES = 4;

  explicit State(std::size_t pieceSize) {
    for (std::unique_ptr<std::uint8_t[]>& piece : pieces) {
      piece.reset(new std::uint8_t[pieceSize]);
    }
  }

  void Run() {
    for (std::size_t index = 0;; ++index) {
      std::size_t size = 0;
      {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return done || index < filled; });
        if (index >= filled) {
          return;
        }
        size = sizes[index % PIECES];
      }
      digest.Add(pieces[index % PIECES].get(), size);
      const std::lock_guard<std::mutex> lock(mutex);
      taken = index + 1;
      changed.notify_all();
    }
  }

  std::array<std::unique_ptr<std::uint8_t[]>, PIECES> pieces;
  std::array<std::size_t, PIECES> sizes{};
  Checksummer digest;
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t next = 0;    // pieces given out by Next
  std::size_t filled = 0;  // pieces put
  std::size_t taken = 0;   // pieces in the digest
  bool done = false;
  std::thread worker;  // last: started once the rest is set up
};

ChecksumThread::ChecksumThread(std::size_t pieceSize) : state(std::make_unique<State>(pieceSize)) {
  try {
    state->worker = std::thread([this] { state->Run(); });
  } catch (const std::system_error&) {
    // Computed by Put instead.
  }
}

ChecksumThread::~ChecksumThread() { Finish(); }

std::uint8_t* ChecksumThread::Next() {
  std::unique_lock<std::mutex> lock(state->mutex);
  const std::size_t index = state->next++;
  state->changed.wait(
      lock, [&] { return !state->worker.joinable() || index < state->taken + State::PIECES; });
  return state->pieces[index % State::PIECES].get();
}

void ChecksumThread::Put(std::size_t size) {
  const std::size_t index = state->filled;
  if (!state->worker.joinable()) {
    state->filled = index + 1;
    state->digest.Add(state->pieces[index % State::PIECES].get(), size);
    return;
  }
  const std::lock_guard<std::mutex> lock(state->mutex);
  state->sizes[index % State::PIECES] = size;
  state->filled = index + 1;
  state->changed.notify_all();
}

Checksums ChecksumThread::Finish() {
  if (!state) {
    return Checksums{};
  }
  if (state->worker.joinable()) {
    {
      const std::lock_guard<std::mutex> lock(state->mutex);
      state->done = true;
      state->changed.notify_all();
    }
    state->worker.join();
  }
  Checksums sums = state->digest.Finish();
  state.reset();
  return sums;
}

FileChecksums ChecksumFile(const ReadBytes& read, std::int64_t size,
                           const std::vector<ByteSpan>& spans) {
  FileChecksums sums;
  std::vector<Checksummer> digests(spans.size());
  // A span of the whole file (a file of one image) has the file's digests:
  // its bytes are hashed once.
  const auto whole = [size](const ByteSpan& span) { return span.offset == 0 && span.end == size; };
  // A small file is hashed on this thread: starting one costs more than it
  // saves there.
  const bool small = size <= SMALL_FILE;
  std::optional<ChecksumThread> thread;
  Checksummer here;
  std::vector<std::uint8_t> piece;
  if (small) {
    piece.resize(PIECE_SIZE);
  } else {
    thread.emplace(PIECE_SIZE);
  }
  std::size_t span = 0;
  for (std::int64_t at = 0; at < size;) {
    std::uint8_t* bytes = small ? piece.data() : thread->Next();
    const std::int32_t got = read(at, bytes, PIECE_SIZE);
    if (got <= 0) {
      break;
    }
    if (small) {
      here.Add(bytes, static_cast<std::size_t>(got));
    } else {
      thread->Put(static_cast<std::size_t>(got));
    }
    const std::int64_t end = at + got;
    while (span < spans.size() && spans[span].end <= at) {
      ++span;
    }
    for (std::size_t j = span; j < spans.size() && spans[j].offset < end; ++j) {
      const std::int64_t from = std::max(at, spans[j].offset);
      const std::int64_t to = std::min(end, spans[j].end);
      if (to > from && !whole(spans[j])) {
        digests[j].Add(bytes + (from - at), static_cast<std::size_t>(to - from));
      }
    }
    at = end;
  }
  sums.file = small ? here.Finish() : thread->Finish();
  for (std::size_t j = 0; j < spans.size(); ++j) {
    sums.spans.push_back(whole(spans[j]) ? sums.file : digests[j].Finish());
  }
  return sums;
}

struct PendingChecksums::State {
  ReadBytes read;
  std::int64_t size = 0;
  std::vector<ByteSpan> spans;
  FileChecksums sums;
  std::thread worker;
};

PendingChecksums::PendingChecksums(ReadBytes read, std::int64_t size, std::vector<ByteSpan> spans,
                                   When when)
    : state(std::make_unique<State>()) {
  if (size < 0) {
    state->sums.spans.resize(spans.size());
    return;
  }
  state->read = std::move(read);
  state->size = size;
  state->spans = std::move(spans);
  State* pending = state.get();
  if (when == ON_A_THREAD) {
    try {
      state->worker = std::thread([pending] {
        pending->sums = ChecksumFile(pending->read, pending->size, pending->spans);
      });
      return;
    } catch (const std::system_error&) {
      // Computed here instead.
    }
  }
  state->sums = ChecksumFile(state->read, state->size, state->spans);
}

PendingChecksums::~PendingChecksums() { Get(); }

bool PendingChecksums::Ready() const { return !state->worker.joinable(); }

const FileChecksums& PendingChecksums::Get() {
  if (state->worker.joinable()) {
    state->worker.join();
  }
  return state->sums;
}

#else

struct Checksummer::State {};

bool HaveChecksums() { return false; }

Checksummer::Checksummer() = default;
Checksummer::~Checksummer() = default;
void Checksummer::Add(const std::uint8_t* /*bytes*/, std::size_t /*size*/) {}
Checksums Checksummer::Finish() { return Checksums{}; }

// Without checksums there is nothing to compute: one piece serves every fill.
struct ChecksumThread::State {
  std::unique_ptr<std::uint8_t[]> piece;
};
ChecksumThread::ChecksumThread(std::size_t pieceSize) : state(std::make_unique<State>()) {
  state->piece.reset(new std::uint8_t[pieceSize]);
}
ChecksumThread::~ChecksumThread() = default;
std::uint8_t* ChecksumThread::Next() { return state->piece.get(); }
void ChecksumThread::Put(std::size_t /*size*/) {}
Checksums ChecksumThread::Finish() { return Checksums{}; }

FileChecksums ChecksumFile(const ReadBytes& /*read*/, std::int64_t /*size*/,
                           const std::vector<ByteSpan>& spans) {
  FileChecksums sums;
  sums.spans.resize(spans.size());
  return sums;
}

struct PendingChecksums::State {
  FileChecksums sums;
};
PendingChecksums::PendingChecksums(ReadBytes /*read*/, std::int64_t /*size*/,
                                   std::vector<ByteSpan> spans, When /*when*/)
    : state(std::make_unique<State>()) {
  state->sums.spans.resize(spans.size());
}
PendingChecksums::~PendingChecksums() = default;
bool PendingChecksums::Ready() const { return true; }
const FileChecksums& PendingChecksums::Get() { return state->sums; }

#endif

Checksummer::Checksummer(Checksummer&& other) noexcept = default;
Checksummer& Checksummer::operator=(Checksummer&& other) noexcept = default;

Checksums ChecksumsOf(const std::uint8_t* bytes, std::size_t size) {
  Checksummer checksummer;
  checksummer.Add(bytes, size);
  return checksummer.Finish();
}

std::unique_ptr<PendingChecksums> StartChecksums(d88::D88Reader& reader,
                                                 std::vector<ByteSpan> spans) {
  // The second reader reads nothing but pieces larger than its window, which
  // go straight to the caller's buffer. A small file is hashed at once
  // through `reader`: a second reader and a thread cost more than they save.
  constexpr std::int32_t SMALL_WINDOW = 4096;
  auto second = std::make_shared<d88::D88Reader>(SMALL_WINDOW);
  const std::int64_t size = HaveChecksums() ? reader.GetFileSize() : -1;
  if (size > SMALL_FILE && second->OpenSame(reader)) {
    return std::make_unique<PendingChecksums>(
        [second](std::int64_t at, std::uint8_t* bytes, std::int32_t length) {
          return second->ReadFileBytes(at, bytes, length);
        },
        size, std::move(spans));
  }
  // Computed now, on the caller's thread: no thread is started, so that
  // only one reads `reader`.
  return std::make_unique<PendingChecksums>(
      [&reader](std::int64_t at, std::uint8_t* bytes, std::int32_t length) {
        return reader.ReadFileBytes(at, bytes, length);
      },
      size, std::move(spans), PendingChecksums::NOW);
}

}  // namespace digest
