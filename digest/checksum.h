// digest/: the checksums every program and the page share: CRC32 and SHA-1
// of bytes (digest/crc32.h, digest/sha1.h) and of a whole disk file and
// spans of it, read once in pieces on threads of their own (this header).
// libgcrypt computes them where the build has it; the browser's build has
// none: there the page hands the module its SHA-1 (digest/sha1_page.cpp)
// and computes the report's checksums itself. It reads files only through
// d88/'s reader and says nothing in words: it must not depend on extract/,
// platform/, web/ nor any program's folder (tool/, inspect/, put/).
//
// CRC32 and SHA-1 of bytes, as dump lists give them: lower-case hex, 8 and
// 40 digits.

#ifndef RURAZA_DIGEST_CHECKSUM_H_
#define RURAZA_DIGEST_CHECKSUM_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "d88/d88_reader.h"

namespace digest {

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

// The checksums of a stream of pieces, computed on a thread of its own while
// the caller reads and writes (in the caller's, at Put, where no thread can
// be started). A few pieces of `pieceSize` bytes go round: the caller fills
// the one Next gives, hands it over with Put and may still read it, but
// writes to it only once Next gives it out again.
class ChecksumThread {
 public:
  explicit ChecksumThread(std::size_t pieceSize);
  ~ChecksumThread();
  ChecksumThread(const ChecksumThread&) = delete;
  ChecksumThread& operator=(const ChecksumThread&) = delete;

  // The piece to fill next, of `pieceSize` bytes; waits until the thread is
  // done with what it held.
  std::uint8_t* Next();
  // The piece Next gave holds `size` bytes of the stream.
  void Put(std::size_t size);
  // The checksums of every piece put; the object is spent.
  Checksums Finish();

 private:
  struct State;
  std::unique_ptr<State> state;
};

// Bytes [offset, end) of a file.
struct ByteSpan {
  std::int64_t offset = 0;
  std::int64_t end = 0;
};

// Reads up to `length` bytes at `offset` into `buffer`: the count read, 0 or
// less at the end of the file or on a failure.
using ReadBytes =
    std::function<std::int32_t(std::int64_t offset, std::uint8_t* buffer, std::int32_t length)>;

struct FileChecksums {
  Checksums file;                // of the bytes read, from offset 0 on
  std::vector<Checksums> spans;  // of each span's bytes, in the order given
};

// The checksums of a file of `size` bytes and of `spans` of it (in file
// order, not overlapping; empty spans have empty bytes), from one read of
// every byte in pieces of fixed size: memory stays flat whatever the size.
// The file's digest is computed on a ChecksumThread while this thread reads
// and computes the spans' (on this thread too for a file of at most 2 MiB). Reading stops at
// the first read that gives nothing.
FileChecksums ChecksumFile(const ReadBytes& read, std::int64_t size,
                           const std::vector<ByteSpan>& spans);

// ChecksumFile run on a thread of its own, so that the caller can go on
// with other work meanwhile: `read` is called on that thread only (and must
// not share a reader with the caller). With NOW, or where no thread can be
// started, the checksums are computed at once, on the caller's thread. A
// size below 0 (not known), like a build without checksums, gives empty
// checksums and reads nothing.
class PendingChecksums {
 public:
  enum When { ON_A_THREAD, NOW };
  PendingChecksums(ReadBytes read, std::int64_t size, std::vector<ByteSpan> spans,
                   When when = ON_A_THREAD);
  // Waits for the thread.
  ~PendingChecksums();
  PendingChecksums(const PendingChecksums&) = delete;
  PendingChecksums& operator=(const PendingChecksums&) = delete;

  // The checksums, once every byte is read and hashed: waits for them.
  const FileChecksums& Get();
  // Whether Get returns at once: they were computed when this was made.
  bool Ready() const;

 private:
  struct State;
  std::unique_ptr<State> state;
};

// Starts computing the checksums of the whole file open in `reader` and of
// `spans` of it (in file order, not overlapping: an image's bytes each),
// reading every byte once on threads of their own through a second reader
// of the same file (D88Reader::OpenSame): `reader` stays the caller's to
// walk with meanwhile. For a file of at most 2 MiB, or where the file cannot
// be opened again, they are computed at once through `reader`.
std::unique_ptr<PendingChecksums> StartChecksums(d88::D88Reader& reader,
                                                 std::vector<ByteSpan> spans);

}  // namespace digest

#endif  // RURAZA_DIGEST_CHECKSUM_H_
