#include "put/apply.h"

#include <algorithm>
#include <unordered_map>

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

  for (const PatchSector& sector : patch.sectors) {
    SectorFacts found{sector.image, sector.address, -1, 0, 0};
    SectorState state = SectorState::MISSING;
    d88::SectorHeader header{};
    std::vector<std::uint8_t> data(sector.data.size());
    if (FindSector(reader, sector, header)) {
      found.dataOffset = header.fileOffset + d88::SECTOR_HEADER_SIZE;
      found.deleted = header.deleted;
      found.status = header.status;
      const auto size = static_cast<std::int32_t>(data.size());
      state = SectorState::DIFFERS;
      if (header.dataSize == size &&
          reader.ReadFileBytes(found.dataOffset, data.data(), size) == size) {
        if (data == sector.data) {
          state = SectorState::APPLIED;
        } else if (digest::Sha1Hex(data.data(), data.size()) == sector.oldSha1) {
          state = SectorState::TO_APPLY;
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
      plan.refusals.push_back(refusal);
    } else if (state == SectorState::TO_APPLY) {
      TouchedSector touched{found, {}};
      for (std::size_t i = 0; i < data.size(); ++i) {
        if (data[i] != sector.data[i]) {
          plan.changes.push_back(
              Change{found.dataOffset + static_cast<std::int64_t>(i), data[i], sector.data[i]});
          AddByte(touched.changed, static_cast<std::int32_t>(i));
        }
      }
      plan.sectors.push_back(std::move(touched));
    }
  }
  if (!plan.refusals.empty()) {
    plan.outcome = Outcome::REFUSED;
    return plan;
  }
  if (plan.changes.empty()) {
    plan.outcome = Outcome::NOTHING_TO_CHANGE;  // already applied
    return plan;
  }
  std::sort(plan.changes.begin(), plan.changes.end(),
            [](const Change& a, const Change& b) { return a.offset < b.offset; });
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
