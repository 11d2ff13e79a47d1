/*
 * Builds each image front to back in one growing byte vector, so the vector's length is at every
 * step the image-relative offset of whatever is appended next. Track-table entries take that
 * length as a track begins, and the default disk size takes it once all tracks are in. Table
 * overrides and raw header bytes are patched in afterwards. Offsets never depend on an image's
 * place in the file, so finished images are joined unchanged.
 */
#include "d88/d88_writer.h"

#include <algorithm>

#include "d88/d88_layout.h"

namespace d88 {

namespace {

constexpr auto HEADER_SIZE = static_cast<std::size_t>(IMAGE_HEADER_SIZE);
constexpr auto SECTOR_SIZE = static_cast<std::size_t>(SECTOR_HEADER_SIZE);

// Counts the bytes really stored: a dataSize override changes only the header field, so it plays
// no part here.
std::size_t StoredTrackSize(const TrackSpec& track) {
  std::size_t size = 0;
  for (const SectorSpec& sector : track.sectors) {
    size += SECTOR_SIZE + sector.data.size();
  }
  return size;
}

}  // namespace

// A position equal to the number of tracks gives the image's full length; a larger one makes at()
// throw.
std::uint32_t StoredTrackOffset(const ImageSpec& image, std::size_t position) {
  std::size_t offset = HEADER_SIZE;
  for (std::size_t i = 0; i < position; ++i) {
    offset += StoredTrackSize(image.tracks.at(i));
  }
  return static_cast<std::uint32_t>(offset);
}

Bytes BuildImage(const ImageSpec& image) {
  Bytes bytes(HEADER_SIZE, 0);
  std::copy_n(image.name.begin(), std::min<std::size_t>(image.name.size(), IMAGE_NAME_LENGTH),
              bytes.begin());
  bytes[MEDIA_TYPE_OFFSET] = image.mediaType;

  for (const TrackSpec& track : image.tracks) {
    if (track.index >= 0 && track.index < TRACK_COUNT) {
      // Must come before the track's sectors are appended. When two tracks share an index, the
      // later one's offset stays.
      PutLe32(bytes, TRACK_TABLE_OFFSET + 4 * static_cast<std::size_t>(track.index),
              static_cast<std::uint32_t>(bytes.size()));
    }
    for (const SectorSpec& sector : track.sectors) {
      const std::size_t at = bytes.size();
      bytes.resize(at + SECTOR_SIZE, 0);
      bytes[at + SECTOR_ID_OFFSET] = sector.c;
      bytes[at + SECTOR_ID_OFFSET + 1] = sector.h;
      bytes[at + SECTOR_ID_OFFSET + 2] = sector.r;
      bytes[at + SECTOR_ID_OFFSET + 3] = sector.n;
      bytes[at + DENSITY_OFFSET] = sector.density;
      bytes[at + DELETED_MARK_OFFSET] = sector.deleted;
      bytes[at + STATUS_OFFSET] = sector.status;
      // A given count of 0 is kept: only an unset optional falls back to the number of sectors.
      PutLe16(bytes, at + SECTOR_COUNT_OFFSET,
              sector.sectorCount.value_or(static_cast<std::uint16_t>(track.sectors.size())));
      PutLe16(bytes, at + DATA_SIZE_OFFSET,
              sector.dataSize.value_or(static_cast<std::uint16_t>(sector.data.size())));
      bytes.insert(bytes.end(), sector.data.begin(), sector.data.end());
    }
  }

  for (const auto& [index, offset] : image.trackOffsets) {
    PutLe32(bytes, TRACK_TABLE_OFFSET + 4 * static_cast<std::size_t>(index), offset);
  }
  PutLe32(bytes, DISK_SIZE_OFFSET,
          image.diskSize.value_or(static_cast<std::uint32_t>(bytes.size())));
  for (const auto& [offset, value] : image.headerBytes) {
    bytes.at(offset) = value;
  }
  return bytes;
}

Bytes BuildD88(const std::vector<ImageSpec>& images) {
  Bytes file;
  for (const ImageSpec& image : images) {
    const Bytes bytes = BuildImage(image);
    file.insert(file.end(), bytes.begin(), bytes.end());
  }
  return file;
}

void PutLe16(Bytes& bytes, std::size_t offset, std::uint16_t value) {
  bytes.at(offset) = static_cast<std::uint8_t>(value);
  bytes.at(offset + 1) = static_cast<std::uint8_t>(value >> 8);
}

// Lowest byte first: 0x12345678 is stored as 78 56 34 12. Too near the end, at() throws after the
// bytes that fit are written.
void PutLe32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) {
    bytes.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

}  // namespace d88
