// The record of what a report has listed of a file's sectors, which keeps
// track walks that share sectors from listing them twice (disk_report.h
// walks the tracks through it).

#ifndef RURAZA_INSPECT_LISTED_SECTORS_H_
#define RURAZA_INSPECT_LISTED_SECTORS_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "d88/d88_reader.h"
#include "inspect/problem.h"

namespace inspect {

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

}  // namespace inspect

#endif  // RURAZA_INSPECT_LISTED_SECTORS_H_
