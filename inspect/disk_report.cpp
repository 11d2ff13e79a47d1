/*
 * Turns what the reader says of an image and its tracks into findings. InspectImage selects the
 * image and judges its header; InspectTracks then takes the track entries of the image the reader
 * has selected, so no other may be selected in between. It walks the sector headers of each entry
 * that can be read, and FindTrackProblems judges the outcome before the visitor sees it. The
 * ListedSectors passed in carries what was listed from track to track, and from image to image if
 * the caller passes the same one, so that shared bytes are listed once.
 */
#include "inspect/disk_report.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <utility>

#include "d88/d88_layout.h"

namespace inspect {

namespace {

using d88::SectorHeader;

// The reader walks an entry that has not its top bit set and lies within
// the disk size, whose own top bit is not set either.
bool EntryIsRead(std::uint32_t entry, std::uint32_t diskSize) {
  // Zero fails too, while an entry equal to the disk size passes. FindTrackProblems sorts the
  // refused entries with the same comparisons, so the two must change together.
  return static_cast<std::int32_t>(entry) > 0 && static_cast<std::int32_t>(diskSize) >= 0 &&
         entry <= diskSize;
}

// Images whose track index is 2 C + H: the double-sided media.
bool DoubleSided(std::int32_t mediaType) {
  return mediaType == MEDIA_2D || mediaType == MEDIA_2DD || mediaType == MEDIA_2HD;
}

// The problems and notes of a track the reader walks.
void CheckSectors(TrackReport& report, ListingEnd end, std::int64_t trackStart,
                  std::int64_t fileSize, std::int32_t mediaType) {
  const std::vector<SectorHeader>& sectors = report.sectors;
  const std::int32_t track = report.track;
  if (sectors.empty()) {
    if (end == ListingEnd::REVISIT) {
      return;  // said by the caller
    }
    // Tested before FILE_END, so that an entry pointing past the file is named as such and not as
    // a track cut short after 0 sectors.
    if (trackStart >= fileSize) {
      report.problems.push_back(MakeFinding(Code::ENTRY_BEYOND_FILE));
    } else if (end == ListingEnd::FILE_END) {
      report.problems.push_back(MakeFinding(Code::TRACK_CUT_SHORT, SectorTally{0}));
    } else {
      report.problems.push_back(MakeFinding(Code::NO_SECTORS));
    }
    return;
  }

  const SectorHeader& last = sectors.back();
  // A walk that was too long is not called cut short as well. The last sector's extent is tested
  // apart from FILE_END, because its header can be whole while its data is not: a 16-byte header
  // at 1000 with 256 data bytes needs a file of 1272.
  if (end == ListingEnd::TOO_LONG) {
    report.problems.push_back(MakeFinding(
        Code::WALK_TOO_LONG, SectorTally{static_cast<std::int64_t>(MAX_LISTED_SECTORS)}));
  } else if (end == ListingEnd::FILE_END ||
             last.fileOffset + d88::SECTOR_HEADER_SIZE + last.dataSize > fileSize) {
    report.problems.push_back(
        MakeFinding(Code::TRACK_CUT_SHORT, SectorTally{static_cast<std::int64_t>(sectors.size())}));
  }
  const bool countsAgree =
      end != ListingEnd::ZERO_COUNT &&
      std::all_of(sectors.begin(), sectors.end(), [&](const SectorHeader& sector) {
        return sector.sectorCount == sectors.front().sectorCount;
      });
  if (!countsAgree) {
    // How many headers state each count, in rising order: counts of 16, 16 and 3 give the votes 3
    // once and 16 twice. A walk that ended at a zero count adds one vote for 0, as that header is
    // not among the sectors.
    std::map<std::int32_t, std::int64_t> counts;
    for (const SectorHeader& sector : sectors) {
      counts[sector.sectorCount] += 1;
    }
    if (end == ListingEnd::ZERO_COUNT) {
      counts[0] += 1;
    }
    CountVotes votes;
    for (const auto& [count, headers] : counts) {
      votes.votes.push_back(CountVote{count, headers});
    }
    report.problems.push_back(MakeFinding(Code::SECTOR_COUNT_DISAGREES, std::move(votes)));
  }

  // IDs as numbers, sorted, so that one stored twice stands next to itself.
  std::array<std::uint32_t, MAX_LISTED_SECTORS> ids;
  WrongSizes wrongSize;
  std::map<std::pair<int, int>, std::int64_t> wrongCylinder;
  SectorBytes deleted;
  SectorBytes status;
  for (std::size_t i = 0; i < sectors.size(); ++i) {
    const SectorHeader& sector = sectors[i];
    const d88::SectorId& id = sector.id;
    // C 1, H 0, R 2, N 3 become 0x01000203. The array has MAX_LISTED_SECTORS places, so the caller
    // must have trimmed the list to that.
    ids[i] = static_cast<std::uint32_t>(id.c) << 24 | static_cast<std::uint32_t>(id.h) << 16 |
             static_cast<std::uint32_t>(id.r) << 8 | id.n;
    // The limit is tested first, so SectorLength is not asked about a code above it.
    if (id.n > d88::MAX_SIZE_CODE || sector.dataSize != d88::SectorLength(id.n)) {
      wrongSize.sectors.push_back(WrongSize{id.r, sector.dataSize, id.n});
    }
    // Grouped by C and H: 16 sectors with the same foreign pair make one finding with a count of
    // 16. Media other than the double-sided ones skip this check.
    if (DoubleSided(mediaType) && d88::DoubleSidedTrack(id.c, id.h) != track) {
      wrongCylinder[std::pair<int, int>(id.c, id.h)] += 1;
    }
    if (sector.deleted != 0) {
      deleted.sectors.push_back(SectorByte{id.r, sector.deleted});
    }
    if (sector.status != 0) {
      status.sectors.push_back(SectorByte{id.r, sector.status});
    }
  }
  // The places after this were never written and must stay out of the sort.
  const auto idsEnd = ids.begin() + static_cast<std::ptrdiff_t>(sectors.size());
  std::sort(ids.begin(), idsEnd);
  // Steps from one run of equal IDs to the next. An ID stored three times gives one finding with
  // the count 3, its four bytes taken back out of the number.
  for (auto at = ids.begin(); at != idsEnd;) {
    const auto next = std::find_if(at, idsEnd, [&](std::uint32_t id) { return id != *at; });
    if (next - at > 1) {
      report.problems.push_back(MakeFinding(
          Code::DUPLICATE_ID,
          DuplicateId{*at >> 24, *at >> 16 & 0xFF, *at >> 8 & 0xFF, *at & 0xFF, next - at}));
    }
    at = next;
  }
  if (!wrongSize.sectors.empty()) {
    report.problems.push_back(MakeFinding(Code::DATA_SIZE_NOT_128_SHL_N, std::move(wrongSize)));
  }
  for (const auto& [ch, times] : wrongCylinder) {
    report.problems.push_back(
        MakeFinding(Code::ID_NOT_THIS_TRACK, ForeignCylinder{times, ch.first, ch.second, track}));
  }
  if (!deleted.sectors.empty()) {
    report.notes.push_back(MakeFinding(Code::DELETED_DATA, std::move(deleted)));
  }
  if (!status.sectors.empty()) {
    report.notes.push_back(MakeFinding(Code::FDC_STATUS, std::move(status)));
  }
}

}  // namespace

std::string MediaTypeName(std::int32_t mediaType) {
  switch (mediaType) {
    case MEDIA_2D:
      return "2D";
    case MEDIA_2DD:
      return "2DD";
    case MEDIA_2HD:
      return "2HD";
    case MEDIA_1D:
      return "1D";
    case MEDIA_1DD:
      return "1DD";
    // An unlisted type has an empty name.
    default:
      return "";
  }
}

ImageReport InspectImage(d88::D88Reader& reader, std::int32_t index, std::int64_t fileSize) {
  ImageReport report;
  report.index = index;
  if (!reader.SelectImage(index)) {
    // `selected` stays false, which makes InspectTracks return at once for this image.
    report.offset = -1;
    report.problems.push_back(MakeFinding(Code::HEADER_UNREADABLE));
    return report;
  }
  report.selected = true;
  report.offset = reader.GetImageOffset();
  report.diskSize = static_cast<std::uint32_t>(reader.GetDiskSize());
  report.mediaType = reader.GetMediaType();
  report.writeProtect = reader.GetWriteProtect();
  report.name = reader.GetImageName();

  // Compared unsigned, so a size of 0x80000000 does not pass for a small one; the signed test
  // below reports it.
  if (report.diskSize < static_cast<std::uint32_t>(d88::IMAGE_HEADER_SIZE)) {
    report.problems.push_back(MakeFinding(Code::DISK_SIZE_BELOW_HEADER, DiskSize{report.diskSize}));
  }
  if (reader.GetDiskSize() < 0) {
    report.problems.push_back(MakeFinding(Code::DISK_SIZE_TOP_BIT));
  }
  const std::int64_t end = report.offset + report.diskSize;
  if (end > fileSize) {
    report.problems.push_back(MakeFinding(Code::IMAGE_BEYOND_FILE, ImageEnd{end, fileSize}));
  }
  if (!d88::IsKnownMediaType(report.mediaType)) {
    report.problems.push_back(MakeFinding(Code::MEDIA_TYPE_UNKNOWN, HeaderByte{report.mediaType}));
  }
  if (!d88::IsKnownWriteProtect(report.writeProtect)) {
    report.problems.push_back(
        MakeFinding(Code::WRITE_PROTECT_UNKNOWN, HeaderByte{report.writeProtect}));
  }
  return report;
}

// Works from the entry, walk and sectors already in the report and clears the old findings first,
// so it can be run again on the same report without doubling them.
void FindTrackProblems(TrackReport& report, const ImageReport& image, std::int64_t fileSize) {
  report.problems.clear();
  report.notes.clear();
  const auto held = static_cast<std::int32_t>(report.entry);
  if (held < 0) {
    report.problems.push_back(MakeFinding(Code::ENTRY_TOP_BIT, TrackEntry{report.entry}));
  } else if (static_cast<std::int32_t>(image.diskSize) < 0) {
    // With the disk size's top bit set, no entry can be read, whatever its value; the finding
    // carries 0 in place of the entry.
    report.problems.push_back(
        MakeFinding(Code::ENTRY_BEYOND_DISK_SIZE, EntryBeyond{image.diskSize, 0}));
  } else if (report.entry > image.diskSize) {
    report.problems.push_back(
        MakeFinding(Code::ENTRY_BEYOND_DISK_SIZE, EntryBeyond{image.diskSize, report.entry}));
  } else {
    const TrackWalk& walk = report.walk;
    CheckSectors(report, walk.end, image.offset + held, fileSize, image.mediaType);
    if (walk.inside > 0) {
      Finding entered = MakeFinding(Code::WALK_ENTERS_SECTOR_DATA, HeadersInside{walk.inside});
      entered.fileOffset = walk.firstInside;
      report.problems.push_back(std::move(entered));
    }
    // For a track that listed nothing because of a revisit, CheckSectors stays silent and this is
    // the finding that explains it.
    if (walk.revisitedIn) {
      Finding revisit = MakeFinding(Code::WALK_REVISITS);
      revisit.listedIn = walk.revisitedIn;
      revisit.fileOffset = walk.revisitAt;
      report.problems.push_back(std::move(revisit));
    }
  }
  report.work = WORK_PER_TRACK + WORK_PER_HEADER * report.sectors.size();
}

// The visitor gets the same TrackReport for each track, overwritten by the next, so it must copy
// what it wants to keep. Returning false ends the inspection of the image.
void InspectTracks(d88::D88Reader& reader, const ImageReport& image, std::int64_t fileSize,
                   ListedSectors& listed, const std::function<bool(const TrackReport&)>& visit) {
  if (!image.selected) {
    return;
  }
  TrackReport tr;
  for (std::int32_t track = 0; track < d88::TRACK_COUNT; ++track) {
    const std::int32_t held = reader.GetTrackOffset(track);
    // An entry of zero is passed over: it is neither visited nor reported.
    if (held == 0) {
      continue;
    }
    tr.sectors.clear();  // kept, not freed: one allocation for all tracks
    tr.track = track;
    tr.entry = static_cast<std::uint32_t>(held);
    tr.walk = TrackWalk{};
    if (EntryIsRead(tr.entry, image.diskSize)) {
      const std::int64_t trackStart = image.offset + held;
      const TrackRef self{image.index, track};
      TrackWalk& walk = tr.walk;
      // True when the walk stops listing at the header at `start`: it is
      // listed already, or another track starts there.
      const auto revisits = [&](std::int64_t start) {
        std::optional<TrackRef> where = listed.HeaderAt(start);
        // The track's own start is left out of this lookup, since a track does start there: this
        // one.
        if (!where && start != trackStart) {
          where = listed.TrackStartingAt(start);
        }
        if (where) {
          walk.revisitedIn = where;
          walk.revisitAt = start;
        }
        return where.has_value();
      };
      // A track that starts at a listed header is not walked at all: tracks
      // that share one start cost one walk.
      d88::TrackEnd walked = d88::TrackEnd::STOPPED;
      // A start that listed nothing before lists nothing again: it is read
      // once, however many tracks and sections come back to it.
      const std::optional<d88::TrackEnd> nothing = listed.NothingAt(trackStart);
      if (nothing) {
        walked = *nothing;
      } else if (!revisits(trackStart)) {
        // One sector more than is listed shows whether the walk goes on.
        walked = reader.ReadSectorHeaders(track, [&](const SectorHeader& header) {
          // The one sector beyond the limit skips these checks, because it is dropped again after
          // the walk.
          if (tr.sectors.size() < MAX_LISTED_SECTORS) {
            // Stops before the header is added, so the sectors up to here are kept and the shared
            // ones stay with the track that listed them first.
            if (revisits(header.fileOffset)) {
              return false;
            }
            // Headers that lie inside the bytes of sectors listed before.
            if (listed.InsideListed(header.fileOffset)) {
              // Must come before the increment: a count of 0 is what marks this header as the
              // first.
              walk.firstInside = walk.inside == 0 ? header.fileOffset : walk.firstInside;
              walk.inside += 1;
            }
          }
          tr.sectors.push_back(header);
          return tr.sectors.size() <= MAX_LISTED_SECTORS;
        });
      }
      // A revisit is not remembered as nothing, as there the start does lead to sectors, listed
      // elsewhere.
      if (!nothing && !walk.revisitedIn && tr.sectors.empty()) {
        listed.RememberNothing(trackStart, walked);
      }
      // Has to be tested before STOPPED, which is also the value of `walked` after a revisit.
      if (walk.revisitedIn) {
        walk.end = ListingEnd::REVISIT;
      } else if (walked == d88::TrackEnd::STOPPED) {
        // Apart from a revisit, the callback stops the walk just when the list holds
        // MAX_LISTED_SECTORS + 1, so there is a sector to drop, and what remains fits the ID array
        // in CheckSectors.
        tr.sectors.pop_back();
        walk.end = ListingEnd::TOO_LONG;
      } else if (walked == d88::TrackEnd::ZERO_COUNT) {
        walk.end = ListingEnd::ZERO_COUNT;
      } else if (walked == d88::TrackEnd::FILE_END) {
        walk.end = ListingEnd::FILE_END;
      }
      if (!tr.sectors.empty()) {
        const SectorHeader& last = tr.sectors.back();
        // Added after the walk, so the lookups above compared this track with earlier ones and not
        // with itself. The end is held to the file size, as the last sector's data may run past
        // it: in a file of 1100 bytes, an end of 1272 becomes 1100.
        listed.Add(tr.sectors,
                   std::min<std::int64_t>(last.fileOffset + d88::SECTOR_HEADER_SIZE + last.dataSize,
                                          fileSize),
                   self);
      }
    }
    // Reached for entries that cannot be read too: these are visited with no sectors and the
    // finding that says why.
    FindTrackProblems(tr, image, fileSize);
    if (!visit(tr)) {
      return;
    }
  }
}

}  // namespace inspect
