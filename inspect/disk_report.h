// What a D88 file holds: its images, their track tables and the sectors the
// reader's track walk finds, with the problems a user should know of.

#ifndef RURAZA_INSPECT_DISK_REPORT_H_
#define RURAZA_INSPECT_DISK_REPORT_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "d88/d88_reader.h"

namespace inspect {

// A walk that goes on longer than this (past the track's own sectors, where
// the sector counts disagree) is followed no further: no real track holds so
// many sectors, and a crafted file could make it go on through the file.
inline constexpr std::size_t MAX_LISTED_SECTORS = 256;

struct TrackReport {
  std::int32_t track = 0;   // index in the track table
  std::uint32_t entry = 0;  // the table entry as stored: offset from the image start
  // The sectors that the reader's walk visits, in stored order (at most
  // MAX_LISTED_SECTORS); empty when the reader does not use the entry.
  std::vector<d88::SectorHeader> sectors;
  std::vector<std::string> problems;  // errors: the reader may not get what was meant
  std::vector<std::string> notes;     // facts: deleted-data marks, FDC status
};

struct ImageReport {
  std::int32_t index = 0;
  std::int64_t offset = 0;
  std::uint32_t diskSize = 0;  // as stored
  std::int32_t mediaType = 0;
  std::int32_t writeProtect = 0;
  std::string name;  // the name bytes, up to the first zero (not converted)
  std::vector<std::string> problems;
  bool selected = false;  // its header could be read: its tracks can be walked
};

// Selects image `index` of an open reader and reports its header. `fileSize`
// is the length of the disk file.
ImageReport InspectImage(d88::D88Reader& reader, std::int32_t index, std::int64_t fileSize);

// Walks the tracks of `image`, which InspectImage must have selected last,
// and hands `visit` the report of every non-zero track-table entry in track
// order, one at a time.
void InspectTracks(d88::D88Reader& reader, const ImageReport& image, std::int64_t fileSize,
                   const std::function<void(const TrackReport&)>& visit);

// The name of a media-type byte ("2D", "2DD", "2HD", "1D", "1DD"), or an
// empty string for any other value.
std::string MediaTypeName(std::int32_t mediaType);

}  // namespace inspect

#endif  // RURAZA_INSPECT_DISK_REPORT_H_
