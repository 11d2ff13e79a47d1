/*
 * Remembers which file offsets hold listed sector headers, which byte ranges those sectors cover
 * and where tracks start, so that a walk can tell new sectors from old ones. The constructor
 * gathers the track starts once; Add then feeds the header lists and the byte ranges after a walk.
 * The lookups search by order, so the header lists must be sorted and the ranges disjoint whenever
 * Add returns.
 */
#include "inspect/listed_sectors.h"

#include <algorithm>
#include <iterator>

#include "d88/d88_layout.h"

namespace inspect {

ListedSectors::ListedSectors(d88::D88Reader& reader) {
  for (std::int32_t image = 0; image < reader.GetImageCount(); ++image) {
    if (!reader.SelectImage(image)) {
      continue;
    }
    for (std::int32_t track = 0; track < d88::TRACK_COUNT; ++track) {
      const std::int32_t entry = reader.GetTrackOffset(track);
      // Entries count from the image's start, so zero, negative values and those above the disk
      // size give no start. The sum below is made in 64 bits so that it can't overflow.
      if (entry > 0 && entry <= reader.GetDiskSize()) {
        trackStarts.emplace_back(std::int64_t{reader.GetImageOffset()} + entry,
                                 TrackRef{image, track});
      }
    }
  }
  // Stable: tracks that start at one place keep the file's order.
  std::stable_sort(trackStarts.begin(), trackStarts.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
}

std::optional<TrackRef> ListedSectors::TrackStartingAt(std::int64_t position) const {
  const auto found = std::lower_bound(trackStarts.begin(), trackStarts.end(), position,
                                      [](const std::pair<std::int64_t, TrackRef>& start,
                                         std::int64_t at) { return start.first < at; });
  // The search lands on the first of equal starts: with tracks 3 and 7 of one image both at 688,
  // the answer is track 3.
  if (found == trackStarts.end() || found->first != position) {
    return std::nullopt;
  }
  return found->second;
}

namespace {

// Where `recent` holds more listed headers than this, they move to
// `settled`: a track costs at most this many moves, and the moves to
// `settled` come once for this many headers.
constexpr std::size_t RECENT_HEADERS = 16384;

// Merges the two sorted parts of `list`, split at `middle`.
void MergeSorted(std::vector<std::uint64_t>& list, std::ptrdiff_t middle) {
  // The merge is skipped when a part is empty or the keys already rise across the split.
  if (middle > 0 && middle < static_cast<std::ptrdiff_t>(list.size()) &&
      list[static_cast<std::size_t>(middle) - 1] > list[static_cast<std::size_t>(middle)]) {
    std::inplace_merge(list.begin(), list.begin() + middle, list.end());
  }
}

}  // namespace

ListedSectors::Packed ListedSectors::Pack(std::int64_t position, TrackRef where) {
  // The offset takes the high bits, so keys sort by position, then image, then track. Image and
  // track must each fit in 8 bits: offset 688 (0x2B0), image 1, track 2 give 0x2B00102.
  return static_cast<Packed>(position) << 16 | static_cast<Packed>(where.image) << 8 |
         static_cast<Packed>(where.track);
}

std::optional<TrackRef> ListedSectors::Find(const std::vector<Packed>& headers,
                                            std::int64_t position) const {
  // Image 0, track 0 makes the smallest key for this position, so the search can't step past a
  // header there.
  const auto found = std::lower_bound(headers.begin(), headers.end(), Pack(position, {0, 0}));
  if (found == headers.end() || static_cast<std::int64_t>(*found >> 16) != position) {
    return std::nullopt;
  }
  return TrackRef{static_cast<std::int32_t>(*found >> 8 & 0xFF),
                  static_cast<std::int32_t>(*found & 0xFF)};
}

std::optional<TrackRef> ListedSectors::HeaderAt(std::int64_t position) const {
  std::optional<TrackRef> where = Find(settled, position);
  return where ? where : Find(recent, position);
}

std::optional<d88::TrackEnd> ListedSectors::NothingAt(std::int64_t position) const {
  const auto found = nothing.find(position);
  return found == nothing.end() ? std::nullopt : std::optional<d88::TrackEnd>(found->second);
}

void ListedSectors::RememberNothing(std::int64_t position, d88::TrackEnd end) {
  nothing.emplace(position, end);
}

bool ListedSectors::InsideListed(std::int64_t position) const {
  // The ranges are disjoint, so only the last one starting at or before `position` can hold it.
  // Ends are exclusive: 100 to 200 holds 199 but not 200.
  const auto next = covered.upper_bound(position);
  return next != covered.begin() && std::prev(next)->second > position;
}

void ListedSectors::Add(const std::vector<d88::SectorHeader>& sectors, std::int64_t end,
                        TrackRef where) {
  if (sectors.empty()) {
    return;
  }
  // A walk's headers lie in increasing order: appended, then merged.
  const auto middle = static_cast<std::ptrdiff_t>(recent.size());
  for (const d88::SectorHeader& sector : sectors) {
    recent.push_back(Pack(sector.fileOffset, where));
  }
  MergeSorted(recent, middle);
  if (recent.size() > RECENT_HEADERS) {
    const auto size = static_cast<std::ptrdiff_t>(settled.size());
    settled.insert(settled.end(), recent.begin(), recent.end());
    MergeSorted(settled, size);
    recent.clear();
  }

  // The bytes, joined with those they overlap or touch.
  std::int64_t start = sectors.front().fileOffset;
  if (end <= start) {
    return;
  }
  auto at = covered.upper_bound(start);
  if (at != covered.begin() && std::prev(at)->second >= start) {
    --at;
  }
  // With 100 to 200 and 300 to 400 covered, adding 200 to 300 steps back to the first range,
  // absorbs both and leaves 100 to 400.
  while (at != covered.end() && at->first <= end) {
    start = std::min(start, at->first);
    end = std::max(end, at->second);
    at = covered.erase(at);
  }
  covered.emplace(start, end);
}

}  // namespace inspect
