// Sector patches: a change of a disk file as the sectors it rewrites, so it
// applies to any dump whose touched sectors hold the data they held (its
// other sectors may differ: a saved game, another copy). Version 2 carries
// only the changed bytes of each sector, with a SHA-1 of what they held;
// version 1 carried whole sectors and is still read. The file is JSON; its
// contract is docs/sector-patch.md.

#ifndef RURAZA_PUT_SECTOR_PATCH_H_
#define RURAZA_PUT_SECTOR_PATCH_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "d88/d88_reader.h"
#include "put/plan.h"

namespace put {

inline constexpr char SECTOR_PATCH_FORMAT[] = "ruraza-sector-patch";
// The version MakeSectorPatch and SectorPatchJson write; the reader reads
// it and every version before it.
inline constexpr std::int32_t SECTOR_PATCH_VERSION = 2;

// Bytes of a sector's data that the patch rewrites (version 2).
struct PatchRange {
  std::int32_t start = 0;          // in the sector's data
  std::string oldSha1;             // of the bytes before (40 lower-case hex digits)
  std::vector<std::uint8_t> data;  // the bytes after; at least one
};

// A sector the patch rewrites.
struct PatchSector {
  std::int32_t image = 0;
  d88::SectorAddress address;
  std::int32_t position = 0;  // 1-based, in the walk through its track
  // Version 1: the sector's data whole, before (by SHA-1) and after.
  std::string oldSha1;             // of its data before (40 lower-case hex digits)
  std::string newSha1;             // of `data`
  std::vector<std::uint8_t> data;  // its data after, whole
  // Version 2: the changed bytes only, in order, none overlapping another.
  std::vector<PatchRange> ranges;
};

struct SectorPatch {
  std::int32_t version = SECTOR_PATCH_VERSION;  // 1: whole sectors; 2: ranges
  std::vector<PatchSector> sectors;
  std::array<std::string, JOB_COUNT> files;  // SHA-1 of the five files after
};

// The patch of a plan with changes (outcome CHANGES), of version 2: every
// sector it touches, found in its track's walk, with the plan's changed
// bytes of its data (each run of them a range) and no other byte; nullopt
// when the sector cannot be found. Selects images on `reader`.
std::optional<SectorPatch> MakeSectorPatch(d88::D88Reader& reader, const Plan& plan);

// The patch as the JSON document of docs/sector-patch.md, ended by a newline.
std::string SectorPatchJson(const SectorPatch& patch);

// What keeps a file from being read as a sector patch.
enum class PatchProblem {
  NONE,
  NOT_JSON,          // not a JSON document
  NOT_SECTOR_PATCH,  // JSON, but its "format" is not SECTOR_PATCH_FORMAT
  NEWER_VERSION,     // a version this program does not know (`version`)
  BAD_FIELD,         // `field` is missing or not as the format defines it
  DATA_DIFFERS,      // `field` (a sector's or a range's data) does not have its new_sha1
  SECTOR_TWICE,      // `field` names a sector an earlier entry names too
};

struct PatchParse {
  PatchProblem problem = PatchProblem::NONE;
  std::string field;         // e.g. "sectors[2].old_sha1"
  std::int64_t version = 0;  // NEWER_VERSION
  SectorPatch patch;         // when NONE
};

// Reads a sector patch of version 1 or 2 from the bytes of its file. Names
// it does not know are ignored; every name it knows is checked.
PatchParse ParseSectorPatch(const std::string& text);

// Base64 (RFC 4648, with padding), as the patch carries data.
std::string Base64Encode(const std::vector<std::uint8_t>& bytes);
// nullopt for anything but canonical base64 of whole bytes.
std::optional<std::vector<std::uint8_t>> Base64Decode(const std::string& text);

}  // namespace put

#endif  // RURAZA_PUT_SECTOR_PATCH_H_
