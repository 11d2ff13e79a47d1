#include "d88/file_bytes.h"

#include <algorithm>
#include <cstring>
#include <limits>

#ifdef _WIN32
#include <exception>
#include <filesystem>
#else
#include <sys/types.h>
#endif

namespace d88 {

namespace {

// Opens `path` (UTF-8) for binary reading; null when it cannot be.
std::FILE* OpenForReading(const char* path) {
#ifdef _WIN32
  // Through the wide API, so that a name in any script opens whatever the
  // system's code page.
  try {
    return _wfopen(std::filesystem::u8path(path).c_str(), L"rb");
  } catch (const std::exception&) {
    return nullptr;  // not UTF-8
  }
#else
  return std::fopen(path, "rb");
#endif
}

// Positions `file` at `position` from its start; false when it cannot be
// positioned (a pipe, a FIFO, a socket).
bool SeekTo(std::FILE* file, std::int64_t position) {
#ifdef _WIN32
  return _fseeki64(file, position, SEEK_SET) == 0;
#else
  return fseeko(file, static_cast<off_t>(position), SEEK_SET) == 0;
#endif
}

// Positions `file` at its end; returns its length, -1 when it cannot.
std::int64_t SeekToEnd(std::FILE* file) {
#ifdef _WIN32
  return _fseeki64(file, 0, SEEK_END) == 0 ? _ftelli64(file) : -1;
#else
  return fseeko(file, 0, SEEK_END) == 0 ? static_cast<std::int64_t>(ftello(file)) : -1;
#endif
}

}  // namespace

FileBytes::FileBytes(std::int32_t windowSize)
    : kind(Kind::NONE),
      file(nullptr),
      memory(nullptr),
      memorySize(0),
      windowSize(windowSize > 0 ? windowSize : DEFAULT_WINDOW_SIZE),
      windowStart(0),
      windowLength(0),
      fillSize(0),
      lastEnd(-1),
      filePosition(-1) {}

bool FileBytes::OpenFile(const char* path) {
  Close();
  file = OpenForReading(path);
  if (file == nullptr) {
    return false;
  }
  // Unbuffered: the window is the only buffer, so that what is read, and how
  // much at a time, is decided here.
  std::setvbuf(file, nullptr, _IONBF, 0);
  kind = Kind::FILE;
  this->path = path;
  return true;
}

bool FileBytes::OpenSame(const FileBytes& other) {
  switch (other.kind) {
    case Kind::FILE: {
      const std::string otherPath = other.path;  // `other` may be this source
      return OpenFile(otherPath.c_str());
    }
    case Kind::MEMORY:
      return OpenMemory(other.memory, static_cast<std::size_t>(other.memorySize));
    case Kind::NONE:
      break;
  }
  Close();
  return false;
}

bool FileBytes::OpenMemory(const std::uint8_t* bytes, std::size_t size) {
  Close();
  if (bytes == nullptr && size > 0) {
    return false;
  }
  kind = Kind::MEMORY;
  memory = bytes;
  // No object is larger than the largest int64 on any system in use; the
  // bound only keeps the conversion defined.
  constexpr auto LARGEST = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  memorySize = static_cast<std::int64_t>(std::min<std::uint64_t>(size, LARGEST));
  return true;
}

void FileBytes::Close() {
  if (file != nullptr) {
    std::fclose(file);
    file = nullptr;
  }
  path.clear();
  kind = Kind::NONE;
  overrides = nullptr;
  overrideCount = 0;
  memory = nullptr;
  memorySize = 0;
  windowStart = 0;
  windowLength = 0;
  lastEnd = -1;
  filePosition = -1;
}

std::int64_t FileBytes::Size() {
  switch (kind) {
    case Kind::MEMORY:
      return memorySize;
    case Kind::FILE:
      filePosition = SeekToEnd(file);
      return filePosition;
    case Kind::NONE:
      break;
  }
  return -1;
}

void FileBytes::SetOverrides(const ByteOverride* bytes, std::size_t count) {
  overrides = count > 0 ? bytes : nullptr;
  overrideCount = overrides != nullptr ? count : 0;
}

std::int32_t FileBytes::Read(std::int64_t position, std::uint8_t* buffer, std::int32_t length) {
  const std::int32_t got = ReadSource(position, buffer, length);
  if (got > 0 && overrideCount > 0) {
    const ByteOverride* const end = overrides + overrideCount;
    const ByteOverride* at = std::lower_bound(
        overrides, end, position,
        [](const ByteOverride& byte, std::int64_t offset) { return byte.offset < offset; });
    for (; at != end && at->offset < position + got; ++at) {
      buffer[at->offset - position] = at->value;
    }
  }
  return got;
}

std::int32_t FileBytes::ReadSource(std::int64_t position, std::uint8_t* buffer,
                                   std::int32_t length) {
  if (kind == Kind::NONE || position < 0) {
    return -1;
  }
  if (length <= 0) {
    return 0;
  }
  if (kind == Kind::FILE) {
    return ReadThroughWindow(position, buffer, length);
  }
  if (position >= memorySize) {
    return 0;
  }
  const std::int64_t count = std::min<std::int64_t>(length, memorySize - position);
  std::memcpy(buffer, memory + position, static_cast<std::size_t>(count));
  return static_cast<std::int32_t>(count);
}

std::int32_t FileBytes::ReadThroughWindow(std::int64_t position, std::uint8_t* buffer,
                                          std::int32_t length) {
  const bool dense = lastEnd >= 0 && position >= lastEnd && position - lastEnd <= DENSE_STEP;
  if (!dense) {
    fillSize = std::min(JUMP_READ_SIZE, windowSize);
  }
  lastEnd = position + length;

  // The leading bytes that the window holds.
  std::int32_t done = 0;
  const std::int64_t windowEnd = windowStart + windowLength;
  if (position >= windowStart && position < windowEnd) {
    done = static_cast<std::int32_t>(std::min<std::int64_t>(length, windowEnd - position));
    std::memcpy(buffer, window.get() + (position - windowStart), static_cast<std::size_t>(done));
    if (done == length) {
      return done;
    }
  }

  // The rest: straight into the buffer when it would fill the window anyway,
  // else through a refill.
  const std::int64_t at = position + done;
  const std::int32_t rest = length - done;
  if (rest >= windowSize) {
    const std::int32_t got = ReadFile(at, buffer + done, rest);
    return got < 0 ? -1 : done + got;
  }
  const std::int32_t block = fillSize;
  fillSize =
      static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{fillSize} * 2, windowSize));
  // While reads go on, the block starts at the window's end, the gap up to
  // the read included: the file is then read straight on, without a seek.
  // It is added to the window when the window has room for what the read
  // needs, so that a track walked again from its start finds its start still
  // there; otherwise it replaces the window.
  const std::int64_t gap = at - windowEnd;
  const bool follows = windowLength > 0 && gap >= 0 && (gap == 0 || (dense && gap <= DENSE_STEP)) &&
                       gap + rest <= windowSize;
  const bool append = follows && windowSize - windowLength >= gap + rest;
  const std::int64_t from = follows ? windowEnd : at;
  const std::int32_t keep = append ? windowLength : 0;
  const auto skip = static_cast<std::int32_t>(at - from);
  const std::int32_t size = std::min(std::max(skip + rest, block), windowSize - keep);
  if (!window) {
    window = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(windowSize));
  }
  const std::int32_t got = ReadFile(from, window.get() + keep, size);
  if (got < 0) {
    windowLength = 0;
    return -1;
  }
  windowStart = from - keep;
  windowLength = keep + got;
  const std::int32_t count = std::max(0, std::min(rest, got - skip));
  std::memcpy(buffer + done, window.get() + keep + skip, static_cast<std::size_t>(count));
  return done + count;
}

std::int32_t FileBytes::ReadFile(std::int64_t position, std::uint8_t* buffer, std::int32_t length) {
  if (filePosition != position) {
    if (!SeekTo(file, position)) {
      filePosition = -1;  // a pipe, a socket, or a failure of the system
      return -1;
    }
    filePosition = position;
  }
  // fread reads until `length` or the end of the file: only there, or at a
  // failure (a directory, an I/O error), does it come back short.
  const std::size_t count = std::fread(buffer, 1, static_cast<std::size_t>(length), file);
  if (std::ferror(file) != 0) {
    std::clearerr(file);
    filePosition = -1;
    return -1;
  }
  std::clearerr(file);  // the end of the file is no state: the file may grow
  filePosition += static_cast<std::int64_t>(count);
  return static_cast<std::int32_t>(count);
}

}  // namespace d88
