#include "d88/d88_reader.h"

#include <cstdint>
#include <limits>

namespace d88 {

namespace {

// Image starts are kept in signed 32-bit fields; no image may start beyond.
constexpr std::int64_t MAX_IMAGE_START = std::numeric_limits<std::int32_t>::max();

}  // namespace

D88Reader::D88Reader()
    : imageCount(0),
      firstSector(1),
      lastSector(16),
      imageOffsets{},
      diskSize(0),
      imageOffset(-1),
      trackOffsets{},
      mediaType(-1),
      imageName{} {}

bool D88Reader::Open(const char* path) {
  Close();
  if (path == nullptr) {
    return true;
  }
  file.open(path, std::ios::in | std::ios::binary);
  if (!file.is_open()) {
    return false;
  }
  if (!IndexImages()) {
    Close();
    return false;
  }
  return true;
}

void D88Reader::Close() {
  if (file.is_open()) {
    file.close();
  }
  file.clear();
  imageCount = 0;
  mediaType = -1;
}

bool D88Reader::IndexImages() {
  std::uint8_t header[IMAGE_HEADER_SIZE];
  // Wider than the 32-bit fields so that adding a disk size never overflows.
  std::int64_t start = 0;
  imageCount = 0;
  while (imageCount < MAX_IMAGES) {
    imageOffsets[imageCount] = static_cast<std::int32_t>(start);
    const std::int32_t got = ReadAt(start, header, IMAGE_HEADER_SIZE);
    if (file.bad()) {
      return false;  // Not a readable file (a directory, an I/O error).
    }
    if (got < IMAGE_HEADER_SIZE) {
      break;
    }
    imageCount += 1;
    start += ReadLe32(header + DISK_SIZE_OFFSET);
    if (start > MAX_IMAGE_START) {
      break;  // The next image could not be addressed.
    }
  }
  return true;
}

bool D88Reader::SelectImage(std::int32_t index) {
  if (!file.is_open()) {
    return false;
  }
  imageOffset = -1;
  mediaType = -1;
  diskSize = 0;
  imageName.fill('\0');
  if (index < 0 || index >= imageCount) {
    return false;
  }

  std::uint8_t header[IMAGE_HEADER_SIZE];
  if (ReadAt(imageOffsets[index], header, IMAGE_HEADER_SIZE) < IMAGE_HEADER_SIZE) {
    return false;  // The file shrank or failed since Open: no header, no image.
  }
  for (std::int32_t track = 0; track < TRACK_COUNT; ++track) {
    trackOffsets[track] = AsSigned32(ReadLe32(header + TRACK_TABLE_OFFSET + 4 * track));
  }
  mediaType = header[MEDIA_TYPE_OFFSET];
  diskSize = AsSigned32(ReadLe32(header + DISK_SIZE_OFFSET));
  for (std::int32_t i = 0; i < IMAGE_NAME_LENGTH && header[IMAGE_NAME_OFFSET + i] != 0; ++i) {
    imageName[i] = static_cast<char>(header[IMAGE_NAME_OFFSET + i]);
  }
  imageOffset = imageOffsets[index];
  return true;
}

std::int32_t D88Reader::ReadAt(std::int64_t position, std::uint8_t* buffer, std::int32_t length) {
  file.clear();
  file.seekg(static_cast<std::streamoff>(position), std::ios::beg);
  return ReadNext(buffer, length);
}

std::int32_t D88Reader::ReadNext(std::uint8_t* buffer, std::int32_t length) {
  file.read(reinterpret_cast<char*>(buffer), length);
  return static_cast<std::int32_t>(file.gcount());
}

}  // namespace d88
