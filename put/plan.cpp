/*
 * Compares the supplied output files with the traced extraction of a disk file and works out which
 * bytes of the disk file must change. MakePlan gathers the value each home is to take, turns the
 * differences into changes sorted by offset, and derives from these the bytes that follow in other
 * files and the sectors touched. Refusals do not stop it: they pile up in the plan beside the
 * changes, and SettleRefusals orders them at the end and marks the plan refused. A caller must
 * therefore look at the outcome before it uses the changes.
 */
#include "put/plan.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <unordered_map>

namespace put {

namespace {

using ruraza::ByteSource;
using ruraza::EXTRACTION_JOBS;
using ruraza::TracedJob;

// The first supplied place of a home: its value becomes the home's.
struct HomeValue {
  // `value` is the supplied byte and `old` the extraction's byte at the same place; the home
  // changes only if the two differ.
  std::uint8_t value = 0;
  std::uint8_t old = 0;
  // Kept so that a later place that disagrees can be reported together with the one that decided.
  std::int32_t file = 0;
  std::int32_t position = 0;
};

// Appends byte `position` to `ranges`, extending the last range when it ends
// right before it.
void AddByte(std::vector<ByteRange>& ranges, std::int32_t position) {
  // Positions must come in ascending order, each once. 4, 5, 9 give the ranges {4, 2} and {9, 1};
  // a repeated 5 would open a range of its own.
  if (!ranges.empty() && ranges.back().start + ranges.back().length == position) {
    ranges.back().length += 1;
  } else {
    ranges.push_back(ByteRange{position, 1});
  }
}

// Adds one offending byte to the refusals: it joins the last refusal when
// that has the same code and file (and other file) and ends right before it
// (and its other place does too), and, for flagged_sector, the same sector.
void AddRefusalByte(std::vector<Refusal>& refusals, RefusalCode code, std::int32_t file,
                    std::int32_t position, std::int32_t otherFile, std::int32_t otherPosition,
                    const SectorFacts& sector) {
  if (!refusals.empty()) {
    Refusal& last = refusals.back();
    // Only the last refusal is looked at, so a run breaks when another code comes between. Places
    // 10 and 11 that disagree with 40 and 41 make one refusal of length 2, but with 40 and 50 they
    // make two. Codes that pass no sector compare -1 with -1 and so can join.
    const bool joins =
        last.code == code && last.place.file == file &&
        last.place.bytes.start + last.place.bytes.length == position &&
        last.other.file == otherFile &&
        (otherFile < 0 || last.other.bytes.start + last.other.bytes.length == otherPosition) &&
        last.sector.dataOffset == sector.dataOffset;
    if (joins) {
      last.place.bytes.length += 1;
      if (otherFile >= 0) {
        last.other.bytes.length += 1;
      }
      return;
    }
  }
  Refusal refusal;
  refusal.code = code;
  refusal.place = Place{file, ByteRange{position, 1}};
  if (otherFile >= 0) {
    refusal.other = Place{otherFile, ByteRange{otherPosition, 1}};
  }
  refusal.sector = sector;
  refusals.push_back(refusal);
}

std::int32_t Count(const std::vector<ByteRange>& ranges) {
  std::int32_t count = 0;
  for (const ByteRange& range : ranges) {
    count += range.length;
  }
  return count;
}

// Every plan begins here, so even a refused one knows each file's fixed size: its zero bytes plus
// its slice.
Plan Start(const SuppliedFiles& supplied) {
  Plan plan;
  for (std::size_t file = 0; file < JOB_COUNT; ++file) {
    plan.files[file].supplied = supplied[file].has_value();
    plan.files[file].size = EXTRACTION_JOBS[file].zeroBytes + EXTRACTION_JOBS[file].sliceLength;
  }
  return plan;
}

}  // namespace

const char* CodeName(RefusalCode code) {
  // NOT_D88 leaves the switch for the last return, which also serves a value that is no
  // enumerator.
  switch (code) {
    case RefusalCode::SIZE_DIFFERS:
      return "size_differs";
    case RefusalCode::NO_HOME:
      return "no_home";
    case RefusalCode::DISAGREES:
      return "disagrees";
    case RefusalCode::FLAGGED_SECTOR:
      return "flagged_sector";
    case RefusalCode::SECTOR_DIFFERS:
      return "sector_differs";
    case RefusalCode::SECTOR_MISSING:
      return "sector_missing";
    case RefusalCode::FILES_DIFFER:
      return "files_differ";
    case RefusalCode::DISK_CHANGED:
      return "disk_changed";
    case RefusalCode::DISK_READ_ONLY:
      return "disk_read_only";
    case RefusalCode::PATCH_CONFLICT:
      return "patch_conflict";
    case RefusalCode::EMPTY_PATCH:
      return "empty_patch";
    case RefusalCode::EDITS_STRUCTURE:
      return "edits_structure";
    case RefusalCode::IMAGES_OUT_OF_ORDER:
      return "images_out_of_order";
    case RefusalCode::IMAGE_MISSING:
      return "image_missing";
    case RefusalCode::FILE_CUT_SHORT:
      return "file_cut_short";
    case RefusalCode::NOTHING_SUPPLIED:
      return "nothing_supplied";
    case RefusalCode::NOT_A_FILE:
      return "not_a_file";
    case RefusalCode::NOT_D88:
      break;
  }
  return "not_d88";
}

bool ForceLifts(RefusalCode code) {
  return code == RefusalCode::IMAGES_OUT_OF_ORDER || code == RefusalCode::IMAGE_MISSING ||
         code == RefusalCode::FILE_CUT_SHORT;
}

const char* WarningName(WarningCode code) {
  switch (code) {
    case WarningCode::MOSTLY_DIFFERENT:
      break;
  }
  return "mostly_different";
}

void SettleRefusals(Plan& plan) {
  // Splits the list without disturbing the order inside either part: size, no_home, no_home,
  // disagrees becomes size, no_home, disagrees, no_home. Settling a settled list again changes
  // nothing, so it can be repeated after refusals are added.
  std::vector<Refusal> leading;
  std::vector<Refusal> rest;
  for (Refusal& refusal : plan.refusals) {
    const bool first = std::none_of(leading.begin(), leading.end(),
                                    [&](const Refusal& lead) { return lead.code == refusal.code; });
    (first ? leading : rest).push_back(std::move(refusal));
  }
  leading.insert(leading.end(), std::make_move_iterator(rest.begin()),
                 std::make_move_iterator(rest.end()));
  plan.refusals = std::move(leading);
  // With no refusals the outcome stays as the caller set it.
  if (!plan.refusals.empty()) {
    plan.outcome = Outcome::REFUSED;
  }
}

// Earlier refusals are dropped, but the changes stay in the plan; only the outcome says that they
// must not be written.
void RefuseWhole(Plan& plan, RefusalCode code) {
  plan.outcome = Outcome::REFUSED;
  plan.refusals.clear();
  Refusal refusal;
  refusal.code = code;
  plan.refusals.push_back(refusal);
}

Plan NotD88Plan(const SuppliedFiles& supplied) {
  Plan plan = Start(supplied);
  plan.outcome = Outcome::REFUSED;
  // Relies on NOT_D88 being the default code of a Refusal.
  plan.refusals.push_back(Refusal{});
  return plan;
}

Plan MakePlan(const std::array<TracedJob, JOB_COUNT>& extraction, const SuppliedFiles& supplied,
              bool allowFlagged) {
  Plan plan = Start(supplied);

  // The flags of every sector a run found, by the file offset of its data.
  std::map<std::int64_t, SectorFacts> sectors;
  for (std::size_t file = 0; file < JOB_COUNT; ++file) {
    for (const d88::RunPiece& piece : extraction[file].run) {
      // Pieces without data in the disk file have a negative offset and can be no byte's home. A
      // sector that several runs read is stored once, with the facts of the last.
      if (piece.dataOffset >= 0) {
        sectors[piece.dataOffset] = SectorFacts{EXTRACTION_JOBS[file].image, piece.address,
                                                piece.dataOffset, piece.deleted, piece.status};
      }
    }
  }
  // Going back from a byte's home by its offset gives the start of the sector's data, the map's
  // key: home 1030 at offset 6 gives 1024. The source must have a home, as at() throws for a key
  // that is not there.
  const auto sectorOf = [&](const ByteSource& source) {
    return sectors.at(source.home - source.offset);
  };

  // Sizes first: a file of the wrong size is not compared byte by byte.
  std::array<bool, JOB_COUNT> compared{};
  for (std::size_t file = 0; file < JOB_COUNT; ++file) {
    if (!supplied[file]) {
      continue;
    }
    const auto size = static_cast<std::int64_t>(supplied[file]->size());
    plan.files[file].suppliedSize = size;
    if (size != plan.files[file].size) {
      Refusal refusal;
      refusal.code = RefusalCode::SIZE_DIFFERS;
      // The length is capped at the fixed size plus one, which keeps a huge file within 32 bits
      // and still shows that it is too long. With a fixed size of 100, a file of 5000 bytes gives
      // length 101 and one of 40 gives 40.
      refusal.place = Place{static_cast<std::int32_t>(file),
                            ByteRange{0, static_cast<std::int32_t>(std::min<std::int64_t>(
                                             size, plan.files[file].size + 1))}};
      refusal.size = size;
      refusal.expectedSize = plan.files[file].size;
      plan.refusals.push_back(refusal);
    } else {
      compared[file] = true;
    }
  }

  // Every place of a supplied file: the value its home takes, the first
  // place of a home deciding; places that disagree with it, and edits of
  // bytes without a home, are refused.
  std::unordered_map<std::int64_t, HomeValue> homes;
  for (std::size_t file = 0; file < JOB_COUNT; ++file) {
    if (!compared[file]) {
      continue;
    }
    const auto fileIndex = static_cast<std::int32_t>(file);
    const OutputBytes& bytes = *supplied[file];
    const TracedJob& old = extraction[file];
    // Only files of the fixed size get here, which lets one index serve the supplied bytes and the
    // extraction's bytes and sources.
    for (std::size_t at = 0; at < bytes.size(); ++at) {
      const auto position = static_cast<std::int32_t>(at);
      const ByteSource& source = old.sources[at];
      if (bytes[at] != old.bytes[at]) {
        AddByte(plan.files[file].changed, position);
      }
      // A byte without a home may be supplied as long as it is unchanged; only an edit of it is
      // refused.
      if (source.home < 0) {
        if (bytes[at] != old.bytes[at]) {
          AddRefusalByte(plan.refusals, RefusalCode::NO_HOME, fileIndex, position, -1, 0, {});
        }
        continue;
      }
      // emplace leaves an existing entry alone, so the first place decides even if it was not
      // edited. If it still holds 0x10 and a later place of that home holds 0x20, the later one is
      // refused and the home keeps 0x10.
      const auto [home, inserted] =
          homes.emplace(source.home, HomeValue{bytes[at], old.bytes[at], fileIndex, position});
      if (!inserted && home->second.value != bytes[at]) {
        AddRefusalByte(plan.refusals, RefusalCode::DISAGREES, fileIndex, position,
                       home->second.file, home->second.position, {});
      }
    }
  }

  // The bytes of the disk file that change, and the flagged sectors they
  // land in.
  for (const auto& [offset, home] : homes) {
    if (home.value != home.old) {
      plan.changes.push_back(Change{offset, home.old, home.value});
    }
  }
  // The hash map has no useful order, and both the grouping by sector and AddByte below need
  // ascending offsets.
  std::sort(plan.changes.begin(), plan.changes.end(),
            [](const Change& a, const Change& b) { return a.offset < b.offset; });
  std::unordered_map<std::int64_t, std::uint8_t> changed;
  for (const Change& change : plan.changes) {
    changed.emplace(change.offset, change.to);
  }
  // The files are walked again, instead of the changes, because a refusal names places in the
  // supplied files, and ascending positions let neighbouring bytes join.
  if (!allowFlagged) {
    for (std::size_t file = 0; file < JOB_COUNT; ++file) {
      if (!compared[file]) {
        continue;
      }
      for (std::size_t at = 0; at < supplied[file]->size(); ++at) {
        const ByteSource& source = extraction[file].sources[at];
        if (source.home >= 0 && (*supplied[file])[at] != extraction[file].bytes[at] &&
            changed.count(source.home) != 0 && sectorOf(source).Flagged()) {
          AddRefusalByte(plan.refusals, RefusalCode::FLAGGED_SECTOR,
                         static_cast<std::int32_t>(file), static_cast<std::int32_t>(at), -1, 0,
                         sectorOf(source));
        }
      }
    }
  }

  // The files after the change, and the bytes of those not supplied that
  // follow it.
  for (std::size_t file = 0; file < JOB_COUNT; ++file) {
    FileFacts& facts = plan.files[file];
    const TracedJob& old = extraction[file];
    // A supplied file of the wrong size takes neither branch below and keeps the extraction's
    // bytes.
    plan.after[file] = old.bytes;
    if (compared[file]) {
      plan.after[file] = *supplied[file];
    } else if (!facts.supplied) {
      for (std::size_t at = 0; at < old.bytes.size(); ++at) {
        const auto to = changed.find(old.sources[at].home);
        if (old.sources[at].home >= 0 && to != changed.end()) {
          plan.after[file][at] = to->second;
          AddByte(facts.following, static_cast<std::int32_t>(at));
        }
      }
    }
    facts.changedBytes = Count(facts.changed);
    facts.followingBytes = Count(facts.following);
  }

  // The sectors touched, each with the ranges of its data that change.
  for (const Change& change : plan.changes) {
    // upper_bound finds the first sector that starts after the offset, so the one before it holds
    // the byte. With sectors at 1000 and 1272, a change at 1010 belongs to 1000 and is byte 10 of
    // its data.
    const auto sector = std::prev(sectors.upper_bound(change.offset));
    // Sorted changes keep those of one sector together, so comparing with the last entry is
    // enough.
    if (plan.sectors.empty() || plan.sectors.back().sector.dataOffset != sector->first) {
      plan.sectors.push_back(TouchedSector{sector->second, {}});
    }
    AddByte(plan.sectors.back().changed, static_cast<std::int32_t>(change.offset - sector->first));
  }

  // Must come before SettleRefusals, which replaces this outcome when there are refusals; the
  // other way round, a refused plan would pass for one to carry out.
  plan.outcome = plan.changes.empty() ? Outcome::NOTHING_TO_CHANGE : Outcome::CHANGES;
  SettleRefusals(plan);
  return plan;
}

}  // namespace put
