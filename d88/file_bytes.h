// FileBytes: the bytes of a D88 file as D88Reader reads them, by position,
// from an open file or from memory the caller owns. Part of the reader; not
// meant to be used on its own.

#ifndef RURAZA_D88_FILE_BYTES_H_
#define RURAZA_D88_FILE_BYTES_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace d88 {

// A byte that reads as `value` instead of what the file holds at `offset`.
struct ByteOverride {
  std::int64_t offset;
  std::uint8_t value;
};

// A file is read through a window of the source's own over an unbuffered
// file, so that what a read costs follows from where it reads:
// - bytes the window holds are copied from it, in whatever order they are
//   asked for;
// - a read that needs bytes the window lacks reads one block: after a jump
//   (a read that starts before the end of the read before it, or more than
//   DENSE_STEP bytes after it) JUMP_READ_SIZE bytes from the first byte it
//   needs; while reads go on within DENSE_STEP bytes of each other, twice the
//   block before, up to the window's size; never less than the read needs;
// - while reads go on, the block starts at the window's end, the gap of at
//   most DENSE_STEP bytes up to the read included, so that the file is read
//   straight on; a block that starts at the window's end is added to the
//   window when the window has room for what the read needs (the block then
//   stops where the window is full), which keeps a track's start there for
//   the next walk from it; otherwise the block replaces the window;
// - a read that needs at least the window's size goes straight to the
//   caller's buffer.
// So bytes more than DENSE_STEP past the window are never read before a read
// asks for them: a walk that steps over long sector data positions the file
// instead of reading through it.
inline constexpr std::int32_t JUMP_READ_SIZE = 4096;
inline constexpr std::int32_t DENSE_STEP = 4096;
// The window of a reader constructed without a size.
inline constexpr std::int32_t DEFAULT_WINDOW_SIZE = 8192;

class FileBytes {
 public:
  // No bytes; a window of `windowSize` bytes (DEFAULT_WINDOW_SIZE when below
  // 1), allocated when a file is first read.
  explicit FileBytes(std::int32_t windowSize);
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
  ~FileBytes() { Close(); }

  // Closes what is open, then opens `path` (UTF-8) for binary reading. False,
  // with nothing open, when it cannot be opened.
  bool OpenFile(const char* path);
  // Closes what is open, then reads `size` bytes at `bytes`, which the caller
  // keeps alive and unchanged until Close or the next Open. False, with
  // nothing open, for a null pointer with a size above 0.
  bool OpenMemory(const std::uint8_t* bytes, std::size_t size);
  // Closes what is open, then opens what `other` has open: the same file
  // again by the path it was opened with, or the same memory. The two then
  // read independently of each other. False, with nothing open, when `other`
  // has nothing open or its file cannot be opened again.
  bool OpenSame(const FileBytes& other);
  // Closes the file, forgets the memory and the overrides and empties the
  // window.
  void Close();

  // From now on Read gives the `count` bytes at `overrides` (sorted by
  // offset, no offset twice) in place of the bytes open there, as
  // though they were written; the caller keeps them alive and unchanged
  // until Close or the next Open. Bytes past the end stay past it.
  void SetOverrides(const ByteOverride* overrides, std::size_t count);
  bool IsOpen() const { return kind != Kind::NONE; }

  // Length of the bytes in the source; -1 when nothing is open or a file's
  // length cannot be found. Costs a file one seek.
  std::int64_t Size();

  // Copies up to `length` bytes from `position` on into `buffer`; returns the
  // count copied: fewer at the end of the bytes, 0 at or past it and for a
  // `length` below 1. -1 when the file cannot be positioned or read there
  // (bytes already copied stay in `buffer`), or `position` is negative.
  std::int32_t Read(std::int64_t position, std::uint8_t* buffer, std::int32_t length);

 private:
  enum class Kind { NONE, FILE, MEMORY };

  std::int32_t ReadThroughWindow(std::int64_t position, std::uint8_t* buffer, std::int32_t length);
  // Reads up to `length` bytes of the file at `position`, positioning it
  // first unless it stands there; returns the count read or -1.
  std::int32_t ReadFile(std::int64_t position, std::uint8_t* buffer, std::int32_t length);

  // Read without the overrides.
  std::int32_t ReadSource(std::int64_t position, std::uint8_t* buffer, std::int32_t length);

  Kind kind;
  const ByteOverride* overrides = nullptr;
  std::size_t overrideCount = 0;
  // Unbuffered C stdio, which needs none of the C++ locale machinery that a
  // std::filebuf sets up when it is constructed.
  std::FILE* file;
  std::string path;  // the open file's, as OpenFile was given it
  const std::uint8_t* memory;
  std::int64_t memorySize;

  std::unique_ptr<std::uint8_t[]> window;
  std::int32_t windowSize;
  std::int64_t windowStart;
  std::int32_t windowLength;
  // Size of the next refill: JUMP_READ_SIZE after a jump, doubled by every
  // refill up to windowSize.
  std::int32_t fillSize;
  // End of the last read asked for; -1 before the first.
  std::int64_t lastEnd;
  // Where the file stands; -1 when not known (just opened, after a failure).
  std::int64_t filePosition;
};

}  // namespace d88

#endif  // RURAZA_D88_FILE_BYTES_H_
