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

// The sectors that a report has listed, by the file offsets of their headers
// and the file bytes they take (header and data), so that no sector is
// listed twice. Where track walks share sectors (tracks that start at one
// place, a walk that goes on past its track's sectors into the next
// track's, images that overlap: only crafted or damaged files do that), a
// walk stops listing where it reaches a header listed before or another
// track's start, and refers to that track instead; a walk whose header lies
// inside the bytes of a sector listed before goes on listing, and says so.
class ListedSectors {
 public:
  // Nothing listed yet, for the file open in `reader`: learns where the
  // tracks of its images start (the entries the reader walks). Selects
  // images; the caller selects again.
  explicit ListedSectors(d88::D88Reader& reader);
  // The first track in the file's order whose walk starts at `position`.
  std::optional<TrackRef> TrackStartingAt(std::int64_t position) const;
  // The track that listed the sector whose header is at `position`, if any.
  std::optional<TrackRef> HeaderAt(std::int64_t position) const;
  // True when `position` lies inside the bytes of a listed sector (not at
  // its header's first byte).
  bool InsideListed(std::int64_t position) const;
  // Records the sectors of one track's walk, in stored order, as listed
  // under `where`; their bytes end at `end`.
  void Add(const std::vector<d88::SectorHeader>& sectors, std::int64_t end, TrackRef where);
  // How the walk from `position` ended where it listed nothing (its first
  // header has a count of 0 or is cut short by the end of the file), once
  // RememberNothing has been told.
  std::optional<d88::TrackEnd> NothingAt(std::int64_t position) const;
  void RememberNothing(std::int64_t position, d88::TrackEnd end);
  // The number of sectors listed so far.
  std::size_t Count() const { return settled.size() + recent.size(); }

 private:
  // A listed header: its file offset above the bits of the image and the
  // track that list it.
  using Packed = std::uint64_t;
  static Packed Pack(std::int64_t position, TrackRef where);
  std::optional<TrackRef> Find(const std::vector<Packed>& headers, std::int64_t position) const;

  // Sorted, in two lists: adding a track's headers merges them into the
  // short one, which moves into the long one once it holds many.
  std::vector<Packed> settled;
  std::vector<Packed> recent;
  std::map<std::int64_t, std::int64_t> covered;   // the listed bytes: start to end, disjoint
  std::map<std::int64_t, d88::TrackEnd> nothing;  // walks that listed nothing, by start
  // (file offset, track) of every walked track, by offset, then in the
  // file's order.
  std::vector<std::pair<std::int64_t, TrackRef>> trackStarts;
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
