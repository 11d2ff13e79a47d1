#include "inspect/disk_report.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>

namespace inspect {

namespace {

using d88::SectorHeader;

std::string Hex(std::uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

std::string Id(const d88::SectorId& id) {
  return "C" + std::to_string(id.c) + " H" + std::to_string(id.h) + " R" + std::to_string(id.r) +
         " N" + std::to_string(id.n);
}

std::string Rs(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) {
    text += (text.empty() ? "" : ", ") + name;
  }
  return text;
}

// The problems and notes of a track the reader walks.
void CheckSectors(TrackReport& report, d88::TrackEnd end, std::int64_t trackStart,
                  std::int64_t fileSize) {
  const std::vector<SectorHeader>& sectors = report.sectors;
  const std::int32_t track = report.track;
  if (sectors.empty()) {
    if (trackStart >= fileSize) {
      report.problems.push_back("its offset lies beyond the end of the file");
    } else if (end == d88::TrackEnd::FILE_END) {
      report.problems.push_back("cut short by the end of the file: no whole sector header");
    } else {
      report.problems.push_back("no sectors: the first header's sector count is 0");
    }
    return;
  }

  const SectorHeader& last = sectors.back();
  if (end == d88::TrackEnd::STOPPED) {
    report.problems.push_back("the walk through the track goes on past " +
                              std::to_string(MAX_LISTED_SECTORS) +
                              " sectors; only those are looked at");
  } else if (end == d88::TrackEnd::FILE_END ||
             last.fileOffset + d88::SECTOR_HEADER_SIZE + last.dataSize > fileSize) {
    report.problems.push_back("cut short by the end of the file after " +
                              std::to_string(sectors.size()) + " sectors");
  }
  const bool countsAgree =
      end != d88::TrackEnd::ZERO_COUNT &&
      std::all_of(sectors.begin(), sectors.end(), [&](const SectorHeader& sector) {
        return sector.sectorCount == sectors.front().sectorCount;
      });
  if (!countsAgree) {
    std::map<std::int32_t, std::size_t> counts;
    for (const SectorHeader& sector : sectors) {
      counts[sector.sectorCount] += 1;
    }
    if (end == d88::TrackEnd::ZERO_COUNT) {
      counts[0] += 1;
    }
    std::string said;
    for (const auto& [count, headers] : counts) {
      said += (said.empty() ? "" : ", ") + std::to_string(count) + " (" + std::to_string(headers) +
              (headers == 1 ? " header)" : " headers)");
    }
    report.problems.push_back("sector headers disagree on the sector count: " + said);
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
    const auto r = [&] { return "R" + std::to_string(id.r); };
    if (id.n > d88::MAX_SIZE_CODE || sector.dataSize != (128 << id.n)) {
      wrongSize.push_back(r() + " has " + std::to_string(sector.dataSize) + " for N" +
                          std::to_string(id.n));
    }
    if (2 * id.c + id.h != track) {
      wrongCylinder[{id.c, id.h}] += 1;
    }
    if (sector.deleted != 0) {
      deleted.push_back(r() + " (" + Hex(static_cast<std::uint32_t>(sector.deleted), 2) + ")");
    }
    if (sector.status != 0) {
      status.push_back(r() + " (" + Hex(static_cast<std::uint32_t>(sector.status), 2) + ")");
    }
  }
  const auto idsEnd = ids.begin() + static_cast<std::ptrdiff_t>(sectors.size());
  std::sort(ids.begin(), idsEnd);
  for (auto at = ids.begin(); at != idsEnd;) {
    const auto next = std::find_if(at, idsEnd, [&](std::uint32_t id) { return id != *at; });
    if (next - at > 1) {
      const d88::SectorId id{static_cast<std::uint8_t>(*at >> 24),
                             static_cast<std::uint8_t>(*at >> 16),
                             static_cast<std::uint8_t>(*at >> 8), static_cast<std::uint8_t>(*at)};
      report.problems.push_back("ID " + Id(id) + " stored " + std::to_string(next - at) +
                                " times: only the first is ever read");
    }
    at = next;
  }
  if (!wrongSize.empty()) {
    report.problems.push_back("data size other than 128 << N: " + Rs(wrongSize));
  }
  for (const auto& [ch, times] : wrongCylinder) {
    report.problems.push_back(std::to_string(times) +
                              (times == 1 ? " sector says" : " sectors say") + " C" +
                              std::to_string(ch.first) + " H" + std::to_string(ch.second) +
                              ", but track " + std::to_string(track) + " is C" +
                              std::to_string(track / 2) + " H" + std::to_string(track % 2));
  }
  if (!deleted.empty()) {
    report.notes.push_back("deleted-data mark: " + Rs(deleted));
  }
  if (!status.empty()) {
    report.notes.push_back("FDC status not 0: " + Rs(status));
  }
}

}  // namespace

std::string MediaTypeName(std::int32_t mediaType) {
  switch (mediaType) {
    case 0x00:
      return "2D";
    case 0x10:
      return "2DD";
    case 0x20:
      return "2HD";
    case 0x30:
      return "1D";
    case 0x40:
      return "1DD";
    default:
      return "";
  }
}

ImageReport InspectImage(d88::D88Reader& reader, std::int32_t index, std::int64_t fileSize) {
  ImageReport report;
  report.index = index;
  if (!reader.SelectImage(index)) {
    report.offset = -1;
    report.problems.push_back("its header can no longer be read");
    return report;
  }
  report.selected = true;
  report.offset = reader.GetImageOffset();
  report.diskSize = static_cast<std::uint32_t>(reader.GetDiskSize());
  report.mediaType = reader.GetMediaType();
  report.writeProtect = reader.GetWriteProtect();
  report.name = reader.GetImageName();

  const std::int64_t end = report.offset + report.diskSize;
  if (report.diskSize == 0) {
    report.problems.push_back("disk size is 0: the next image starts at the same offset");
  } else if (report.diskSize < static_cast<std::uint32_t>(d88::IMAGE_HEADER_SIZE)) {
    report.problems.push_back("disk size " + std::to_string(report.diskSize) +
                              " is smaller than the image header");
  }
  if (reader.GetDiskSize() < 0) {
    report.problems.push_back("disk size has its top bit set: none of its tracks is read");
  }
  if (end > fileSize) {
    report.problems.push_back("reaches past the end of the file: it ends at " +
                              std::to_string(end) + ", the file at " + std::to_string(fileSize));
  }

  return report;
}

void InspectTracks(d88::D88Reader& reader, const ImageReport& image, std::int64_t fileSize,
                   const std::function<void(const TrackReport&)>& visit) {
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
      tr.problems.push_back("offset " + Hex(tr.entry, 8) +
                            " has its top bit set: the track is not read");
    } else if (reader.GetDiskSize() < 0) {
      tr.problems.push_back("not read: the image's disk size has its top bit set");
    } else if (held > reader.GetDiskSize()) {
      tr.problems.push_back("offset " + std::to_string(tr.entry) + " lies beyond the disk size " +
                            std::to_string(image.diskSize) + ": the track is not read");
    } else {
      // One sector more than is kept shows whether the walk goes on.
      const d88::TrackEnd walked = reader.ReadSectorHeaders(track, [&](const SectorHeader& header) {
        tr.sectors.push_back(header);
        return tr.sectors.size() <= MAX_LISTED_SECTORS;
      });
      if (walked == d88::TrackEnd::STOPPED) {
        tr.sectors.pop_back();
      }
      CheckSectors(tr, walked, image.offset + held, fileSize);
    }
    visit(tr);
  }
}

}  // namespace inspect
