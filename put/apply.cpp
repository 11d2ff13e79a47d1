#include "put/apply.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <utility>

#include "digest/sha1.h"

namespace put {

namespace {

using ruraza::EXTRACTION_JOBS;

void AddByte(std::vector<ByteRange>& ranges, std::int32_t position) {
  if (!ranges.empty() && ranges.back().start + ranges.back().length == position) {
    ranges.back().length += 1;
  } else {
    ranges.push_back(ByteRange{position, 1});
  }
}

// The sector at `sector.position` of its track's walk, when it carries the
// patch's ID; its header in `header`.
bool FindSector(d88::D88Reader& reader, const PatchSector& sector, d88::SectorHeader& header) {
  if (!reader.SelectImage(sector.image)) {
    return false;
  }
  std::int32_t position = 0;
  bool found = false;
  reader.ReadSectorHeaders(sector.address.track, [&](const d88::SectorHeader& visited) {
    if (++position < sector.position) {
      return true;
    }
    found = sector.address.Matches(visited.id);
    header = visited;
    return false;
  });
  return found;
}

// Bytes of the disk file that a sector of a patch (its index in the patch)
// gives values.
struct Stretch {
  std::int64_t offset = 0;
  const std::uint8_t* bytes = nullptr;
  std::int32_t length = 0;
  std::size_t index = 0;
};

// Bytes of the disk file that two sectors give different values: the
// offsets of the first and the last, and their count.
struct Conflict {
  std::int64_t first = 0;
  std::int64_t last = 0;
  std::int64_t count = 0;
};

// The pairs of sectors (by index, the earlier first) that give a byte of the
// disk file different values. Each byte is compared once with the first
// value given it, so the work and the memory follow the patch's size.
std::map<std::pair<std::size_t, std::size_t>, Conflict> FindConflicts(
    std::vector<Stretch> stretches) {
  std::sort(stretches.begin(), stretches.end(),
            [](const Stretch& a, const Stretch& b) { return a.offset < b.offset; });
  std::map<std::pair<std::size_t, std::size_t>, Conflict> conflicts;
  // The bytes given so far, each stretch's first given in one piece, by
  // offset. As stretches come by offset, the bytes given at or after the
  // current one's offset run without a gap up to `end`.
  std::map<std::int64_t, Stretch> pieces;
  std::int64_t end = INT64_MIN;
  for (const Stretch& stretch : stretches) {
    const std::int64_t stretchEnd = stretch.offset + stretch.length;
    auto piece = pieces.upper_bound(stretch.offset);
    if (piece != pieces.begin()) {
      --piece;
    }
    for (; piece != pieces.end() && piece->first < std::min(stretchEnd, end); ++piece) {
      const Stretch& given = piece->second;
      const std::int64_t from = std::max(given.offset, stretch.offset);
      const std::int64_t to = std::min(given.offset + given.length, stretchEnd);
      for (std::int64_t at = from; at < to; ++at) {
        if (given.bytes[at - given.offset] == stretch.bytes[at - stretch.offset]) {
          continue;
        }
        const std::pair<std::size_t, std::size_t> pair{std::min(given.index, stretch.index),
                                                       std::max(given.index, stretch.index)};
        Conflict& conflict = conflicts.emplace(pair, Conflict{at, at, 0}).first->second;
        conflict.first = std::min(conflict.first, at);
        conflict.last = std::max(conflict.last, at);
        conflict.count += 1;
      }
    }
    if (stretchEnd > end) {
      const std::int64_t from = std::max(stretch.offset, end);
      pieces.emplace(from, Stretch{from, stretch.bytes + (from - stretch.offset),
                                   static_cast<std::int32_t>(stretchEnd - from), stretch.index});
      end = stretchEnd;
    }
  }
  return conflicts;
}

}  // namespace

const char* StateName(SectorState state) {
  switch (state) {
    case SectorState::TO_APPLY:
      return "to_apply";
    case SectorState::APPLIED:
      return "already_applied";
    case SectorState::DIFFERS:
      return "differs";
    case SectorState::MISSING:
      break;
  }
  return "missing";
}

Plan PlanApply(d88::D88Reader& reader, const std::array<ruraza::TracedJob, JOB_COUNT>& extraction,
               const SectorPatch& patch, ApplyFacts& facts) {
  Plan plan;
  for (std::size_t file = 0; file < JOB_COUNT; ++file) {
    plan.files[file].size = EXTRACTION_JOBS[file].zeroBytes + EXTRACTION_JOBS[file].sliceLength;
  }
  facts.sectors.clear();
  if (patch.sectors.empty()) {
    // Nothing to apply proves nothing about this dump: "already applied"
    // would be said of any disk file.
    Refusal refusal;
    refusal.code = RefusalCode::EMPTY_PATCH;
    plan.refusals.push_back(refusal);
    plan.outcome = Outcome::REFUSED;
    return plan;
  }

  // The stretches of the disk file the patch gives values (a whole sector,
  // or a range), of the sectors the dump has.
  std::vector<Stretch> stretches;

  for (std::size_t index = 0; index < patch.sectors.size(); ++index) {
    const PatchSector& sector = patch.sectors[index];
    SectorFacts found{sector.image, sector.address, -1, 0, 0};
    SectorState state = SectorState::MISSING;
    ByteRange differing;  // version 2: the first range holding neither
    d88::SectorHeader header{};
    TouchedSector touched;
    std::vector<Change> changes;
    if (FindSector(reader, sector, header)) {
      found.dataOffset = header.fileOffset + d88::SECTOR_HEADER_SIZE;
      found.deleted = header.deleted;
      found.status = header.status;
      touched.sector = found;
      // Each stretch the patch gives (a whole sector, or a range) as the
      // dump holds it: the new bytes (applied), the old (to apply) or neither.
      auto judge = [&](std::int32_t start, const std::vector<std::uint8_t>& after,
                       const std::string& oldSha1) {
        const auto length = static_cast<std::int32_t>(after.size());
        stretches.push_back(Stretch{found.dataOffset + start, after.data(), length, index});
        std::vector<std::uint8_t> now(after.size());
        if (std::int64_t{start} + length > header.dataSize ||
            reader.ReadFileBytes(found.dataOffset + start, now.data(), length) != length) {
          return SectorState::DIFFERS;
        }
        if (now == after) {
          return SectorState::APPLIED;
        }
        if (digest::Sha1Hex(now.data(), now.size()) != oldSha1) {
          return SectorState::DIFFERS;
        }
        for (std::int32_t i = 0; i < length; ++i) {
          const auto at = static_cast<std::size_t>(i);
          if (now[at] != after[at]) {
            changes.push_back(Change{found.dataOffset + start + i, now[at], after[at]});
            AddByte(touched.changed, start + i);
          }
        }
        return SectorState::TO_APPLY;
      };
      if (patch.version == 1) {
        // The whole sector, of the patch's size.
        state = header.dataSize == static_cast<std::int32_t>(sector.data.size())
                    ? judge(0, sector.data, sector.oldSha1)
                    : SectorState::DIFFERS;
      } else {
        // Range by range: applied when every range is, else to apply when
        // every range holds its old bytes or its new ones.
        state = SectorState::APPLIED;
        for (const PatchRange& range : sector.ranges) {
          const SectorState held = judge(range.start, range.data, range.oldSha1);
          if (held == SectorState::DIFFERS && state != SectorState::DIFFERS) {
            state = SectorState::DIFFERS;
            differing = ByteRange{range.start, static_cast<std::int32_t>(range.data.size())};
          } else if (held == SectorState::TO_APPLY && state == SectorState::APPLIED) {
            state = SectorState::TO_APPLY;
          }
        }
      }
    }
    facts.sectors.push_back(NamedSector{state, found, sector.position});
    if (state == SectorState::DIFFERS || state == SectorState::MISSING) {
      Refusal refusal;
      refusal.code =
          state == SectorState::DIFFERS ? RefusalCode::SECTOR_DIFFERS : RefusalCode::SECTOR_MISSING;
      refusal.sector = found;
      refusal.position = sector.position;
      refusal.range = differing;
      plan.refusals.push_back(refusal);
    } else if (state == SectorState::TO_APPLY) {
      plan.changes.insert(plan.changes.end(), changes.begin(), changes.end());
      plan.sectors.push_back(std::move(touched));
    }
  }
  for (const auto& [pair, conflict] : FindConflicts(std::move(stretches))) {
    const NamedSector& first = facts.sectors[pair.first];
    const NamedSector& second = facts.sectors[pair.second];
    Refusal refusal;
    refusal.code = RefusalCode::PATCH_CONFLICT;
    refusal.sector = first.found;
    refusal.position = first.position;
    refusal.otherSector = second.found;
    refusal.otherPosition = second.position;
    refusal.range = ByteRange{static_cast<std::int32_t>(conflict.first - first.found.dataOffset),
                              static_cast<std::int32_t>(conflict.last - conflict.first + 1)};
    refusal.size = conflict.count;
    plan.refusals.push_back(refusal);
  }
  if (!plan.refusals.empty()) {
    plan.outcome = Outcome::REFUSED;
    return plan;
  }
  if (plan.changes.empty()) {
    plan.outcome = Outcome::NOTHING_TO_CHANGE;  // already applied
    return plan;
  }
  // Sectors that share bytes name them once each in the change (they agree:
  // a conflict is refused above), so that the count is of the disk file's.
  std::sort(plan.changes.begin(), plan.changes.end(),
            [](const Change& a, const Change& b) { return a.offset < b.offset; });
  plan.changes.erase(
      std::unique(plan.changes.begin(), plan.changes.end(),
                  [](const Change& a, const Change& b) { return a.offset == b.offset; }),
      plan.changes.end());
  std::sort(plan.sectors.begin(), plan.sectors.end(),
            [](const TouchedSector& a, const TouchedSector& b) {
              return a.sector.dataOffset < b.sector.dataOffset;
            });

  // The files after: every byte whose home changes follows it.
  std::unordered_map<std::int64_t, std::uint8_t> changed;
  for (const Change& change : plan.changes) {
    changed.emplace(change.offset, change.to);
  }
  for (std::size_t file = 0; file < JOB_COUNT; ++file) {
    const ruraza::TracedJob& old = extraction[file];
    FileFacts& facts = plan.files[file];
    plan.after[file] = old.bytes;
    for (std::size_t at = 0; at < old.bytes.size(); ++at) {
      const auto to = changed.find(old.sources[at].home);
      if (old.sources[at].home >= 0 && to != changed.end()) {
        plan.after[file][at] = to->second;
        AddByte(facts.following, static_cast<std::int32_t>(at));
        facts.followingBytes += 1;
      }
    }
    const ruraza::OutputBytes& after = plan.after[file];
    if (digest::Sha1Hex(after.data(), after.size()) != patch.files[file]) {
      Refusal refusal;
      refusal.code = RefusalCode::FILES_DIFFER;
      refusal.place = Place{static_cast<std::int32_t>(file), ByteRange{0, plan.files[file].size}};
      plan.refusals.push_back(refusal);
    }
  }
  plan.outcome = plan.refusals.empty() ? Outcome::CHANGES : Outcome::REFUSED;
  return plan;
}

}  // namespace put
