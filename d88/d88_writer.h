// The D88 writer (BuildD88, BuildImage): builds D88 files from short
// descriptions, the one writer of D88 files in the project (the tests, the
// sample disk, the benchmarks and the fuzz seeds use it, through
// d88/testing/fixture.h). Every field the reader looks at can be given, so a
// malformed file is one line of a description. Layout in d88/d88_layout.h.
// Needs the standard library alone.

#ifndef RURAZA_D88_D88_WRITER_H_
#define RURAZA_D88_D88_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace d88 {

using Bytes = std::vector<std::uint8_t>;

struct SectorSpec {
  std::uint8_t c = 0;
  std::uint8_t h = 0;
  std::uint8_t r = 1;
  std::uint8_t n = 2;
  Bytes data;
  // Header bytes 0x06..0x08, which only the inspector reports.
  std::uint8_t density = 0;
  std::uint8_t deleted = 0;
  std::uint8_t status = 0;
  // Header's sector count; by default the number of sectors in the track.
  std::optional<std::uint16_t> sectorCount;
  // Header's data size; by default data.size().
  std::optional<std::uint16_t> dataSize;
};

struct TrackSpec {
  std::int32_t index = 0;  // entry in the track table
  std::vector<SectorSpec> sectors;
};

struct ImageSpec {
  std::string name;  // the first 16 bytes are stored
  std::uint8_t mediaType = 0;
  std::vector<TrackSpec> tracks;  // stored in this order after the header
  // Header's disk size; by default the length of the built image.
  std::optional<std::uint32_t> diskSize;
  // Track-table entries that replace the computed ones (index -> value).
  std::map<std::int32_t, std::uint32_t> trackOffsets;
  // Raw header bytes (offset -> value), written after everything else.
  std::map<std::size_t, std::uint8_t> headerBytes;
};

// The bytes of one image, laid out as d88/d88_layout.h draws it: the header,
// then each track's sectors (header and data) in the order given. Track-table
// entries of tracks whose index lies outside 0..TRACK_COUNT-1 are not written.
// Throws std::out_of_range for a headerBytes offset past the header.
Bytes BuildImage(const ImageSpec& image);

// A file of images back to back.
Bytes BuildD88(const std::vector<ImageSpec>& images);

// Offset from the image start at which BuildImage stores tracks[position].
std::uint32_t StoredTrackOffset(const ImageSpec& image, std::size_t position);

// Little-endian stores, for building and patching files.
void PutLe16(Bytes& bytes, std::size_t offset, std::uint16_t value);
void PutLe32(Bytes& bytes, std::size_t offset, std::uint32_t value);

}  // namespace d88

#endif  // RURAZA_D88_D88_WRITER_H_
