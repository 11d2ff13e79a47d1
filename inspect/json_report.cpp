// The JSON report: one document, written one image at a time.

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "inspect/disk_report.h"
#include "inspect/file_report.h"
#include "inspect/output_report.h"
#include "inspect/report.h"
#include "inspect/report_parts.h"
#include "inspect/shift_jis.h"
#include "inspect/wording.h"

namespace inspect {

namespace {

// A sector's record is built in a buffer of fixed size: room for keys of at
// most KEY_ROOM characters (a longer literal does not compile) and int32
// numbers (at most NUMBER_ROOM characters).
constexpr std::size_t KEY_ROOM = 16;
constexpr std::size_t NUMBER_ROOM = 11;

// Writes `key` and `value` at `at`; returns the end of what it wrote.
template <std::size_t N>
char* PutField(char* at, const char (&key)[N], std::int32_t value) {
  static_assert(N - 1 <= KEY_ROOM, "a sector record's keys fit its buffer");
  std::memcpy(at, key, N - 1);
  at += N - 1;
  return std::to_chars(at, at + NUMBER_ROOM, value).ptr;
}

// Objects keep their keys in the documented order.
using Json = nlohmann::ordered_json;

// Text that is not valid UTF-8 (a file name, say) is written with U+FFFD in
// place of the bytes that are not, so the document is always valid.
std::string Dump(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Appends the decimal digits of `value`.
void AppendNumber(std::string& text, std::int64_t value) {
  char digits[24];
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
  text.append(digits, end.ptr);
}

// The checksums, or null where this build computes none (the page's module:
// the page computes them itself).
Json ChecksumJson(const std::string& sum) { return sum.empty() ? Json() : Json(sum); }

void AppendTrackRef(std::string& text, const TrackRef& ref) {
  text += "{\"image\":";
  AppendNumber(text, ref.image);
  text += ",\"track\":";
  AppendNumber(text, ref.track);
  text += '}';
}

// A list of problems: {"code", "text"}, and "command", "listed_in" with
// "file_offset", "first_unlisted", "image" with "missing_bytes", or
// "split_at" where the problem has them. Tracks can
// have many problems, so each is written as it is, without building an
// object; its texts are escaped by the library, as every text of the
// document, and codes are snake_case, which needs no escaping.
void AppendProblems(std::string& text, const std::vector<Finding>& problems,
                    const Language& language) {
  text += '[';
  for (std::size_t i = 0; i < problems.size(); ++i) {
    const Finding& problem = problems[i];
    text += i == 0 ? "{\"code\":\"" : ",{\"code\":\"";
    text += CodeName(problem.code);
    text += "\",\"text\":";
    text += Dump(Json(Words(problem, language)));
    if (!problem.command.empty()) {
      text += ",\"command\":";
      text += Dump(Json(problem.command));
    }
    if (problem.listedIn) {
      text += ",\"listed_in\":";
      AppendTrackRef(text, *problem.listedIn);
      text += ",\"file_offset\":";
      AppendNumber(text, problem.fileOffset);
    } else if (problem.fileOffset >= 0) {
      text += ",\"file_offset\":";
      AppendNumber(text, problem.fileOffset);
    }
    if (problem.firstUnlisted) {
      text += ",\"first_unlisted\":";
      AppendTrackRef(text, *problem.firstUnlisted);
    }
    if (problem.image) {
      text += ",\"image\":";
      AppendNumber(text, *problem.image);
      text += ",\"missing_bytes\":";
      AppendNumber(text, problem.missingBytes);
    }
    if (problem.splitAt >= 0) {
      text += ",\"split_at\":";
      AppendNumber(text, problem.splitAt);
    }
    text += '}';
  }
  text += ']';
}

// A track, with its sectors. Tracks and sectors are most of a large report:
// their fixed keys and numbers are written as they are, without building
// one object per sector, and their texts go through the library.
void AppendTrack(std::string& text, const TrackReport& track, const ReportOptions& options) {
  text += "{\"track\":";
  AppendNumber(text, track.track);
  text += ",\"cylinder\":";
  AppendNumber(text, d88::CylinderOfTrack(track.track));
  text += ",\"head\":";
  AppendNumber(text, d88::HeadOfTrack(track.track));
  text += ",\"offset\":";
  AppendNumber(text, track.entry);
  text += ",\"problems\":";
  AppendProblems(text, track.problems, options.language);
  text += ",\"notes\":";
  AppendProblems(text, track.notes, options.language);
  if (options.sectors) {
    text += ",\"sectors\":[";
    for (std::size_t i = 0; i < track.sectors.size(); ++i) {
      const d88::SectorHeader& sector = track.sectors[i];
      // Built in a local buffer and appended once: the bulk of a report.
      char record[8 * (KEY_ROOM + NUMBER_ROOM) + 1];
      char* at = record;
      at = i == 0 ? PutField(at, "{\"c\":", sector.id.c) : PutField(at, ",{\"c\":", sector.id.c);
      at = PutField(at, ",\"h\":", sector.id.h);
      at = PutField(at, ",\"r\":", sector.id.r);
      at = PutField(at, ",\"n\":", sector.id.n);
      at = PutField(at, ",\"data_size\":", sector.dataSize);
      at = PutField(at, ",\"density\":", sector.density);
      at = PutField(at, ",\"deleted\":", sector.deleted);
      at = PutField(at, ",\"status\":", sector.status);
      *at++ = '}';
      text.append(record, at);
    }
    text += ']';
  }
  text += '}';
}

// The lines of a run of tracks that say the same, as JSON items each with a
// comma before it: {"kind", "code", "first", "last", "index", "label"}: the
// words are those of the first track's problem or note at "index", which
// the line shows after its label.
std::string RunLines(const TrackRun& run, const Language& language) {
  std::string text;
  if (run.first < 0) {
    return text;
  }
  for (const bool note : {false, true}) {
    const std::vector<Finding>& findings = note ? run.notes : run.problems;
    const std::string label = TrackLineLabel(run.first, run.last, note, language);
    for (std::size_t index = 0; index < findings.size(); ++index) {
      text += ',';
      text += Dump(Json{{"kind", note ? "note" : "problem"},
                        {"code", CodeName(findings[index].code)},
                        {"first", run.first},
                        {"last", run.last},
                        {"index", index},
                        {"label", label}});
    }
  }
  return text;
}

// What the runs that read image `index` do in each of its tracks, as the
// page draws it: [{"track", "cylinder", "head", "mark", "texts"}], "mark"
// "stop" where a run stops short, else "read".
Json RunMarksJson(const OutputReports& outputs, std::int32_t index, const Language& language) {
  struct Marks {
    std::vector<std::pair<std::string, std::vector<std::int32_t>>> reads;  // by file
    std::vector<std::string> stops;
  };
  std::map<std::int32_t, Marks> tracks;
  for (const OutputReport& output : outputs) {
    if (output.job->image != index || !output.imageFound) {
      continue;
    }
    const std::string file = output.job->fileName;
    for (const d88::RunPiece& piece : output.run) {
      const std::int32_t track = piece.address.track;
      if (track < 0 || track >= d88::TRACK_COUNT) {
        continue;
      }
      Marks& marks = tracks[track];
      if (piece.delivered < piece.length) {
        marks.stops.push_back(RunStopsText(file, piece, language));
        continue;
      }
      if (marks.reads.empty() || marks.reads.back().first != file) {
        marks.reads.emplace_back(file, std::vector<std::int32_t>());
      }
      marks.reads.back().second.push_back(piece.address.r);
    }
  }
  Json list = Json::array();
  for (const auto& [track, marks] : tracks) {
    Json texts = Json::array();
    for (const auto& [file, sectors] : marks.reads) {
      texts.push_back(RunReadsText(file, sectors, language));
    }
    for (const std::string& stop : marks.stops) {
      texts.push_back(stop);
    }
    list.push_back(Json{{"track", track},
                        {"cylinder", d88::CylinderOfTrack(track)},
                        {"head", d88::HeadOfTrack(track)},
                        {"mark", marks.stops.empty() ? "read" : "stop"},
                        {"texts", std::move(texts)}});
  }
  return list;
}

// One image: its header fields as one object, whose "tracks" are written
// one track at a time.
void WriteImage(d88::D88Reader& reader, std::int32_t index, const FileReport& file,
                const OutputReports& outputs, const ReportOptions& options, ListedSectors& listed,
                TrackBudget& budget, CountingStream& counted) {
  const ImageReport image = InspectImage(reader, index, file.size);
  const std::string mediaName = MediaTypeName(image.mediaType);
  const Checksums& sums = file.imageChecksums[static_cast<std::size_t>(index)];
  const bool knownProtect = image.writeProtect == 0 || image.writeProtect == WRITE_PROTECTED;
  Json header{{"index", image.index},
              {"offset", image.offset},
              {"disk_size", image.diskSize},
              {"media_type", image.mediaType},
              {"media_name", mediaName.empty() ? Json() : Json(mediaName)},
              {"write_protect", image.writeProtect},
              {"protected", knownProtect ? Json(image.writeProtect == WRITE_PROTECTED) : Json()},
              {"name", ShiftJisToUtf8(image.name)},
              {"crc32", ChecksumJson(sums.crc32)},
              {"sha1", ChecksumJson(sums.sha1)}};
  std::string text = Dump(header);
  text.pop_back();  // the closing brace: "problems" and "tracks" follow
  text.reserve(std::size_t{64} * 1024);
  text += ",\"problems\":";
  AppendProblems(text, image.problems, options.language);
  text += ",\"tracks\":[";
  std::ostream& out = counted.Stream();
  const Language& language = options.language;
  bool first = true;
  std::int32_t lastTrack = -1;
  std::int32_t withProblems = 0;
  // The image's lines, written after its tracks: those of the runs of
  // tracks that have ended, and the lines of the run that may go on. The
  // tracks leave room for them within the report's bound.
  std::string lines;
  for (std::size_t at = 0; at < image.problems.size(); ++at) {
    lines += "," + Dump(Json{{"kind", "image"},
                             {"code", CodeName(image.problems[at].code)},
                             {"index", at},
                             {"label", ImageLineLabel(language)}});
  }
  TrackRun run;
  std::string runLines;
  if (!budget.cut) {
    InspectTracks(reader, image, file.size, listed, [&](const TrackReport& track) {
      const bool goesOn = run.GoesOn(track);
      if (!budget.Charge(TrackWork(track, language), TrackRef{image.index, track.track})) {
        return false;
      }
      const std::size_t before = text.size();
      if (!first) {
        text += ',';
      }
      AppendTrack(text, track, options);
      TrackRun next = run;
      std::string ended;
      if (goesOn) {
        next.last = track.track;
      } else {
        ended = runLines;
        next = TrackRun::Of(track);
      }
      const std::string nextLines = RunLines(next, language);
      if (!budget.Fits(text.size() + lines.size() + ended.size() + nextLines.size())) {
        text.resize(before);
        budget.cut = TrackRef{image.index, track.track};
        return false;
      }
      lines += ended;
      run = std::move(next);
      runLines = nextLines;
      first = false;
      lastTrack = track.track;
      withProblems += track.problems.empty() ? 0 : 1;
      out << text;
      text.clear();
      return true;
    });
  }
  lines += runLines;
  if (!lines.empty()) {
    lines.erase(0, 1);  // the first item's comma
  }
  text += "],\"cylinders\":";
  AppendNumber(text, MapCylinders(lastTrack, MarksFor(outputs, index)));
  // What the page draws, decided here.
  const ByteSpan& span = file.imageSpans[static_cast<std::size_t>(index)];
  Json unlisted;
  if (budget.cut && budget.cut->image <= image.index) {
    const std::int32_t from = budget.cut->image == image.index ? budget.cut->track : -1;
    unlisted = Json{{"from_track", from < 0 ? Json() : Json(from)},
                    {"text", UnlistedText(from, language)}};
  }
  Json drawn{{"span", {{"start", span.offset}, {"end", span.end}}},
             {"title", ImageTitle(image.index, image.name, language)},
             {"label", ImageLabel(image.index, image.name, language)},
             {"media_text", MediaText(image.mediaType)},
             {"protected_text", WriteProtectText(image.writeProtect, language)},
             {"tracks_with_problems", withProblems},
             {"unlisted", std::move(unlisted)},
             {"run_marks", RunMarksJson(outputs, index, language)}};
  std::string more = Dump(drawn);
  more.back() = ',';  // "lines" follow
  more.front() = ',';
  out << text << more << "\"lines\":[" << lines << "]}";
}

Json RunJson(const OutputReport& output) {
  Json pieces = Json::array();
  for (const d88::RunPiece& piece : output.run) {
    const d88::SectorAddress& address = piece.address;
    pieces.push_back(Json{{"track", address.track},
                          {"cylinder", d88::CylinderOfTrack(address.track)},
                          {"head", d88::HeadOfTrack(address.track)},
                          {"c", address.c},
                          {"h", address.h},
                          {"r", address.r},
                          {"n", address.n},
                          {"length", piece.length},
                          {"delivered", piece.delivered}});
  }
  return Json{{"image", output.job->image},
              {"image_found", output.imageFound},
              {"pieces", std::move(pieces)}};
}

const char* GroupKind(OutputGroup::Kind kind) {
  switch (kind) {
    case OutputGroup::Kind::OWN:
      return "own";
    case OutputGroup::Kind::LEFT:
      return "left";
    case OutputGroup::Kind::ZERO:
      return "zero";
    case OutputGroup::Kind::PREFIX:
      return "prefix";
  }
  return "zero";
}

bool IsZero(const ByteSource& from) { return from.kind != ByteSource::Kind::SECTOR; }

Json OutputJson(const OutputReport& output, const Language& language) {
  Json pieces = Json::array();
  const std::vector<OutputPiece>& all = output.pieces;
  for (std::size_t at = 0; at < all.size();) {
    // The zero prefix and the buffer's zeros are one kind here: "zero".
    std::size_t end = at + 1;
    while (IsZero(all[at].from) && end < all.size() && IsZero(all[end].from)) {
      ++end;
    }
    const std::int32_t length = all[end - 1].start + all[end - 1].length - all[at].start;
    const ByteSource& from = all[at].from;
    if (IsZero(from)) {
      pieces.push_back(Json{{"start", all[at].start}, {"length", length}, {"from", "zero"}});
    } else {
      const d88::SectorAddress& address = from.address;
      pieces.push_back(Json{{"start", all[at].start},
                            {"length", length},
                            {"read_by", ruraza::EXTRACTION_JOBS[from.job].fileName},
                            {"from",
                             {{"image", from.image},
                              {"track", address.track},
                              {"c", address.c},
                              {"h", address.h},
                              {"r", address.r},
                              {"n", address.n},
                              {"offset", from.offset}}}});
    }
    at = end;
  }
  Json groups = Json::array();
  for (const OutputGroup& group : output.groups) {
    groups.push_back(Json{{"start", group.start},
                          {"length", group.length},
                          {"kind", GroupKind(group.kind)},
                          {"text", GroupWords(group, language)}});
  }
  return Json{{"file", output.job->fileName},
              {"size", output.size},
              {"complete", output.complete},
              {"written", output.written},
              {"read", output.read},
              {"cause", output.complete ? Json()
                                        : Json{{"code", CodeName(output.cause.code)},
                                               {"text", Words(output.cause, language)}}},
              {"crc32", ChecksumJson(output.checksums.crc32)},
              {"sha1", ChecksumJson(output.checksums.sha1)},
              {"pieces", std::move(pieces)},
              {"groups", std::move(groups)},
              {"run", RunJson(output)}};
}

// Why the file does not look like a D88 disk image: [{"code", "text"}],
// image 0's said of image 0.
Json NotD88Json(const FileReport& file, const Language& language) {
  Json list = Json::array();
  for (const Finding& reason : file.notD88Reasons) {
    list.push_back(Json{{"code", CodeName(reason.code)}, {"text", ReasonWords(reason, language)}});
  }
  return list;
}

// The file's problem that says ruraza's runs read the wrong disks: {"code",
// "swapped", "swap_at"}, or null. "swap_at" is image 1's offset where the
// file holds two images, so that its bytes from there on, then those
// before, are the file with the disks the other way round; else null.
Json WrongDisksJson(const FileReport& file) {
  for (const Finding& problem : file.problems) {
    if (problem.code == Code::LONE_SECOND_DISK) {
      return Json{{"code", CodeName(problem.code)}, {"swapped", false}, {"swap_at", Json()}};
    }
    if (problem.code == Code::IMAGES_OUT_OF_ORDER) {
      const bool cut = file.imageCount == 2 && problem.splitAt > 0 && problem.splitAt < file.size;
      return Json{{"code", CodeName(problem.code)},
                  {"swapped", true},
                  {"swap_at", cut ? Json(problem.splitAt) : Json()}};
    }
  }
  return Json();
}

}  // namespace

bool WriteJsonReport(d88::D88Reader& reader, const std::string& fileName,
                     const ReportOptions& options, std::ostream& target) {
  const FileReport file = InspectFile(reader, fileName, options.advice);
  const OutputReports outputs = InspectOutputs(reader);
  CountingStream counted(target);
  std::ostream& out = counted.Stream();
  TrackBudget budget(counted, options.maxBytes, file.size);
  ListedSectors listed(reader);
  const Language& language = options.language;

  out << "{\"file\":" << Dump(Json(fileName)) << ",\"file_size\":" << file.size
      << ",\"crc32\":" << Dump(ChecksumJson(file.checksums.crc32))
      << ",\"sha1\":" << Dump(ChecksumJson(file.checksums.sha1))
      << ",\"looks_like_d88\":" << (file.looksLikeD88 ? "true" : "false")
      << ",\"not_d88_reasons\":" << Dump(NotD88Json(file, language)) << ",\"not_d88_text\":"
      << Dump(file.looksLikeD88 ? Json() : Json(NotD88Title(fileName, language)))
      << ",\"wrong_disks\":" << Dump(WrongDisksJson(file)) << ",\"images\":[";
  for (std::int32_t index = 0; index < file.imageCount; ++index) {
    out << (index == 0 ? "\n" : ",\n");
    WriteImage(reader, index, file, outputs, options, listed, budget, counted);
  }
  out << "],\"outputs\":[";
  for (std::size_t index = 0; index < outputs.size(); ++index) {
    out << (index == 0 ? "\n" : ",\n");
    out << Dump(OutputJson(outputs[index], options.language));
  }
  std::vector<Finding> problems = file.problems;
  if (options.lateProblems) {
    const std::vector<Finding> late = options.lateProblems();
    problems.insert(problems.end(), late.begin(), late.end());
  }
  if (budget.cut) {
    problems.push_back(ReportCut(*budget.cut, budget.Bound(), file.size, budget.workCut));
  }
  std::string list;
  AppendProblems(list, problems, options.language);
  out << "],\n\"problems\":" << list << "}\n";
  out.flush();
  if (!out) {
    target.setstate(std::ios::badbit);
  }
  return std::all_of(outputs.begin(), outputs.end(),
                     [](const OutputReport& output) { return output.complete && output.written; });
}

}  // namespace inspect
