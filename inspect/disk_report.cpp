#include "inspect/disk_report.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <utility>

namespace inspect {

namespace {

using d88::SectorHeader;

std::string Hex(std::uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

std::string List(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) {
    text += (text.empty() ? "" : ", ") + item;
  }
  return text;
}

// Images whose track index is 2 C + H: the double-sided media.
bool DoubleSided(std::int32_t mediaType) {
  return mediaType == MEDIA_2D || mediaType == MEDIA_2DD || mediaType == MEDIA_2HD;
}

// How the listing of a track's walk ended.
enum class ListingEnd {
  COUNT_END,   // at the header whose count equals its position
  ZERO_COUNT,  // at a header whose count is 0
  FILE_END,    // at a header the file no longer holds whole
  TOO_LONG,    // past MAX_LISTED_SECTORS
  REVISIT,     // at bytes another track listed
};

// The problems and notes of a track the reader walks.
// The words of a report's problems, or none where only their codes count.
class Words {
 public:
  Words(const Language& language, bool on) : language(language), on(on) {}
  bool On() const { return on; }
  std::string Format(const char* text, std::initializer_list<std::string> args = {}) const {
    return on ? language.Format(text, args) : std::string();
  }
  std::string Plural(const char* singular, const char* plural, std::uint64_t count,
                     std::initializer_list<std::string> args = {}) const {
    return on ? language.Plural(singular, plural, count, args) : std::string();
  }

 private:
  const Language& language;
  bool on;
};

// The problems and notes of a track the reader walks.
void CheckSectors(TrackReport& report, ListingEnd end, std::int64_t trackStart,
                  std::int64_t fileSize, std::int32_t mediaType, const Words& language) {
  const std::vector<SectorHeader>& sectors = report.sectors;
  const std::int32_t track = report.track;
  if (sectors.empty()) {
    if (end == ListingEnd::REVISIT) {
      return;  // said by the caller
    }
    if (trackStart >= fileSize) {
      report.problems.push_back(MakeProblem(
          "entry_beyond_file", language.Format("its offset lies beyond the end of the file")));
    } else if (end == ListingEnd::FILE_END) {
      report.problems.push_back(
          MakeProblem("track_cut_short",
                      language.Format("cut short by the end of the file: no whole sector header")));
    } else {
      report.problems.push_back(MakeProblem(
          "no_sectors", language.Format("no sectors: the first header's sector count is 0")));
    }
    return;
  }

  const SectorHeader& last = sectors.back();
  if (end == ListingEnd::TOO_LONG) {
    report.problems.push_back(
        MakeProblem("walk_too_long", language.Format("the walk through the track goes on past %1$s "
                                                     "sectors; only those are looked at",
                                                     {Num(MAX_LISTED_SECTORS)})));
  } else if (end == ListingEnd::FILE_END ||
             last.fileOffset + d88::SECTOR_HEADER_SIZE + last.dataSize > fileSize) {
    report.problems.push_back(MakeProblem(
        "track_cut_short", language.Plural("cut short by the end of the file after %1$s sector",
                                           "cut short by the end of the file after %1$s sectors",
                                           sectors.size(), {Num(sectors.size())})));
  }
  const bool countsAgree =
      end != ListingEnd::ZERO_COUNT &&
      std::all_of(sectors.begin(), sectors.end(), [&](const SectorHeader& sector) {
        return sector.sectorCount == sectors.front().sectorCount;
      });
  if (!countsAgree) {
    std::map<std::int32_t, std::size_t> counts;
    for (const SectorHeader& sector : language.On() ? sectors : std::vector<SectorHeader>()) {
      counts[sector.sectorCount] += 1;
    }
    if (end == ListingEnd::ZERO_COUNT) {
      counts[0] += 1;
    }
    std::vector<std::string> said;
    for (const auto& [count, headers] : language.On() ? counts : decltype(counts)()) {
      said.push_back(language.Plural("%1$s (%2$s header)", "%1$s (%2$s headers)", headers,
                                     {Num(count), Num(headers)}));
    }
    report.problems.push_back(
        MakeProblem("sector_count_disagrees",
                    language.Format("sector headers disagree on the sector count: %1$s",
                                    {language.On() ? List(said) : std::string()})));
  }

  // IDs as numbers, sorted, so that one stored twice stands next to itself.
  std::array<std::uint32_t, MAX_LISTED_SECTORS> ids;
  std::vector<std::string> wrongSize;
  std::map<std::pair<int, int>, std::size_t> wrongCylinder;
  std::vector<std::string> deleted;
  std::vector<std::string> status;
  for (std::size_t i = 0; i < sectors.size(); ++i) {
    const SectorHeader& sector = sectors[i];
    const d88::SectorId& id = sector.id;
    ids[i] = static_cast<std::uint32_t>(id.c) << 24 | static_cast<std::uint32_t>(id.h) << 16 |
             static_cast<std::uint32_t>(id.r) << 8 | id.n;
    const std::string r = language.On() ? "R" + Num(id.r) : std::string();
    if (id.n > d88::MAX_SIZE_CODE || sector.dataSize != d88::SectorLength(id.n)) {
      wrongSize.push_back(
          language.Format("%1$s has %2$s for N%3$s", {r, Num(sector.dataSize), Num(id.n)}));
    }
    if (DoubleSided(mediaType) && d88::DoubleSidedTrack(id.c, id.h) != track) {
      // Without words, one is as good as all.
      wrongCylinder[language.On() ? std::pair<int, int>(id.c, id.h) : std::pair<int, int>()] += 1;
    }
    if (sector.deleted != 0) {
      deleted.push_back(language.On() ? r + " (" + Hex(sector.deleted, 2) + ")" : r);
    }
    if (sector.status != 0) {
      status.push_back(language.On() ? r + " (" + Hex(sector.status, 2) + ")" : r);
    }
  }
  const auto idsEnd = ids.begin() + static_cast<std::ptrdiff_t>(sectors.size());
  std::sort(ids.begin(), idsEnd);
  for (auto at = ids.begin(); at != idsEnd;) {
    const auto next = std::find_if(at, idsEnd, [&](std::uint32_t id) { return id != *at; });
    if (next - at > 1) {
      const d88::SectorAddress id{
          track, static_cast<std::uint8_t>(*at >> 24), static_cast<std::uint8_t>(*at >> 16),
          static_cast<std::uint8_t>(*at >> 8), static_cast<std::uint8_t>(*at)};
      report.problems.push_back(MakeProblem(
          "duplicate_id", language.Format("ID %1$s stored %2$s times: only the first is "
                                          "ever read",
                                          {id.IdText(), Num(next - at)})));
    }
    at = next;
    if (!language.On() && !report.problems.empty() &&
        report.problems.back().code == "duplicate_id") {
      break;  // without words, one is as good as all
    }
  }
  if (!wrongSize.empty()) {
    report.problems.push_back(
        MakeProblem("data_size_not_128_shl_n",
                    language.Format("data size other than 128 << N: %1$s",
                                    {language.On() ? List(wrongSize) : std::string()})));
  }
  for (const auto& [ch, times] : wrongCylinder) {
    report.problems.push_back(MakeProblem(
        "id_not_this_track",
        language.Plural("%1$s sector says C%2$s H%3$s, but track %4$s is C%5$s H%6$s",
                        "%1$s sectors say C%2$s H%3$s, but track %4$s is C%5$s H%6$s", times,
                        {Num(times), Num(ch.first), Num(ch.second), Num(track),
                         Num(d88::CylinderOfTrack(track)), Num(d88::HeadOfTrack(track))})));
  }
  if (!deleted.empty()) {
    report.notes.push_back(MakeProblem(
        "deleted_data", language.Format("deleted-data mark: %1$s",
                                        {language.On() ? List(deleted) : std::string()})));
  }
  if (!status.empty()) {
    report.notes.push_back(MakeProblem(
        "fdc_status",
        language.Format("FDC status not 0: %1$s", {language.On() ? List(status) : std::string()})));
  }
}

}  // namespace

ListedSectors::ListedSectors(d88::D88Reader& reader) {
  for (std::int32_t image = 0; image < reader.GetImageCount(); ++image) {
    if (!reader.SelectImage(image)) {
      continue;
    }
    for (std::int32_t track = 0; track < d88::TRACK_COUNT; ++track) {
      const std::int32_t entry = reader.GetTrackOffset(track);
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
  if (middle > 0 && middle < static_cast<std::ptrdiff_t>(list.size()) &&
      list[static_cast<std::size_t>(middle) - 1] > list[static_cast<std::size_t>(middle)]) {
    std::inplace_merge(list.begin(), list.begin() + middle, list.end());
  }
}

}  // namespace

ListedSectors::Packed ListedSectors::Pack(std::int64_t position, TrackRef where) {
  return static_cast<Packed>(position) << 16 | static_cast<Packed>(where.image) << 8 |
         static_cast<Packed>(where.track);
}

std::optional<TrackRef> ListedSectors::Find(const std::vector<Packed>& headers,
                                            std::int64_t position) const {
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
  while (at != covered.end() && at->first <= end) {
    start = std::min(start, at->first);
    end = std::max(end, at->second);
    at = covered.erase(at);
  }
  covered.emplace(start, end);
}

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
    default:
      return "";
  }
}

std::string TrackLabel(std::int32_t track, const Language& language) {
  return language.Format("track %1$s (C%2$s H%3$s)", {Num(track), Num(d88::CylinderOfTrack(track)),
                                                      Num(d88::HeadOfTrack(track))});
}

ImageReport InspectImage(d88::D88Reader& reader, std::int32_t index, std::int64_t fileSize,
                         const Language& language) {
  ImageReport report;
  report.index = index;
  if (!reader.SelectImage(index)) {
    report.offset = -1;
    report.problems.push_back(
        MakeProblem("header_unreadable", language.Format("its header can no longer be read")));
    return report;
  }
  report.selected = true;
  report.offset = reader.GetImageOffset();
  report.diskSize = static_cast<std::uint32_t>(reader.GetDiskSize());
  report.mediaType = reader.GetMediaType();
  report.writeProtect = reader.GetWriteProtect();
  report.name = reader.GetImageName();

  if (report.diskSize == 0) {
    report.problems.push_back(
        MakeProblem("disk_size_below_header",
                    language.Format("disk size is 0: the next image starts at the same offset")));
  } else if (report.diskSize < static_cast<std::uint32_t>(d88::IMAGE_HEADER_SIZE)) {
    report.problems.push_back(
        MakeProblem("disk_size_below_header",
                    language.Format("disk size %1$s is smaller than the image header (%2$s bytes)",
                                    {Num(report.diskSize), Num(d88::IMAGE_HEADER_SIZE)})));
  }
  if (reader.GetDiskSize() < 0) {
    report.problems.push_back(
        MakeProblem("disk_size_top_bit",
                    language.Format("disk size has its top bit set: none of its tracks is read")));
  }
  const std::int64_t end = report.offset + report.diskSize;
  if (end > fileSize) {
    report.problems.push_back(MakeProblem(
        "image_beyond_file",
        language.Format("reaches past the end of the file: it ends at %1$s, the file at %2$s",
                        {Num(end), Num(fileSize)})));
  }
  if (MediaTypeName(report.mediaType).empty()) {
    report.problems.push_back(MakeProblem(
        "media_type_unknown",
        language.Format("media type %1$s is none of 2D (0x00), 2DD (0x10), 2HD (0x20), 1D (0x30) "
                        "and 1DD (0x40)",
                        {Hex(static_cast<std::uint32_t>(report.mediaType), 2)})));
  }
  if (report.writeProtect != 0 && report.writeProtect != WRITE_PROTECTED) {
    report.problems.push_back(
        MakeProblem("write_protect_unknown",
                    language.Format("write-protect byte %1$s is neither 0x00 (writable) nor 0x10 "
                                    "(protected)",
                                    {Hex(static_cast<std::uint32_t>(report.writeProtect), 2)})));
  }
  return report;
}

void InspectTracks(d88::D88Reader& reader, const ImageReport& image, std::int64_t fileSize,
                   ListedSectors& listed, const Language& language,
                   const std::function<bool(const TrackReport&)>& visit, TrackDetail detail) {
  const Words words(language, detail == TrackDetail::WORDS);
  if (!image.selected) {
    return;
  }
  TrackReport tr;
  for (std::int32_t track = 0; track < d88::TRACK_COUNT; ++track) {
    const std::int32_t held = reader.GetTrackOffset(track);
    if (held == 0) {
      continue;
    }
    tr.sectors.clear();  // kept, not freed: one allocation for all tracks
    tr.problems.clear();
    tr.notes.clear();
    tr.track = track;
    tr.entry = static_cast<std::uint32_t>(held);
    if (held < 0) {
      tr.problems.push_back(MakeProblem(
          "entry_top_bit", language.Format("offset %1$s has its top bit set: the track is "
                                           "not read",
                                           {Hex(tr.entry, 8)})));
    } else if (reader.GetDiskSize() < 0) {
      tr.problems.push_back(
          MakeProblem("entry_beyond_disk_size",
                      language.Format("not read: the image's disk size has its top bit set")));
    } else if (held > reader.GetDiskSize()) {
      tr.problems.push_back(MakeProblem(
          "entry_beyond_disk_size",
          language.Format("offset %1$s lies beyond the disk size %2$s: the track is not read",
                          {Num(tr.entry), Num(image.diskSize)})));
    } else {
      const std::int64_t trackStart = image.offset + held;
      const TrackRef self{image.index, track};
      std::optional<Problem> revisit;
      // True when the walk stops listing at the header at `start`: it is
      // listed already, or another track starts there.
      const auto revisits = [&](std::int64_t start) {
        std::optional<TrackRef> where = listed.HeaderAt(start);
        if (!where && start != trackStart) {
          where = listed.TrackStartingAt(start);
        }
        if (where) {
          revisit = MakeProblem(
              "walk_revisits",
              words.Format("from file offset %1$s on, the walk goes through the sectors of "
                           "image %2$s track %3$s, which are listed there",
                           {Num(start), Num(where->image), Num(where->track)}));
          revisit->listedIn = where;
          revisit->fileOffset = start;
        }
        return where.has_value();
      };
      // Headers that lie inside the bytes of sectors listed before.
      std::int64_t firstInside = -1;
      std::size_t inside = 0;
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
          if (tr.sectors.size() < MAX_LISTED_SECTORS) {
            if (revisits(header.fileOffset)) {
              return false;
            }
            if (listed.InsideListed(header.fileOffset)) {
              firstInside = inside == 0 ? header.fileOffset : firstInside;
              inside += 1;
            }
          }
          tr.sectors.push_back(header);
          return tr.sectors.size() <= MAX_LISTED_SECTORS;
        });
      }
      if (!nothing && !revisit && tr.sectors.empty()) {
        listed.RememberNothing(trackStart, walked);
      }
      ListingEnd end = ListingEnd::COUNT_END;
      if (revisit) {
        end = ListingEnd::REVISIT;
      } else if (walked == d88::TrackEnd::STOPPED) {
        tr.sectors.pop_back();
        end = ListingEnd::TOO_LONG;
      } else if (walked == d88::TrackEnd::ZERO_COUNT) {
        end = ListingEnd::ZERO_COUNT;
      } else if (walked == d88::TrackEnd::FILE_END) {
        end = ListingEnd::FILE_END;
      }
      if (!tr.sectors.empty()) {
        const SectorHeader& last = tr.sectors.back();
        listed.Add(tr.sectors,
                   std::min<std::int64_t>(last.fileOffset + d88::SECTOR_HEADER_SIZE + last.dataSize,
                                          fileSize),
                   self);
      }
      CheckSectors(tr, end, trackStart, fileSize, image.mediaType, words);
      if (inside > 0) {
        Problem entered = MakeProblem(
            "walk_enters_sector_data",
            words.Plural("%1$s sector header lies inside the bytes of sectors listed before, "
                         "from file offset %2$s on; the walk goes on",
                         "%1$s sector headers lie inside the bytes of sectors listed before, "
                         "from file offset %2$s on; the walk goes on",
                         inside, {Num(inside), Num(firstInside)}));
        entered.fileOffset = firstInside;
        tr.problems.push_back(entered);
      }
      if (revisit) {
        tr.problems.push_back(*revisit);
      }
    }
    tr.work = WORK_PER_TRACK + WORK_PER_HEADER * tr.sectors.size();
    for (const std::vector<Problem>* said : {&tr.problems, &tr.notes}) {
      for (const Problem& problem : *said) {
        tr.work += problem.text.size();
      }
    }
    if (!visit(tr)) {
      return;
    }
  }
}

}  // namespace inspect
