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

bool IsSha1(const std::string& text) {
  return text.size() == 40 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// The integer `name` of `object` when it lies in min..max.
std::optional<std::int64_t> IntField(const Json& object, const char* name, std::int64_t min,
                                     std::int64_t max) {
  const auto found = object.find(name);
  if (found == object.end() || !found->is_number_integer()) {
    return std::nullopt;
  }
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

}  // namespace

std::optional<SectorPatch> MakeSectorPatch(d88::D88Reader& reader, const Plan& plan) {
  SectorPatch patch;
  for (const TouchedSector& touched : plan.sectors) {
    const SectorFacts& sector = touched.sector;
    if (!reader.SelectImage(sector.image)) {
      return std::nullopt;
    }
    // Its place in the walk: the header its data follows.
    std::int32_t position = 0;
    std::int32_t found = 0;
    std::int32_t dataSize = 0;
    reader.ReadSectorHeaders(sector.address.track, [&](const d88::SectorHeader& header) {
      ++position;
      if (header.fileOffset + d88::SECTOR_HEADER_SIZE == sector.dataOffset) {
        found = position;
        dataSize = header.dataSize;
        return false;
      }
      return true;
    });
    if (found == 0) {
      return std::nullopt;
    }
    std::vector<std::uint8_t> data(static_cast<std::size_t>(dataSize));
    const std::int32_t got = reader.ReadFileBytes(sector.dataOffset, data.data(), dataSize);
    if (got <= 0) {
      return std::nullopt;
    }
    data.resize(static_cast<std::size_t>(got));  // the file may end inside the data

    PatchSector item;
    item.image = sector.image;
    item.address = sector.address;
    item.position = found;
    item.oldSha1 = Sha1(data);
    auto change =
        std::lower_bound(plan.changes.begin(), plan.changes.end(), sector.dataOffset,
                         [](const Change& c, std::int64_t offset) { return c.offset < offset; });
    for (; change != plan.changes.end() && change->offset < sector.dataOffset + got; ++change) {
      data[static_cast<std::size_t>(change->offset - sector.dataOffset)] = change->to;
    }
    item.newSha1 = Sha1(data);
    item.data = std::move(data);
    patch.sectors.push_back(std::move(item));
  }
  for (std::size_t file = 0; file < JOB_COUNT; ++file) {
    patch.files[file] = Sha1(plan.after[file]);
  }
  return patch;
}

std::string SectorPatchJson(const SectorPatch& patch) {
  Json sectors = Json::array();
  for (const PatchSector& sector : patch.sectors) {
    sectors.push_back(Json{{"image", sector.image},
                           {"track", sector.address.track},
                           {"c", sector.address.c},
                           {"h", sector.address.h},
                           {"r", sector.address.r},
                           {"n", sector.address.n},
                           {"position", sector.position},
                           {"size", sector.data.size()},
                           {"old_sha1", sector.oldSha1},
                           {"new_sha1", sector.newSha1},
                           {"data", Base64Encode(sector.data)}});
  }
  Json files = Json::array();
  for (std::size_t file = 0; file < JOB_COUNT; ++file) {
    files.push_back(
        Json{{"file", ruraza::EXTRACTION_JOBS[file].fileName}, {"sha1", patch.files[file]}});
  }
  const Json document{{"format", SECTOR_PATCH_FORMAT},
                      {"version", SECTOR_PATCH_VERSION},
                      {"sectors", std::move(sectors)},
                      {"files", std::move(files)}};
  return document.dump(2) + '\n';
}

PatchParse ParseSectorPatch(const std::string& text) {
  const Json document = Json::parse(text, nullptr, false);
  if (document.is_discarded()) {
    return Problem(PatchProblem::NOT_JSON, "");
  }
  if (!document.is_object() || StringField(document, "format") != SECTOR_PATCH_FORMAT) {
    return Problem(PatchProblem::NOT_SECTOR_PATCH, "format");
  }
  const auto version = IntField(document, "version", 1, INT64_MAX);
  if (!version) {
    return Problem(PatchProblem::BAD_FIELD, "version");
  }
  if (*version != SECTOR_PATCH_VERSION) {
    PatchParse parse = Problem(PatchProblem::NEWER_VERSION, "version");
    parse.version = *version;
    return parse;
  }

  PatchParse parse;
  const auto sectors = document.find("sectors");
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
    static constexpr IntRow INT_ROWS[] = {
        {"image", 0, d88::MAX_IMAGES - 1},
        {"track", 0, d88::TRACK_COUNT - 1},
        {"c", 0, 255},
        {"h", 0, 255},
        {"r", 0, 255},
        {"n", 0, 255},
        {"position", 1, MAX_POSITION},
        {"size", 1, MAX_DATA_SIZE},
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
    for (const char* name : {"old_sha1", "new_sha1"}) {
      const auto sha1 = StringField(item, name);
      if (!sha1 || !IsSha1(*sha1)) {
        return Problem(PatchProblem::BAD_FIELD, at + "." + name);
      }
      (name[0] == 'o' ? sector.oldSha1 : sector.newSha1) = *sha1;
    }
    const auto data = StringField(item, "data");
    std::optional<std::vector<std::uint8_t>> bytes;
    if (data) {
      bytes = Base64Decode(*data);
    }
    if (!bytes || static_cast<std::int64_t>(bytes->size()) != values[7]) {
      return Problem(PatchProblem::BAD_FIELD, at + ".data");
    }
    sector.data = std::move(*bytes);
    if (Sha1(sector.data) != sector.newSha1) {
      return Problem(PatchProblem::DATA_DIFFERS, at + ".data");
    }
    if (!seen.emplace(sector.image, sector.address.track, sector.position).second) {
      return Problem(PatchProblem::SECTOR_TWICE, at);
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
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t left = bytes.size() - i;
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
  if (text.size() % 4 != 0) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    const int padding = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
    if (padding == 1 && text[i + 2] == '=') {
      return std::nullopt;  // "x=y=" style
    }
    std::uint32_t group = 0;
    for (int k = 0; k < 4; ++k) {
      std::uint32_t value = 0;
      if (k >= 4 - padding) {
        value = 0;
      } else {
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
