/*
 * Indexes the images of a D88 source by hopping from header to header, then reads sectors of one
 * selected image. Opening builds the index, SelectImage loads one track table, and the track
 * methods work from that table, so they are called in that order. WalkTrack is the one loop over
 * sector headers; single reads, runs and listings differ in the visitor they hand it. Read
 * failures inside a track show up as short counts or as FILE_END, not as errors of their own.
 */
#include "d88/d88_reader.h"

#include <cstdint>

namespace d88 {

D88Reader::D88Reader() : D88Reader(0) {}

// Until SetSectorRange is called, a run of sectors goes from R16 to R1 of the next track.
D88Reader::D88Reader(std::int32_t streamBufferSize)
    : source(streamBufferSize),
      imageCount(0),
      firstSector(1),
      lastSector(16),
      imageOffsets{},
      diskSize(0),
      imageOffset(-1),
      trackOffsets{},
      mediaType(-1),
      imageName{},
      writeProtect(-1) {}

bool D88Reader::Open(const char* path) {
  Close();
  // A null path just closes the reader and counts as success.
  if (path == nullptr) {
    return true;
  }
  if (!source.OpenFile(path) || !IndexImages()) {
    Close();
    return false;
  }
  return true;
}

bool D88Reader::Open(const std::uint8_t* bytes, std::size_t size) {
  Close();
  if (!source.OpenMemory(bytes, size) || !IndexImages()) {
    Close();
    return false;
  }
  return true;
}

bool D88Reader::OpenSame(const D88Reader& other) {
  // Closing first would close the very source to be opened again, so the reader is left as it is,
  // selection included.
  if (&other == this) {
    return source.IsOpen();
  }
  Close();
  if (!source.OpenSame(other.source) || !IndexImages()) {
    Close();
    return false;
  }
  return true;
}

bool D88Reader::OpenSame(const D88Reader& other, const ByteOverride* overrides, std::size_t count) {
  if (&other == this) {
    return false;
  }
  Close();
  if (!source.OpenSame(other.source)) {
    Close();
    return false;
  }
  // Set before IndexImages reads any header, so that the index is built with the overrides in
  // place.
  source.SetOverrides(overrides, count);
  if (!IndexImages()) {
    Close();
    return false;
  }
  return true;
}

void D88Reader::Close() {
  source.Close();
  imageCount = 0;
  mediaType = -1;
  writeProtect = -1;
}

bool D88Reader::IndexImages() {
  std::uint8_t header[IMAGE_HEADER_SIZE];
  // Wider than the 32-bit fields so that adding a disk size never overflows.
  std::int64_t start = 0;
  imageCount = 0;
  while (imageCount < MAX_IMAGES) {
    // Stored before the header is known to be whole; the slot counts as an image only once
    // imageCount passes it. The cast cannot lose bits, as start never exceeds MAX_IMAGE_START
    // here.
    imageOffsets[imageCount] = static_cast<std::int32_t>(start);
    const std::int32_t got = source.Read(start, header, IMAGE_HEADER_SIZE);
    if (got < 0) {
      // Not a file that can be read by offset: a pipe or a socket cannot be
      // positioned, a directory cannot be read, or an I/O error.
      return false;
    }
    // A partial header ends the index without an error, so an empty file opens with 0 images.
    if (got < IMAGE_HEADER_SIZE) {
      break;
    }
    imageCount += 1;
    // The size is taken as it stands. With 272, less than a header, images start at 0, 272, 544
    // and overlap; with 0 the same start repeats until MAX_IMAGES ends the loop.
    start += ReadLe32(header + DISK_SIZE_OFFSET);
    if (start > MAX_IMAGE_START) {
      break;  // The next image could not be addressed.
    }
  }
  return true;
}

bool D88Reader::SelectImage(std::int32_t index) {
  if (!source.IsOpen()) {
    return false;
  }
  // Cleared before any check of the index, so a failed selection leaves no image selected rather
  // than the previous one.
  imageOffset = -1;
  mediaType = -1;
  writeProtect = -1;
  diskSize = 0;
  imageName.fill('\0');
  if (index < 0 || index >= imageCount) {
    return false;
  }

  std::uint8_t header[IMAGE_HEADER_SIZE];
  if (source.Read(imageOffsets[index], header, IMAGE_HEADER_SIZE) < IMAGE_HEADER_SIZE) {
    return false;  // The file shrank or failed since Open: no header, no image.
  }
  for (std::int32_t track = 0; track < TRACK_COUNT; ++track) {
    trackOffsets[track] =
        AsSigned32(ReadLe32(header + TRACK_TABLE_OFFSET + std::ptrdiff_t{4} * track));
  }
  mediaType = header[MEDIA_TYPE_OFFSET];
  writeProtect = header[WRITE_PROTECT_OFFSET];
  // A size of 2^31 or more becomes negative, and TrackStart then finds every track absent.
  diskSize = AsSigned32(ReadLe32(header + DISK_SIZE_OFFSET));
  // The characters after the first zero byte stay zero from the fill above.
  for (std::int32_t i = 0; i < IMAGE_NAME_LENGTH && header[IMAGE_NAME_OFFSET + i] != 0; ++i) {
    imageName[i] = static_cast<char>(header[IMAGE_NAME_OFFSET + i]);
  }
  imageOffset = imageOffsets[index];
  return true;
}

// Kept unchecked and used when RunSectors steps to the next sector. A run that starts above `last`
// does not wrap: R goes up until no sector matches.
void D88Reader::SetSectorRange(std::int32_t first, std::int32_t last) {
  firstSector = first;
  lastSector = last;
}

std::int64_t D88Reader::GetFileSize() { return source.Size(); }

// The offset counts from the start of the file, not of the image. A failed read gives 0, the same
// as a read at the end.
std::int32_t D88Reader::ReadFileBytes(std::int64_t offset, std::uint8_t* buffer,
                                      std::int32_t length) {
  if (offset < 0 || length <= 0) {
    return 0;
  }
  const std::int32_t got = source.Read(offset, buffer, length);
  return got > 0 ? got : 0;
}

std::int64_t D88Reader::TrackStart(std::int32_t track) const {
  if (!source.IsOpen() || track < 0 || track >= TRACK_COUNT) {
    return -1;
  }
  const std::int32_t entry = trackOffsets[track];
  // 0 marks an absent track; an entry with the top bit set (negative here)
  // would point before the image, so it counts as absent too. No image
  // selected means diskSize 0, which every remaining entry exceeds.
  if (entry <= 0 || entry > diskSize) {
    return -1;
  }
  // Widened first, because two 32-bit values can add up to more than 2^31 - 1.
  return static_cast<std::int64_t>(imageOffset) + entry;
}

// Calls `visit` on each header in stored order until it returns true, and tells why the walk
// ended. The visitor runs before the count is checked, so stopping on the last sector gives
// STOPPED, not COUNT_END.
template <typename Visit>
TrackEnd D88Reader::WalkTrack(std::int32_t track, Visit visit) {
  std::int64_t position = TrackStart(track);
  if (position < 0) {
    return TrackEnd::NO_TRACK;
  }
  std::uint8_t bytes[SECTOR_HEADER_SIZE];
  // Each turn moves at least SECTOR_HEADER_SIZE bytes on, so a walk whose counts never match still
  // ends with the file.
  for (std::int64_t index = 1;; ++index) {
    // Short, or -1 when the file cannot be read there.
    if (source.Read(position, bytes, SECTOR_HEADER_SIZE) < SECTOR_HEADER_SIZE) {
      return TrackEnd::FILE_END;
    }
    const SectorHeader header{
        {bytes[SECTOR_ID_OFFSET], bytes[SECTOR_ID_OFFSET + 1], bytes[SECTOR_ID_OFFSET + 2],
         bytes[SECTOR_ID_OFFSET + 3]},
        static_cast<std::int32_t>(ReadLe16(bytes + SECTOR_COUNT_OFFSET)),
        bytes[DENSITY_OFFSET],
        bytes[DELETED_MARK_OFFSET],
        bytes[STATUS_OFFSET],
        static_cast<std::int32_t>(ReadLe16(bytes + DATA_SIZE_OFFSET)),
        position,
    };
    if (header.sectorCount == 0) {
      return TrackEnd::ZERO_COUNT;
    }
    if (visit(header)) {
      return TrackEnd::STOPPED;
    }
    // Compared with the count of the current header, not the first one's: counts of 3, 3, 2 do not
    // end the walk at the third sector, since 3 is not 2.
    if (index == header.sectorCount) {
      return TrackEnd::COUNT_END;
    }
    // Past the data by its size, without reading it: the next header is
    // read from wherever that lands, at or beyond the end of the file.
    position += SECTOR_HEADER_SIZE + header.dataSize;
  }
}

std::int32_t D88Reader::ReadSector(std::int32_t track, std::int32_t c, std::int32_t h,
                                   std::int32_t r, std::int32_t n, std::uint8_t* buffer,
                                   std::int32_t length) {
  return ReadSector(SectorAddress{track, c, h, r, n}, buffer, length);
}

std::int32_t D88Reader::ReadSector(const SectorAddress& address, std::uint8_t* buffer,
                                   std::int32_t length) {
  return ReadFoundSector(address, buffer, length, nullptr);
}

// Reads the first sector in stored order whose ID matches; later duplicates are not reached. A
// result of 0 can mean no match, no data or a failed read. `found` tells these apart in part, as
// it is filled on a match before the data is read.
std::int32_t D88Reader::ReadFoundSector(const SectorAddress& address, std::uint8_t* buffer,
                                        std::int32_t length, SectorHeader* found) {
  if (length <= 0) {
    return 0;
  }
  std::int32_t delivered = 0;
  WalkTrack(address.track, [&](const SectorHeader& header) {
    if (!address.Matches(header.id)) {
      return false;
    }
    if (found != nullptr) {
      *found = header;
    }
    // Limited to the sector's own data, so 512 stored bytes and a length of 1024 deliver 512, not
    // the next header.
    const std::int32_t got = source.Read(header.fileOffset + SECTOR_HEADER_SIZE, buffer,
                                         header.dataSize < length ? header.dataSize : length);
    delivered = got > 0 ? got : 0;
    return true;
  });
  return delivered;
}

std::int32_t D88Reader::ReadSectors(std::int32_t track, std::int32_t c, std::int32_t h,
                                    std::int32_t r, std::int32_t n, std::uint8_t* buffer,
                                    std::int32_t length) {
  return RunSectors(SectorAddress{track, c, h, r, n}, buffer, length, [](const RunPiece&) {});
}

std::int32_t D88Reader::ReadSectors(const SectorAddress& first, std::uint8_t* buffer,
                                    std::int32_t length) {
  return RunSectors(first, buffer, length, [](const RunPiece&) {});
}

// `observe` must hold a function: calling an empty one throws.
std::int32_t D88Reader::ReadSectors(const SectorAddress& first, std::uint8_t* buffer,
                                    std::int32_t length,
                                    const std::function<void(const RunPiece&)>& observe) {
  return RunSectors(first, buffer, length, observe);
}

template <typename Observe>
std::int32_t D88Reader::RunSectors(SectorAddress address, std::uint8_t* buffer, std::int32_t length,
                                   Observe observe) {
  // Without this check SectorLength would give 0, and a piece of 0 bytes would never bring the
  // total nearer to the length.
  if (address.n < 0 || address.n > MAX_SIZE_CODE) {
    return 0;
  }
  std::int32_t piece = SectorLength(address.n);
  std::int32_t total = 0;
  while (total < length) {
    // Shortens the last piece only: with N 3 a length of 2500 is read as 1024, 1024 and 452.
    if (length - total < piece) {
      piece = length - total;
    }
    SectorHeader found{};
    // Stays -1 when no sector matches, which the observer sees as a data offset of -1.
    found.fileOffset = -1;
    const std::int32_t got = ReadFoundSector(address, buffer + total, piece, &found);
    // Called before the check for a short piece, so the piece that ends the run is observed too.
    observe(RunPiece{address, total, piece, got,
                     found.fileOffset < 0 ? -1 : found.fileOffset + SECTOR_HEADER_SIZE,
                     found.deleted, found.status});
    // Bytes of a short piece are in the buffer but not in the result: 1024 and then 512 of 1024
    // returns 1024.
    if (got < piece) {
      return total;
    }
    total += piece;
    // A sector was found, so the track index, C and R are small (a valid
    // track index and ID bytes): stepping them cannot overflow.
    if (address.r == lastSector) {
      // The track index goes up at each wrap and C only when H returns to 0: after track 7, C3 H1
      // R9 with range 1 to 9 comes track 8, C4 H0 R1.
      address.track += 1;
      address.r = firstSector;
      if (address.h == 0) {
        address.h = 1;
      } else {
        address.h = 0;
        address.c += 1;
      }
    } else {
      address.r += 1;
    }
  }
  return total;
}

std::int32_t D88Reader::ReadSectorIds(std::int32_t track, std::uint8_t* buffer,
                                      std::int32_t length) {
  std::int32_t stored = 0;
  // The visitor stores an ID before it checks the room left, so there must be room for the first.
  if (length < 4) {
    return 0;
  }
  WalkTrack(track, [&](const SectorHeader& header) {
    buffer[stored] = header.id.c;
    buffer[stored + 1] = header.id.h;
    buffer[stored + 2] = header.id.r;
    buffer[stored + 3] = header.id.n;
    stored += 4;
    // Stops when another ID would not fit: a length of 10 gives two IDs and returns 8, a count of
    // bytes.
    return length - stored < 4;
  });
  return stored;
}

TrackEnd D88Reader::ReadSectorHeaders(std::int32_t track,
                                      const std::function<bool(const SectorHeader&)>& visit) {
  // Negated because this visitor returns true to go on, while WalkTrack's returns true to stop.
  return WalkTrack(track, [&](const SectorHeader& header) { return !visit(header); });
}

}  // namespace d88
