#include "d88/file_bytes.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <filesystem>
#include <limits>

namespace d88 {

namespace {

const std::streampos NO_POSITION = std::streampos(std::streamoff(-1));

}  // namespace

FileBytes::FileBytes(std::int32_t windowSize)
    : kind(Kind::NONE),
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
  // Unbuffered: the window is the only buffer, so that what is read, and how
  // much at a time, is decided here. Takes effect only before the file opens.
  file.pubsetbuf(nullptr, 0);
  try {
    // UTF-8 on every system: on Windows the path is opened through the wide
    // API, so a name in any script opens whatever the system's code page.
    if (file.open(std::filesystem::u8path(path), std::ios::in | std::ios::binary) == nullptr) {
      return false;
    }
  } catch (const std::exception&) {
    return false;  // not UTF-8 where the name must be converted
  }
  kind = Kind::FILE;
  return true;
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
  if (file.is_open()) {
    file.close();
  }
  kind = Kind::NONE;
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
    case Kind::FILE: {
      const std::streampos end = file.pubseekoff(0, std::ios::end, std::ios::in);
      filePosition = end == NO_POSITION ? -1 : static_cast<std::int64_t>(std::streamoff(end));
      return filePosition;
    }
    case Kind::NONE:
      break;
  }
  return -1;
}

std::int32_t FileBytes::Read(std::int64_t position, std::uint8_t* buffer, std::int32_t length) {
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
    if (file.pubseekpos(static_cast<std::streamoff>(position), std::ios::in) == NO_POSITION) {
      filePosition = -1;  // a pipe, a socket, or a failure of the system
      return -1;
    }
    filePosition = position;
  }
  std::int32_t got = 0;
  try {
    // sgetn reads until `length` or the end of the file: only there does it
    // come back short.
    const std::streamsize count = file.sgetn(reinterpret_cast<char*>(buffer), length);
    got = count > 0 ? static_cast<std::int32_t>(count) : 0;
  } catch (const std::exception&) {
    // libstdc++ reports a failed read (a directory, an I/O error) by throwing.
    filePosition = -1;
    return -1;
  }
  filePosition += got;
  return got;
}

}  // namespace d88
