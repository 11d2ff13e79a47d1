// ruraza-put's two JSON documents (docs/put-report.md): the program's, for
// scripts, in English; and the page's, the same document in the page's
// language with the text report's lines beside the facts they word.

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "put/report.h"
#include "put/wording.h"

namespace put {

namespace {

using ruraza::EXTRACTION_JOBS;
using text::Language;
using Json = nlohmann::ordered_json;

// The index is used unchecked, so a caller must first rule out -1, the value a Place holds for no
// file.
const char* FileName(std::int32_t file) { return EXTRACTION_JOBS[file].fileName; }

// Starting from an array value makes an empty list print as [] and not as null, so a reader can
// loop over it without a test.
Json RangesJson(const std::vector<ByteRange>& ranges) {
  Json list = Json::array();
  for (const ByteRange& range : ranges) {
    list.push_back(Json{{"start", range.start}, {"length", range.length}});
  }
  return list;
}

// The ordered JSON type keeps the keys in the order written here. The data offset goes out as it
// stands, -1 included, whereas PatchSectorJson turns a negative one into null.
Json SectorJson(const SectorFacts& sector) {
  return Json{{"image", sector.image},
              {"track", sector.address.track},
              {"c", sector.address.c},
              {"h", sector.address.h},
              {"r", sector.address.r},
              {"n", sector.address.n},
              {"data_offset", sector.dataOffset},
              {"deleted", sector.deleted},
              {"status", sector.status}};
}

Json ChecksumsJson(const digest::Checksums& sums) {
  // An empty SHA-1 is the sign that there are no checksums; the default Json value prints as null.
  if (sums.sha1.empty()) {
    return Json();
  }
  return Json{{"crc32", sums.crc32}, {"sha1", sums.sha1}};
}

// Name `i` of `names`, or "" when there are fewer.
std::string Name(const std::vector<std::string>& names, std::size_t i) {
  return i < names.size() ? names[i] : std::string();
}

// A structure byte an edit lands on: its kind, where it lies, and for a
// sector's header the ID it holds.
Json StructureJson(const StructureByte& field) {
  // The enumerator's value is the index, so this list must keep the order of StructureByte::Kind,
  // and a new kind needs its name at the same place. SECTOR_HEADER, for example, is the sixth
  // enumerator, value 5, and picks "sector_header".
  static constexpr const char* KINDS[] = {"none",        "write_protect", "media_type", "disk_size",
                                          "track_entry", "sector_header", "verdict"};
  // Image and track use -1 for "does not apply", which becomes null here so that a reader cannot
  // take it for a number.
  Json item{{"kind", KINDS[static_cast<int>(field.kind)]},
            {"offset", field.offset},
            {"image", field.image >= 0 ? Json(field.image) : Json()},
            {"track", field.track >= 0 ? Json(field.track) : Json()},
            {"byte", field.byte}};
  // Other kinds leave these four keys out altogether; they are not present as null.
  if (field.kind == StructureByte::Kind::SECTOR_HEADER) {
    item["c"] = field.id.c;
    item["h"] = field.id.h;
    item["r"] = field.id.r;
    item["n"] = field.id.n;
  }
  return item;
}

// A sector a patch names: its address, its place in its track's walk and,
// when the disk file has it, the offset of its data (else null).
Json PatchSectorJson(const SectorFacts& sector, std::int32_t position) {
  return Json{{"image", sector.image},
              {"track", sector.address.track},
              {"c", sector.address.c},
              {"h", sector.address.h},
              {"r", sector.address.r},
              {"n", sector.address.n},
              {"position", position},
              {"data_offset", sector.dataOffset >= 0 ? Json(sector.dataOffset) : Json()}};
}

// Indent -1 puts the document on one line, and the false keeps UTF-8 text as it is instead of
// escaping it. The replace handler matters for names and paths that are not valid UTF-8: the
// library's default handler would throw on them, while this one writes a replacement character.
std::string Dump(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The document of facts, its refusals' texts in `language`.
Json Document(const PutReport& report, const Language& language) {
  const Plan& plan = report.plan;
  // The refusals keep the plan's order, so after SettleRefusals the first of each code leads the
  // list.
  Json refusals = Json::array();
  for (const Refusal& refusal : plan.refusals) {
    Json item{{"code", CodeName(refusal.code)}, {"text", RefusalText(refusal, language)}};
    // All three keys are present either way, null when the refusal concerns no file; the test also
    // keeps -1 away from FileName.
    if (refusal.place.file >= 0) {
      item["file"] = FileName(refusal.place.file);
      item["start"] = refusal.place.bytes.start;
      item["length"] = refusal.place.bytes.length;
    } else {
      item["file"] = nullptr;
      item["start"] = nullptr;
      item["length"] = nullptr;
    }
    // The two stretches have the same length, because AddRefusalByte grows them together: byte i
    // of one shares its home with byte i of the other.
    if (refusal.code == RefusalCode::DISAGREES) {
      item["other"] = Json{{"file", FileName(refusal.other.file)},
                           {"start", refusal.other.bytes.start},
                           {"length", refusal.other.bytes.length}};
    }
    // The true size is needed beside "length", which MakePlan caps at one more than the fixed
    // size.
    if (refusal.code == RefusalCode::SIZE_DIFFERS) {
      item["size"] = refusal.size;
      item["expected_size"] = refusal.expectedSize;
    }
    if (refusal.code == RefusalCode::FLAGGED_SECTOR) {
      item["sector"] = SectorJson(refusal.sector);
    }
    // The "sector" key has two shapes. Here it carries the position in the track and a data offset
    // that may be null; for a flagged sector it carries the deleted mark and the status instead.
    if (refusal.code == RefusalCode::SECTOR_DIFFERS ||
        refusal.code == RefusalCode::SECTOR_MISSING ||
        refusal.code == RefusalCode::PATCH_CONFLICT) {
      item["sector"] = PatchSectorJson(refusal.sector, refusal.position);
    }
    if (refusal.code == RefusalCode::SECTOR_DIFFERS) {
      // Length 0 means that no single range is to blame, as with a patch of whole sectors, and
      // gives null.
      item["range"] = refusal.range.length > 0
                          ? Json{{"start", refusal.range.start}, {"length", refusal.range.length}}
                          : Json();
    }
    if (refusal.code == RefusalCode::PATCH_CONFLICT) {
      item["other_sector"] = PatchSectorJson(refusal.otherSector, refusal.otherPosition);
      item["range"] = Json{{"start", refusal.range.start}, {"length", refusal.range.length}};
      // The size field is used a second time here: it holds a count of bytes, not a file size. It
      // can be smaller than the range's length, since bytes that agree may lie between the first
      // and the last conflicting one.
      item["conflicting_bytes"] = refusal.size;
    }
    if (refusal.code == RefusalCode::EDITS_STRUCTURE) {
      item["structure"] = StructureJson(refusal.structure);
    }
    if (refusal.code == RefusalCode::IMAGES_OUT_OF_ORDER) {
      // The names lie flat, two for each image: {"P", "B", "Q", "A"} becomes name P with disk B,
      // then name Q with disk A. Name fills in "" if the list is shorter.
      item["images"] =
          Json::array({Json{{"name", Name(refusal.names, 0)}, {"disk", Name(refusal.names, 1)}},
                       Json{{"name", Name(refusal.names, 2)}, {"disk", Name(refusal.names, 3)}}});
      item["command"] = refusal.command.empty() ? Json() : Json(refusal.command);
    }
    if (refusal.code == RefusalCode::NOTHING_SUPPLIED) {
      item["folder"] = refusal.folder.empty() ? Json() : Json(refusal.folder);
      // For this code the same names field holds file names, and it goes out as a plain array.
      item["case_only"] = refusal.names;
    }
    refusals.push_back(std::move(item));
  }
  Json files = Json::array();
  // One entry for each row of the table, supplied or not, in table order. AddPageTexts finds the
  // entries again by index, so none may be skipped.
  for (std::size_t file = 0; file < JOB_COUNT; ++file) {
    const FileFacts& facts = plan.files[file];
    files.push_back(Json{{"file", EXTRACTION_JOBS[file].fileName},
                         {"supplied", facts.supplied},
                         {"size", facts.size},
                         {"changed_bytes", facts.changedBytes},
                         {"changed", RangesJson(facts.changed)},
                         {"following_bytes", facts.followingBytes},
                         {"following", RangesJson(facts.following)}});
  }
  Json sectors = Json::array();
  for (const TouchedSector& touched : plan.sectors) {
    Json item = SectorJson(touched.sector);
    item["changed"] = RangesJson(touched.changed);
    sectors.push_back(std::move(item));
  }
  // This one answer decides "after", "output", "backup" and "verified", so they cannot contradict
  // each other about whether a disk file was written.
  const bool written = Written(report);
  Json document{{"disk_file", report.diskPath},
                {"result", ResultName(report)},
                {"refusals", std::move(refusals)},
                {"changed_bytes", plan.outcome == Outcome::REFUSED ? 0 : ChangedBytes(report)},
                {"files", std::move(files)},
                {"sectors", std::move(sectors)},
                {"before", ChecksumsJson(report.before)},
                {"after", written ? ChecksumsJson(report.write.after) : Json()},
                {"output", written ? Json(report.target.path) : Json()},
                {"backup", Json()},
                {"verified", written}};
  // The key already stands in the document as null, so setting it here keeps its place in the
  // order. Only a write in place has a backup to name.
  if (written && report.target.kind == Target::Kind::IN_PLACE) {
    document["backup"] =
        Json{{"file", report.target.backupPath}, {"made", report.write.backupMade}};
  }
  document["sector_patch"] =
      report.shared.sectorPatch.empty() ? Json() : Json(report.shared.sectorPatch);
  document["bps_patch"] = report.shared.bps.empty() ? Json() : Json(report.shared.bps);
  Json warnings = Json::array();
  for (const Warning& warning : plan.warnings) {
    // The code stays the same in each language, while the text follows `language`. Each warning
    // must name a file, since FileName gets the index without a test.
    warnings.push_back(Json{{"code", WarningName(warning.code)},
                            {"text", WarningText(warning, language)},
                            {"file", FileName(warning.file)},
                            {"count", warning.count},
                            {"size", warning.size}});
  }
  document["warnings"] = std::move(warnings);
  document["apply"] = Json();
  if (report.apply) {
    // This list hides the outer one of the same name, whose contents have already been moved into
    // the document.
    Json sectors = Json::array();
    for (const NamedSector& named : report.apply->sectors) {
      Json item = PatchSectorJson(named.found, named.position);
      item["state"] = StateName(named.state);
      sectors.push_back(std::move(item));
    }
    document["apply"] = Json{{"patch", report.apply->patchPath}, {"sectors", std::move(sectors)}};
  }
  return document;
}

// The page's additions to `document`: each file's, sector's and patch
// sector's line, the result's, the checksums', and why the new disk file was
// not made.
void AddPageTexts(const PutReport& report, const Language& language, Json& document) {
  const Plan& plan = report.plan;
  // Entries are matched by index alone, which holds because Document adds one for each file and
  // sector in this same order. Indexing past the end of a JSON array would not fail but lengthen
  // it with nulls.
  for (std::size_t file = 0; file < JOB_COUNT; ++file) {
    document["files"][file]["text"] = FileLine(plan, file, language);
  }
  for (std::size_t i = 0; i < plan.sectors.size(); ++i) {
    document["sectors"][i]["text"] = SectorLine(plan.sectors[i], language);
  }
  // Without a patch "apply" is null, and indexing it by key would turn it into an object.
  if (report.apply) {
    for (std::size_t i = 0; i < report.apply->sectors.size(); ++i) {
      const NamedSector& named = report.apply->sectors[i];
      document["apply"]["sectors"][i]["text"] = named.state == SectorState::APPLIED
                                                    ? AppliedLine(named, language)
                                                    : SectorText(named.found, language);
    }
  }
  const bool written = Written(report);
  document["lists_files"] = ListsFiles(report);
  document["summary"] = ResultLine(report, language);
  document["sectors_heading"] = SectorsHeading(language);
  // The same test as in ChecksumsJson, so the line and the checksums it words are null together.
  document["before_text"] =
      report.before.sha1.empty() ? Json() : Json(BeforeLine(report, language));
  document["after_text"] =
      written && !report.write.after.sha1.empty() ? Json(AfterLine(report, language)) : Json();
  // Stays null when no write was asked for, so a mere check does not look like a failed write.
  document["failure"] = report.writeAsked && !report.write.ok
                            ? Json(FailureText(report.write.failure, language))
                            : Json();
}

}  // namespace

// Takes no language, so scripts read the same words whatever language the run itself uses.
void WriteJsonReport(const PutReport& report, std::ostream& out) {
  out << Dump(Document(report, Language())) << '\n';
}

// The order matters: AddPageTexts writes into the arrays that Document has built.
void WritePageJsonReport(const PutReport& report, const Language& language, std::ostream& out) {
  Json document = Document(report, language);
  AddPageTexts(report, language, document);
  out << Dump(document) << '\n';
}

}  // namespace put
