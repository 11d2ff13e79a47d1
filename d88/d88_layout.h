// The part of the D88 disk-image layout that the reader relies on, and the
// helpers that decode its integers. Bytes not named here are never interpreted.
//
// A D88 file holds images back to back, nothing between them and nothing that
// marks the end: image 0 starts at offset 0, image k+1 where image k ends.
//
//   image header (IMAGE_HEADER_SIZE bytes, offsets from the start of the image)
//   +0x000  name           16 x u8   ended early by a zero byte
//   +0x010  (other)        10 bytes  not used
//   +0x01A  write protect  u8        reported, not interpreted
//   +0x01B  media type     u8        reported, not interpreted
//   +0x01C  disk size      u32       whole image, header included
//   +0x020  track table    TRACK_COUNT x u32
//                                    offset of each track from the start of
//                                    the image; 0 = track absent
//
//   track: sectors in stored order, each a sector header and its data
//
//   sector header (SECTOR_HEADER_SIZE bytes)
//   +0x00   C, H, R, N     4 x u8    the sector ID
//   +0x04   sector count   u16       sectors in this track
//   +0x06   density        u8        reported, not interpreted
//   +0x07   deleted mark   u8        reported, not interpreted
//   +0x08   FDC status     u8        reported, not interpreted
//   +0x09   (other)        5 bytes   not used
//   +0x0E   data size      u16       data bytes that follow this header
//
// All integers are little-endian and unsigned in the file.

#ifndef RURAZA_D88_D88_LAYOUT_H_
#define RURAZA_D88_D88_LAYOUT_H_

#include <cstdint>

namespace d88 {

inline constexpr std::int32_t IMAGE_HEADER_SIZE = 688;
inline constexpr std::int32_t SECTOR_HEADER_SIZE = 16;
inline constexpr std::int32_t TRACK_COUNT = 164;
inline constexpr std::int32_t MAX_IMAGES = 64;

// Fields of the image header.
inline constexpr std::int32_t IMAGE_NAME_OFFSET = 0x00;
inline constexpr std::int32_t IMAGE_NAME_LENGTH = 16;
inline constexpr std::int32_t WRITE_PROTECT_OFFSET = 0x1A;
inline constexpr std::int32_t MEDIA_TYPE_OFFSET = 0x1B;
inline constexpr std::int32_t DISK_SIZE_OFFSET = 0x1C;
inline constexpr std::int32_t TRACK_TABLE_OFFSET = 0x20;

// Media-type bytes that D88 files use; any other byte is unknown.
inline constexpr std::int32_t MEDIA_2D = 0x00;
inline constexpr std::int32_t MEDIA_2DD = 0x10;
inline constexpr std::int32_t MEDIA_2HD = 0x20;
inline constexpr std::int32_t MEDIA_1D = 0x30;
inline constexpr std::int32_t MEDIA_1DD = 0x40;
// The write-protect byte: 0x00 writable, 0x10 protected; any other is unknown.
inline constexpr std::int32_t WRITABLE = 0x00;
inline constexpr std::int32_t WRITE_PROTECTED = 0x10;

// True for the media types above.
inline constexpr bool IsKnownMediaType(std::int32_t mediaType) {
  return mediaType == MEDIA_2D || mediaType == MEDIA_2DD || mediaType == MEDIA_2HD ||
         mediaType == MEDIA_1D || mediaType == MEDIA_1DD;
}

// True for 0x00 and 0x10.
inline constexpr bool IsKnownWriteProtect(std::int32_t writeProtect) {
  return writeProtect == WRITABLE || writeProtect == WRITE_PROTECTED;
}

// The track index of double-sided media (2D, 2DD, 2HD): track = 2 C + H, so
// track index t is cylinder t / 2, head t % 2. The reader itself never
// derives a track from an ID or an ID from a track; checks, reports and
// writers do, through these three only.
inline constexpr std::int32_t DoubleSidedTrack(std::int32_t c, std::int32_t h) { return 2 * c + h; }
inline constexpr std::int32_t CylinderOfTrack(std::int32_t track) { return track / 2; }
inline constexpr std::int32_t HeadOfTrack(std::int32_t track) { return track % 2; }

// Fields of the sector header.
inline constexpr std::int32_t SECTOR_ID_OFFSET = 0x00;
inline constexpr std::int32_t SECTOR_COUNT_OFFSET = 0x04;
inline constexpr std::int32_t DENSITY_OFFSET = 0x06;
inline constexpr std::int32_t DELETED_MARK_OFFSET = 0x07;
inline constexpr std::int32_t STATUS_OFFSET = 0x08;
inline constexpr std::int32_t DATA_SIZE_OFFSET = 0x0E;

static_assert(TRACK_TABLE_OFFSET + TRACK_COUNT * 4 == IMAGE_HEADER_SIZE,
              "the track table ends the image header");

// Image starts are held in signed 32-bit fields: no image starts beyond
// this offset, so the index stops before a start that would pass it.
inline constexpr std::int64_t MAX_IMAGE_START = 0x7FFFFFFF;

// Largest size code whose sector length 128 << n is a positive int32.
inline constexpr std::int32_t MAX_SIZE_CODE = 23;

// The length of a sector by the size code `n` of its ID: 128 << n, or 0 for
// a code beyond MAX_SIZE_CODE (or below 0), which no sector can have.
inline constexpr std::int32_t SectorLength(std::int32_t n) {
  return n >= 0 && n <= MAX_SIZE_CODE ? 128 << n : 0;
}

// The four ID bytes of a sector header: cylinder, head, sector number and
// size code (the sector holds 128 << n bytes by its ID).
struct SectorId {
  std::uint8_t c;
  std::uint8_t h;
  std::uint8_t r;
  std::uint8_t n;
};

// Assemble little-endian integers byte by byte: independent of the host's
// byte order and of alignment.
inline std::uint32_t ReadLe16(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8;
}

inline std::uint32_t ReadLe32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// The reader keeps file integers in signed 32-bit fields: values of 2^31 and
// more become negative (two's complement), without implementation-defined
// conversions.
inline std::int32_t AsSigned32(std::uint32_t value) {
  if (value <= 0x7FFFFFFFu) {
    return static_cast<std::int32_t>(value);
  }
  return static_cast<std::int32_t>(value - 0x80000000u) - 0x7FFFFFFF - 1;
}

}  // namespace d88

#endif  // RURAZA_D88_D88_LAYOUT_H_
