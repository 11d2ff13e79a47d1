// What a D88 file holds: its images, their track tables and the sectors the
// reader's track walk finds, with the problems a user should know of.

#ifndef RURAZA_INSPECT_DISK_REPORT_H_
#define RURAZA_INSPECT_DISK_REPORT_H_

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "d88/d88_reader.h"
#include "inspect/listed_sectors.h"
#include "inspect/problem.h"

namespace inspect {

// A walk that goes on longer than this (past the track's own sectors, where
// the sector counts disagree) is followed no further: no real track holds so
// many sectors, and a crafted file could make it go on through the file.
inline constexpr std::size_t MAX_LISTED_SECTORS = 256;

// The media types and write-protect values live with the layout.
using d88::MEDIA_1D;
using d88::MEDIA_1DD;
using d88::MEDIA_2D;
using d88::MEDIA_2DD;
using d88::MEDIA_2HD;
using d88::WRITE_PROTECTED;

// How the listing of a track's walk ended.
enum class ListingEnd : std::uint8_t {
  COUNT_END,   // at the header whose count equals its position
  ZERO_COUNT,  // at a header whose count is 0
  FILE_END,    // at a header the file no longer holds whole
  TOO_LONG,    // past MAX_LISTED_SECTORS
  REVISIT,     // at bytes another track listed
};

// What a track's walk found beyond the sectors it lists, which only the
// walk with its record of listed sectors can tell: with the sectors, the
// track's findings follow from it (FindTrackProblems).
struct TrackWalk {
  ListingEnd end = ListingEnd::COUNT_END;
  // walk_revisits: the track that lists the sectors the walk went on
  // through, and the file offset of the first of them.
  std::optional<TrackRef> revisitedIn;
  std::int64_t revisitAt = -1;
  // walk_enters_sector_data: how many headers lie inside bytes listed
  // before, and the file offset of the first.
  std::uint32_t inside = 0;
  std::int64_t firstInside = -1;
};

struct TrackReport {
  std::int32_t track = 0;   // index in the track table
  std::uint32_t entry = 0;  // the table entry as stored: offset from the image start
  // The sectors that the reader's walk visits, in stored order, that the
  // report lists here: at most MAX_LISTED_SECTORS, and none whose bytes
  // another track of the report has listed already. Empty when the reader
  // does not use the entry.
  std::vector<d88::SectorHeader> sectors;
  TrackWalk walk;                 // what its walk found (nothing when the entry is not read)
  std::vector<Finding> problems;  // errors: the reader may not get what was meant
  std::vector<Finding> notes;     // facts: deleted-data marks, FDC status
  // What the track cost to walk, in the units of a report's work budget
  // (TrackBudget): WORK_PER_TRACK, and WORK_PER_HEADER for each sector
  // listed. A report adds the bytes of the words it writes (WordTrack).
  std::uint64_t work = 0;
};

inline constexpr std::uint64_t WORK_PER_TRACK = 16;
inline constexpr std::uint64_t WORK_PER_HEADER = 256;

struct ImageReport {
  std::int32_t index = 0;
  std::int64_t offset = 0;
  std::uint32_t diskSize = 0;  // as stored
  std::int32_t mediaType = 0;
  std::int32_t writeProtect = 0;
  std::string name;  // the name bytes, up to the first zero (not converted)
  std::vector<Finding> problems;
  bool selected = false;  // its header could be read: its tracks can be walked
};

// Selects image `index` of an open reader and reports its header. `fileSize`
// is the length of the disk file.
ImageReport InspectImage(d88::D88Reader& reader, std::int32_t index, std::int64_t fileSize);

// Walks the tracks of `image`, which InspectImage must have selected last,
// and hands `visit` the report of every non-zero track-table entry in track
// order, one at a time, listing each sector not in `listed` and adding it
// there. `visit` returns false to stop: no further track is walked.
void InspectTracks(d88::D88Reader& reader, const ImageReport& image, std::int64_t fileSize,
                   ListedSectors& listed, const std::function<bool(const TrackReport&)>& visit);

// Sets the problems and notes of `report` (a track of `image`) from its
// entry, its sectors and its walk, and its work: as InspectTracks does, so
// that a report may keep the walk and the count of the sectors it lists
// rather than the findings, and find them again from the sectors read anew.
void FindTrackProblems(TrackReport& report, const ImageReport& image, std::int64_t fileSize);

// The name of a media-type byte ("2D", "2DD", "2HD", "1D", "1DD"), or an
// empty string for any other value.
std::string MediaTypeName(std::int32_t mediaType);

}  // namespace inspect

#endif  // RURAZA_INSPECT_DISK_REPORT_H_
