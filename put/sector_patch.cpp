/*
 * Turns a plan's byte changes into a patch grouped by sector, writes it as JSON, and reads such
 * JSON back under strict checks. MakeSectorPatch needs the reader of the disk file the plan was
 * made for; its result goes to SectorPatchJson, which derives lengths and range hashes from the
 * data. ParseSectorPatch goes the other way: small readers return nullopt for a missing or
 * out-of-range value, and the first bad one ends the parse with a problem and the field's path.
 * Data read is decoded and hashed again, so a parsed patch holds only data that matches its stated
 * SHA-1.
 */
#include "put/sector_patch.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <tuple>

#include "digest/sha1.h"

namespace put {

namespace {

using Json = nlohmann::ordered_json;

constexpr char BASE64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::int32_t MAX_POSITION = 0xFFFF;   // a track's sector count is a u16
constexpr std::int64_t MAX_DATA_SIZE = 0xFFFF;  // and so is a sector's data size

std::string Sha1(const std::vector<std::uint8_t>& bytes) {
  return digest::Sha1Hex(bytes.data(), bytes.size());
}

// Upper-case digits are refused: ReadData compares the text as it stands with what Sha1 returns,
// so case matters.
bool IsSha1(const std::string& text) {
  return text.size() == 40 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// The integer `name` of `object` when it lies in min..max.
std::optional<std::int64_t> IntField(const Json& object, const char* name, std::int64_t min,
                                     std::int64_t max) {
  const auto found = object.find(name);
  // A number written as 2.0 is a float to the JSON library and is refused here, not rounded.
  if (found == object.end() || !found->is_number_integer()) {
    return std::nullopt;
  }
  // The parser keeps non-negative integers as unsigned, and get<int64_t> converts without a check:
  // 18446744073709551615 would come out as -1. Values over INT64_MAX are therefore refused before
  // the conversion.
  if (found->is_number_unsigned() &&
      found->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
    return std::nullopt;
  }
  const auto value = found->get<std::int64_t>();
  if (value < min || value > max) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::string> StringField(const Json& object, const char* name) {
  const auto found = object.find(name);
  if (found == object.end() || !found->is_string()) {
    return std::nullopt;
  }
  return found->get<std::string>();
}

PatchParse Problem(PatchProblem problem, const std::string& field) {
  PatchParse parse;
  parse.problem = problem;
  parse.field = field;
  return parse;
}

// The "old_sha1", "new_sha1" and "data" of `object` (named `at`): data of
// `size` bytes in base64 whose SHA-1 is new_sha1. A parse with no problem
// when they are.
PatchParse ReadData(const Json& object, const std::string& at, std::int64_t size,
                    std::string& oldSha1, std::vector<std::uint8_t>& data) {
  std::string newSha1;
  // The first letter of the name decides where the hash goes: old_sha1 to the caller, new_sha1 to
  // the local it is checked against below. Only the form of old_sha1 is checked, since the bytes
  // it covers are not in the patch.
  for (const char* name : {"old_sha1", "new_sha1"}) {
    const auto sha1 = StringField(object, name);
    if (!sha1 || !IsSha1(*sha1)) {
      return Problem(PatchProblem::BAD_FIELD, at + "." + name);
    }
    (name[0] == 'o' ? oldSha1 : newSha1) = *sha1;
  }
  const auto text = StringField(object, "data");
  std::optional<std::vector<std::uint8_t>> bytes;
  if (text) {
    bytes = Base64Decode(*text);
  }
  // Missing text, bad base64 and a wrong length all end up here, as one problem on the data field.
  if (!bytes || static_cast<std::int64_t>(bytes->size()) != size) {
    return Problem(PatchProblem::BAD_FIELD, at + ".data");
  }
  // The caller's vector is filled before the hash is compared, so after DATA_DIFFERS it holds the
  // mismatched bytes and must be dropped, as both callers do.
  data = std::move(*bytes);
  if (Sha1(data) != newSha1) {
    return Problem(PatchProblem::DATA_DIFFERS, at + ".data");
  }
  return PatchParse{};
}

// The "ranges" of a version 2 sector (named `at`): at least one, each
// within a sector's data and after the one before it, none overlapping.
PatchParse ReadRanges(const Json& object, const std::string& at, std::vector<PatchRange>& out) {
  const auto ranges = object.find("ranges");
  if (ranges == object.end() || !ranges->is_array() || ranges->empty()) {
    return Problem(PatchProblem::BAD_FIELD, at + ".ranges");
  }
  std::int64_t end = 0;  // of the range before
  for (std::size_t i = 0; i < ranges->size(); ++i) {
    const Json& item = (*ranges)[i];
    const std::string rangeAt = at + ".ranges[" + std::to_string(i) + "]";
    if (!item.is_object()) {
      return Problem(PatchProblem::BAD_FIELD, rangeAt);
    }
    // The lowest start allowed is the end of the range before: after start 10 and length 4, the
    // next may start at 14, touching but not overlapping. Once a range ends at 65535, no start
    // fits and a further range is refused.
    const auto start = IntField(item, "start", end, MAX_DATA_SIZE - 1);
    if (!start) {
      return Problem(PatchProblem::BAD_FIELD, rangeAt + ".start");
    }
    // The room left shrinks with the start, so start + length is at most 65535; a start of 65534
    // allows a length of 1 only.
    const auto length = IntField(item, "length", 1, MAX_DATA_SIZE - *start);
    if (!length) {
      return Problem(PatchProblem::BAD_FIELD, rangeAt + ".length");
    }
    PatchRange range;
    range.start = static_cast<std::int32_t>(*start);
    const PatchParse problem = ReadData(item, rangeAt, *length, range.oldSha1, range.data);
    if (problem.problem != PatchProblem::NONE) {
      return problem;
    }
    end = *start + *length;
    out.push_back(std::move(range));
  }
  return PatchParse{};
}

}  // namespace

std::optional<SectorPatch> MakeSectorPatch(d88::D88Reader& reader, const Plan& plan) {
  SectorPatch patch;
  patch.version = SECTOR_PATCH_VERSION;
  for (const TouchedSector& touched : plan.sectors) {
    const SectorFacts& sector = touched.sector;
    // The image is selected before its track is walked, and the last one stays selected on return.
    if (!reader.SelectImage(sector.image)) {
      return std::nullopt;
    }
    // Its place in the walk: the header its data follows.
    std::int32_t position = 0;
    // Positions count from 1, so 0 still means not found after the walk.
    std::int32_t found = 0;
    reader.ReadSectorHeaders(sector.address.track, [&](const d88::SectorHeader& header) {
      ++position;
      // The header is matched by where it lies in the file, not by c, h, r and n, so headers that
      // share those values cannot be confused. The third header of the track gives position 3.
      if (header.fileOffset + d88::SECTOR_HEADER_SIZE == sector.dataOffset) {
        found = position;
        return false;
      }
      return true;
    });
    if (found == 0) {
      return std::nullopt;
    }

    PatchSector item;
    item.image = sector.image;
    item.address = sector.address;
    item.position = found;
    // The plan's changes are one for each byte, by offset: each run of
    // changed bytes is a range, its bytes before and after from the changes.
    for (const ByteRange& range : touched.changed) {
      // A range's start counts from the sector's data, a change's offset from the start of the
      // file. With data at 1000, start 5 and length 3, the changes wanted are those at 1005 to
      // 1007. The binary search needs plan.changes sorted by offset.
      const std::int64_t first = sector.dataOffset + range.start;
      auto change =
          std::lower_bound(plan.changes.begin(), plan.changes.end(), first,
                           [](const Change& c, std::int64_t offset) { return c.offset < offset; });
      std::vector<std::uint8_t> before;
      PatchRange patchRange;
      patchRange.start = range.start;
      for (; change != plan.changes.end() && change->offset < first + range.length; ++change) {
        before.push_back(change->from);
        patchRange.data.push_back(change->to);
      }
      // With one change for each offset, the count alone shows a gap: changes at 1005 and 1007
      // only give 2 bytes where the range has 3.
      if (static_cast<std::int32_t>(patchRange.data.size()) != range.length) {
        return std::nullopt;  // not a plan's: its sectors name bytes its changes lack
      }
      // The old bytes themselves go no further than this hash; the patch does not carry them.
      patchRange.oldSha1 = Sha1(before);
      item.ranges.push_back(std::move(patchRange));
    }
    patch.sectors.push_back(std::move(item));
  }
  // Each job's file gets a hash, touched or not, because ParseSectorPatch demands JOB_COUNT
  // entries in this order.
  for (std::size_t file = 0; file < JOB_COUNT; ++file) {
    patch.files[file] = Sha1(plan.after[file]);
  }
  return patch;
}

std::string SectorPatchJson(const SectorPatch& patch) {
  Json sectors = Json::array();
  for (const PatchSector& sector : patch.sectors) {
    // The ordered JSON type keeps names in the order they are inserted, so the order here is the
    // order in the file.
    Json item{{"image", sector.image},      {"track", sector.address.track},
              {"c", sector.address.c},      {"h", sector.address.h},
              {"r", sector.address.r},      {"n", sector.address.n},
              {"position", sector.position}};
    // A patch parsed from version 1 is written back in its own form, with the stored new hash. A
    // version 2 range has no field for that hash, so it is computed from the data below.
    if (patch.version == 1) {
      item["size"] = sector.data.size();
      item["old_sha1"] = sector.oldSha1;
      item["new_sha1"] = sector.newSha1;
      item["data"] = Base64Encode(sector.data);
    } else {
      Json ranges = Json::array();
      for (const PatchRange& range : sector.ranges) {
        ranges.push_back(Json{{"start", range.start},
                              {"length", range.data.size()},
                              {"old_sha1", range.oldSha1},
                              {"new_sha1", Sha1(range.data)},
                              {"data", Base64Encode(range.data)}});
      }
      item["ranges"] = std::move(ranges);
    }
    sectors.push_back(std::move(item));
  }
  Json files = Json::array();
  for (std::size_t file = 0; file < JOB_COUNT; ++file) {
    files.push_back(
        Json{{"file", ruraza::EXTRACTION_JOBS[file].fileName}, {"sha1", patch.files[file]}});
  }
  const Json document{{"format", SECTOR_PATCH_FORMAT},
                      {"version", patch.version},
                      {"sectors", std::move(sectors)},
                      {"files", std::move(files)}};
  return document.dump(2) + '\n';
}

PatchParse ParseSectorPatch(const std::string& text) {
  // With exceptions turned off, malformed text gives a discarded value instead of a throw.
  const Json document = Json::parse(text, nullptr, false);
  if (document.is_discarded()) {
    return Problem(PatchProblem::NOT_JSON, "");
  }
  // An empty optional is unequal to any string, so a missing "format" is caught by the same
  // comparison as a wrong one.
  if (!document.is_object() || StringField(document, "format") != SECTOR_PATCH_FORMAT) {
    return Problem(PatchProblem::NOT_SECTOR_PATCH, "format");
  }
  // The upper bound is left wide so that a later version is reported as newer and not as a bad
  // field: 3 gives NEWER_VERSION, 0 gives BAD_FIELD.
  const auto version = IntField(document, "version", 1, INT64_MAX);
  if (!version) {
    return Problem(PatchProblem::BAD_FIELD, "version");
  }
  // Stops before the sectors are looked at, as their layout is defined here only up to
  // SECTOR_PATCH_VERSION.
  if (*version > SECTOR_PATCH_VERSION) {
    PatchParse parse = Problem(PatchProblem::NEWER_VERSION, "version");
    parse.version = *version;
    return parse;
  }

  PatchParse parse;
  parse.patch.version = static_cast<std::int32_t>(*version);
  const auto sectors = document.find("sectors");
  // An empty array passes: a patch may name no sector, but it must still have its "files".
  if (sectors == document.end() || !sectors->is_array()) {
    return Problem(PatchProblem::BAD_FIELD, "sectors");
  }
  std::set<std::tuple<std::int32_t, std::int32_t, std::int32_t>> seen;
  for (std::size_t i = 0; i < sectors->size(); ++i) {
    const Json& item = (*sectors)[i];
    const std::string at = "sectors[" + std::to_string(i) + "]";
    if (!item.is_object()) {
      return Problem(PatchProblem::BAD_FIELD, at);
    }
    struct IntRow {
      const char* name;
      std::int64_t min;
      std::int64_t max;
    };
    // The order of the rows is fixed: `values` is filled by row and read back by number below, 0
    // for the image up to 6 for the position. A new row belongs at the end, or those numbers must
    // change too.
    static constexpr IntRow INT_ROWS[] = {
        {"image", 0, d88::MAX_IMAGES - 1},
        {"track", 0, d88::TRACK_COUNT - 1},
        {"c", 0, 255},
        {"h", 0, 255},
        {"r", 0, 255},
        {"n", 0, 255},
        {"position", 1, MAX_POSITION},
    };
    std::int64_t values[std::size(INT_ROWS)] = {};
    for (std::size_t row = 0; row < std::size(INT_ROWS); ++row) {
      const auto value = IntField(item, INT_ROWS[row].name, INT_ROWS[row].min, INT_ROWS[row].max);
      if (!value) {
        return Problem(PatchProblem::BAD_FIELD, at + "." + INT_ROWS[row].name);
      }
      values[row] = *value;
    }
    PatchSector sector;
    sector.image = static_cast<std::int32_t>(values[0]);
    sector.address = d88::SectorAddress{
        static_cast<std::int32_t>(values[1]), static_cast<std::int32_t>(values[2]),
        static_cast<std::int32_t>(values[3]), static_cast<std::int32_t>(values[4]),
        static_cast<std::int32_t>(values[5])};
    sector.position = static_cast<std::int32_t>(values[6]);
    PatchParse problem;
    if (parse.patch.version == 1) {
      const auto size = IntField(item, "size", 1, MAX_DATA_SIZE);
      if (!size) {
        return Problem(PatchProblem::BAD_FIELD, at + ".size");
      }
      problem = ReadData(item, at, *size, sector.oldSha1, sector.data);
    } else {
      problem = ReadRanges(item, at, sector.ranges);
    }
    if (problem.problem != PatchProblem::NONE) {
      return problem;
    }
    // The key leaves out c, h, r and n: two entries for one place are a repeat even when those
    // differ. As the check follows the data, a repeat with bad data is reported for its data.
    if (!seen.emplace(sector.image, sector.address.track, sector.position).second) {
      return Problem(PatchProblem::SECTOR_TWICE, at);
    }
    // ReadData keeps new_sha1 to itself but has matched it, so hashing the data again gives the
    // same text.
    if (parse.patch.version == 1) {
      sector.newSha1 = Sha1(sector.data);
    }
    parse.patch.sectors.push_back(std::move(sector));
  }

  const auto files = document.find("files");
  if (files == document.end() || !files->is_array() || files->size() != JOB_COUNT) {
    return Problem(PatchProblem::BAD_FIELD, "files");
  }
  for (std::size_t file = 0; file < JOB_COUNT; ++file) {
    const Json& item = (*files)[file];
    const std::string at = "files[" + std::to_string(file) + "]";
    // Entries must stand in job order, so the right names in another order are refused at the
    // first one out of place.
    if (!item.is_object() ||
        StringField(item, "file") != std::string(ruraza::EXTRACTION_JOBS[file].fileName)) {
      return Problem(PatchProblem::BAD_FIELD, at + ".file");
    }
    const auto sha1 = StringField(item, "sha1");
    if (!sha1 || !IsSha1(*sha1)) {
      return Problem(PatchProblem::BAD_FIELD, at + ".sha1");
    }
    parse.patch.files[file] = *sha1;
  }
  return parse;
}

std::string Base64Encode(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  // Each started group of three bytes takes four characters: 1 byte gives 4, 4 bytes give 8.
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t left = bytes.size() - i;
    // Three bytes form a 24-bit group that is cut into four 6-bit digits. The single byte 0x4D
    // gives 0x4D0000, digits 19 and 16, then two padding signs: "TQ==".
    std::uint32_t group = static_cast<std::uint32_t>(bytes[i]) << 16;
    if (left > 1) {
      group |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
    }
    if (left > 2) {
      group |= bytes[i + 2];
    }
    text += BASE64[(group >> 18) & 0x3Fu];
    text += BASE64[(group >> 12) & 0x3Fu];
    text += left > 1 ? BASE64[(group >> 6) & 0x3Fu] : '=';
    text += left > 2 ? BASE64[group & 0x3Fu] : '=';
  }
  return text;
}

std::optional<std::vector<std::uint8_t>> Base64Decode(const std::string& text) {
  // Empty text passes and gives an empty vector; ReadData then refuses it, because its sizes start
  // at 1.
  if (text.size() % 4 != 0) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    // Padding counts only in the last group. An '=' anywhere earlier is looked up as a digit, is
    // not found, and fails the decode.
    const int padding = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
    if (padding == 1 && text[i + 2] == '=') {
      return std::nullopt;  // "x=y=" style
    }
    std::uint32_t group = 0;
    for (int k = 0; k < 4; ++k) {
      std::uint32_t value = 0;
      // A padding place still shifts in six zero bits, so the group has its full 24 bits and the
      // bytes stay where the encoder put them.
      if (k >= 4 - padding) {
        value = 0;
      } else {
        // The search stops after 64 characters, short of the array's closing NUL, so a NUL in the
        // text is no digit.
        const char* found = std::find(BASE64, BASE64 + 64, text[i + static_cast<std::size_t>(k)]);
        if (found == BASE64 + 64) {
          return std::nullopt;
        }
        value = static_cast<std::uint32_t>(found - BASE64);
      }
      group = (group << 6) | value;
    }
    // Canonical only: the bits the padding leaves out are zero.
    if ((padding == 1 && (group & 0xFFu) != 0) || (padding == 2 && (group & 0xFFFFu) != 0)) {
      return std::nullopt;
    }
    // The casts keep the low eight bits of each shift. "TQ==" gives 0x4D0000 and so the one byte
    // 0x4D, while "TR==" gives 0x4D1000 and was refused above.
    bytes.push_back(static_cast<std::uint8_t>(group >> 16));
    if (padding < 2) {
      bytes.push_back(static_cast<std::uint8_t>(group >> 8));
    }
    if (padding < 1) {
      bytes.push_back(static_cast<std::uint8_t>(group));
    }
  }
  return bytes;
}

}  // namespace put
