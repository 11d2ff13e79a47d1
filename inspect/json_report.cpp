// The JSON report: one document, written one image at a time (through
// json_writer.h): what it holds and what the page draws of it.

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "d88/d88_layout.h"
#include "inspect/disk_report.h"
#include "inspect/file_report.h"
#include "inspect/held_report.h"
#include "inspect/json_writer.h"
#include "inspect/output_report.h"
#include "inspect/report.h"
#include "inspect/report_parts.h"
#include "inspect/wording.h"
#include "text/shift_jis.h"

namespace inspect {

namespace {

using digest::ByteSpan;
using digest::FileChecksums;
using digest::PendingChecksums;
using text::Language;
using text::ShiftJisToUtf8;

// A value that `held` fills in once the checksums are in: what `json` has
// written so far goes to `out` first.
void WriteLater(JsonWriter& json, std::ostream& out, HeldReport& held, HeldReport::Fill fill) {
  json.ValueElsewhere();
  out << json.Take();
  held.Later(out, std::move(fill));
}

// The keys "c", "h", "r" and "n" of a sector's ID (a SectorId or a
// SectorAddress), in the open object.
template <typename Id>
JsonWriter& WriteId(JsonWriter& json, const Id& id) {
  return json.Key("c").Int(id.c).Key("h").Int(id.h).Key("r").Int(id.r).Key("n").Int(id.n);
}

void WriteTrackRef(JsonWriter& json, const TrackRef& ref) {
  json.BeginObject().Key("image").Int(ref.image).Key("track").Int(ref.track).End();
}

// A list of problems: {"code", "text"}, and "command", "listed_in" with
// "file_offset", "first_unlisted", "image" with "missing_bytes", or
// "split_at" where the problem has them; `words` are their texts, in order.
void WriteProblems(JsonWriter& json, const std::vector<Finding>& problems,
                   const std::vector<std::string>& words) {
  json.BeginArray();
  for (std::size_t i = 0; i < problems.size(); ++i) {
    const Finding& problem = problems[i];
    json.BeginObject().Key("code").String(CodeName(problem.code));
    json.Key("text").String(words[i]);
    if (!problem.command.empty()) {
      json.Key("command").String(problem.command);
    }
    if (problem.listedIn) {
      json.Key("listed_in");
      WriteTrackRef(json, *problem.listedIn);
      json.Key("file_offset").Int(problem.fileOffset);
    } else if (problem.fileOffset >= 0) {
      json.Key("file_offset").Int(problem.fileOffset);
    }
    if (problem.firstUnlisted) {
      json.Key("first_unlisted");
      WriteTrackRef(json, *problem.firstUnlisted);
    }
    if (problem.image) {
      json.Key("image").Int(*problem.image).Key("missing_bytes").Int(problem.missingBytes);
    }
    if (problem.splitAt >= 0) {
      json.Key("split_at").Int(problem.splitAt);
    }
    json.End();
  }
  json.End();
}

void WriteProblems(JsonWriter& json, const std::vector<Finding>& problems,
                   const Language& language) {
  std::vector<std::string> words;
  for (const Finding& problem : problems) {
    words.push_back(Words(problem, language));
  }
  WriteProblems(json, problems, words);
}

// A track, with its sectors, which are most of a large report.
void WriteTrack(JsonWriter& json, const TrackReport& track, const TrackWords& words,
                const ReportOptions& options) {
  json.BeginObject()
      .Key("track")
      .Int(track.track)
      .Key("cylinder")
      .Int(d88::CylinderOfTrack(track.track))
      .Key("head")
      .Int(d88::HeadOfTrack(track.track))
      .Key("offset")
      .Int(track.entry);
  json.Key("problems");
  WriteProblems(json, track.problems, words.problems);
  json.Key("notes");
  WriteProblems(json, track.notes, words.notes);
  if (options.sectors) {
    json.Key("sectors").BeginArray();
    for (const d88::SectorHeader& sector : track.sectors) {
      WriteId(json.BeginObject(), sector.id)
          .Key("data_size")
          .Int(sector.dataSize)
          .Key("density")
          .Int(sector.density)
          .Key("deleted")
          .Int(sector.deleted)
          .Key("status")
          .Int(sector.status)
          .End();
    }
    json.End();
  }
  json.End();
}

// A run of tracks that say the same, as an element of "track_runs"
// (JsonWriter::Elements): {"first", "last", "problems", "notes", "label"
// where it has problems, "note_label" where it has notes}; empty for no
// run.
std::string RunEntry(std::int32_t first, std::int32_t last, const TrackRun& run,
                     const Language& language) {
  JsonWriter json = JsonWriter::Elements();
  if (first >= 0) {
    json.BeginObject()
        .Key("first")
        .Int(first)
        .Key("last")
        .Int(last)
        .Key("problems")
        .Int(static_cast<std::int64_t>(run.problems.size()))
        .Key("notes")
        .Int(static_cast<std::int64_t>(run.notes.size()));
    if (!run.problems.empty()) {
      json.Key("label").String(TrackLineLabel(first, last, false, language));
    }
    if (!run.notes.empty()) {
      json.Key("note_label").String(TrackLineLabel(first, last, true, language));
    }
    json.End();
  }
  return json.Take();
}

// What the runs that read image `index` do in each of its tracks, as the
// page draws it: [{"track", "cylinder", "head", "mark", "texts"}], "mark"
// "stop" where a run stops short, else "read".
void WriteRunMarks(JsonWriter& json, const OutputReports& outputs, std::int32_t index,
                   const Language& language) {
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
  json.BeginArray();
  for (const auto& [track, marks] : tracks) {
    json.BeginObject()
        .Key("track")
        .Int(track)
        .Key("cylinder")
        .Int(d88::CylinderOfTrack(track))
        .Key("head")
        .Int(d88::HeadOfTrack(track))
        .Key("mark")
        .String(marks.stops.empty() ? "read" : "stop")
        .Key("texts")
        .BeginArray();
    for (const auto& [file, sectors] : marks.reads) {
      json.String(RunReadsText(file, sectors, language));
    }
    for (const std::string& stop : marks.stops) {
      json.String(stop);
    }
    json.End().End();
  }
  json.End();
}

// One image: its header fields, its tracks, written to `out` one track at
// a time, and what the page draws of it.
void WriteImage(d88::D88Reader& reader, std::int32_t index, const FileReport& file,
                const OutputReports& outputs, const ReportOptions& options, ListedSectors& listed,
                TrackBudget& budget, HeldReport& held, JsonWriter& json, std::ostream& out) {
  const ImageReport image = InspectImage(reader, index, file.size);
  const Language& language = options.language;
  const std::string mediaName = MediaTypeName(image.mediaType);
  const auto slot = static_cast<std::size_t>(index);
  json.BeginObject()
      .Key("index")
      .Int(image.index)
      .Key("offset")
      .Int(image.offset)
      .Key("disk_size")
      .Int(image.diskSize)
      .Key("media_type")
      .Int(image.mediaType)
      .Key("media_name")
      .StringOrNull(mediaName)
      .Key("write_protect")
      .Int(image.writeProtect);
  json.Key("protected");
  if (d88::IsKnownWriteProtect(image.writeProtect)) {
    json.Bool(image.writeProtect == WRITE_PROTECTED);
  } else {
    json.Null();
  }
  json.Key("name").String(ShiftJisToUtf8(image.name)).Key("crc32");
  WriteLater(json, out, held,
             [slot](const FileChecksums& sums) { return QuotedOrNull(sums.spans[slot].crc32); });
  json.Key("sha1");
  WriteLater(json, out, held,
             [slot](const FileChecksums& sums) { return QuotedOrNull(sums.spans[slot].sha1); });
  json.Key("problems");
  WriteProblems(json, image.problems, language);
  json.Key("tracks").BeginArray();
  std::int32_t lastTrack = -1;
  std::int32_t withProblems = 0;
  // The image's runs of tracks that say the same, written after its
  // tracks: those that have ended, and the one that may go on. The tracks
  // leave room for them within the report's bound.
  std::string runs;
  TrackRun run;
  std::string open;  // the run that may go on
  if (!budget.cut) {
    InspectTracks(reader, image, file.size, listed, [&](const TrackReport& track) {
      const bool goesOn = run.GoesOn(track);
      const TrackWords words = WordTrack(track, language);
      if (!budget.Charge(words.work, TrackRef{image.index, track.track})) {
        return false;
      }
      const JsonWriter::Mark before = json.Here();
      WriteTrack(json, track, words, options);
      // The run this track starts, if it does not go on with the open one.
      TrackRun started = goesOn ? TrackRun{} : TrackRun::Of(track);
      const std::string next = goesOn ? RunEntry(run.first, track.track, run, language)
                                      : RunEntry(started.first, started.last, started, language);
      const std::size_t ended = goesOn ? 0 : open.size();
      if (!budget.Fits(json.Text().size() + runs.size() + ended + next.size())) {
        json.Back(before);
        budget.cut = TrackRef{image.index, track.track};
        return false;
      }
      if (goesOn) {
        run.last = track.track;
      } else {
        runs += open;
        run = std::move(started);
      }
      open = next;
      lastTrack = track.track;
      withProblems += track.problems.empty() ? 0 : 1;
      out << json.Take();
      return true;
    });
  }
  runs += open;
  json.End().Key("cylinders").Int(MapCylinders(lastTrack, MarksFor(outputs, index)));
  // What the page draws, decided here.
  const ByteSpan& span = file.imageSpans[static_cast<std::size_t>(index)];
  json.Key("span").BeginObject().Key("start").Int(span.offset).Key("end").Int(span.end).End();
  json.Key("title")
      .String(ImageTitle(image.index, image.name, language))
      .Key("label")
      .String(ImageLabel(image.index, image.name, language))
      .Key("media_text")
      .String(MediaText(image.mediaType))
      .Key("protected_text")
      .String(WriteProtectText(image.writeProtect, language))
      .Key("tracks_with_problems")
      .Int(withProblems);
  json.Key("unlisted");
  if (budget.cut && budget.cut->image <= image.index) {
    const std::int32_t from = budget.cut->image == image.index ? budget.cut->track : -1;
    json.BeginObject().Key("from_track");
    if (from < 0) {
      json.Null();
    } else {
      json.Int(from);
    }
    json.Key("text").String(UnlistedText(from, language)).End();
  } else {
    json.Null();
  }
  json.Key("run_marks");
  WriteRunMarks(json, outputs, index, language);
  json.Key("line_label").String(ImageLineLabel(language));
  json.Key("track_runs").BeginArray().Splice(runs).End();
  json.End();
  out << json.Take();
}

void WriteRun(JsonWriter& json, const OutputReport& output) {
  json.BeginObject()
      .Key("image")
      .Int(output.job->image)
      .Key("image_found")
      .Bool(output.imageFound)
      .Key("pieces")
      .BeginArray();
  for (const d88::RunPiece& piece : output.run) {
    const d88::SectorAddress& address = piece.address;
    json.BeginObject()
        .Key("track")
        .Int(address.track)
        .Key("cylinder")
        .Int(d88::CylinderOfTrack(address.track))
        .Key("head")
        .Int(d88::HeadOfTrack(address.track));
    WriteId(json, address)
        .Key("length")
        .Int(piece.length)
        .Key("delivered")
        .Int(piece.delivered)
        .End();
  }
  json.End().End();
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

void WriteOutput(JsonWriter& json, const OutputReport& output, const Language& language) {
  json.BeginObject()
      .Key("file")
      .String(output.job->fileName)
      .Key("size")
      .Int(output.size)
      .Key("complete")
      .Bool(output.complete)
      .Key("written")
      .Bool(output.written)
      .Key("read")
      .Int(output.read)
      .Key("cause");
  if (output.complete) {
    json.Null();
  } else {
    json.BeginObject()
        .Key("code")
        .String(CodeName(output.cause.code))
        .Key("text")
        .String(Words(output.cause, language))
        .End();
  }
  json.Key("crc32")
      .StringOrNull(output.checksums.crc32)
      .Key("sha1")
      .StringOrNull(output.checksums.sha1)
      .Key("pieces")
      .BeginArray();
  const std::vector<OutputPiece>& all = output.pieces;
  for (std::size_t at = 0; at < all.size();) {
    // The zero prefix and the buffer's zeros are one kind here: "zero".
    std::size_t end = at + 1;
    while (IsZero(all[at].from) && end < all.size() && IsZero(all[end].from)) {
      ++end;
    }
    const std::int32_t length = all[end - 1].start + all[end - 1].length - all[at].start;
    const ByteSource& from = all[at].from;
    json.BeginObject().Key("start").Int(all[at].start).Key("length").Int(length);
    if (IsZero(from)) {
      json.Key("from").String("zero");
    } else {
      const d88::SectorAddress& address = from.address;
      json.Key("read_by")
          .String(ruraza::EXTRACTION_JOBS[from.job].fileName)
          .Key("from")
          .BeginObject()
          .Key("image")
          .Int(from.image)
          .Key("track")
          .Int(address.track);
      WriteId(json, address).Key("offset").Int(from.offset).End();
    }
    json.End();
    at = end;
  }
  json.End().Key("groups").BeginArray();
  for (const OutputGroup& group : output.groups) {
    json.BeginObject()
        .Key("start")
        .Int(group.start)
        .Key("length")
        .Int(group.length)
        .Key("kind")
        .String(GroupKind(group.kind))
        .Key("text")
        .String(GroupWords(group, language))
        .End();
  }
  json.End().Key("run");
  WriteRun(json, output);
  json.End();
}

// Why the file does not look like a D88 disk image: [{"code", "text"}],
// image 0's said of image 0.
void WriteNotD88(JsonWriter& json, const FileReport& file, const Language& language) {
  json.BeginArray();
  for (const Finding& reason : file.notD88Reasons) {
    json.BeginObject()
        .Key("code")
        .String(CodeName(reason.code))
        .Key("text")
        .String(ReasonWords(reason, language))
        .End();
  }
  json.End();
}

// The file's problem that says ruraza's runs read the wrong disks: {"code",
// "swapped", "swap_at"}, or null. "swap_at" is image 1's offset where the
// file holds two images, so that its bytes from there on, then those
// before, are the file with the disks the other way round; else null.
void WriteWrongDisks(JsonWriter& json, const FileReport& file) {
  for (const Finding& problem : file.problems) {
    if (problem.code != Code::LONE_SECOND_DISK && problem.code != Code::IMAGES_OUT_OF_ORDER) {
      continue;
    }
    const bool swapped = problem.code == Code::IMAGES_OUT_OF_ORDER;
    json.BeginObject()
        .Key("code")
        .String(CodeName(problem.code))
        .Key("swapped")
        .Bool(swapped)
        .Key("swap_at");
    if (swapped && file.imageCount == 2 && problem.splitAt > 0 && problem.splitAt < file.size) {
      json.Int(problem.splitAt);
    } else {
      json.Null();
    }
    json.End();
    return;
  }
  json.Null();
}

}  // namespace

bool WriteJsonReport(d88::D88Reader& reader, const d88::FileVerdict& verdict,
                     const std::string& fileName, const ReportOptions& options,
                     std::ostream& target) {
  const FileReport file = InspectFile(reader, verdict, fileName, options.advice);
  // Hashed on threads of their own while the tracks are walked here.
  const std::unique_ptr<PendingChecksums> pending = digest::StartChecksums(reader, file.imageSpans);
  const OutputReports outputs = InspectOutputs(reader, verdict);
  HeldReport held(target, *pending, file.imageSpans.size());
  CountingStream counted(held.Stream());
  std::ostream& out = counted.Stream();
  TrackBudget budget(counted, options.maxBytes, file.size);
  ListedSectors listed(reader);
  const Language& language = options.language;

  JsonWriter json;
  json.BeginObject().Key("file").String(fileName).Key("file_size").Int(file.size).Key("crc32");
  WriteLater(json, out, held,
             [](const FileChecksums& sums) { return QuotedOrNull(sums.file.crc32); });
  json.Key("sha1");
  WriteLater(json, out, held,
             [](const FileChecksums& sums) { return QuotedOrNull(sums.file.sha1); });
  json.Key("looks_like_d88").Bool(file.looksLikeD88).Key("not_d88_reasons");
  WriteNotD88(json, file, language);
  json.Key("not_d88_text");
  if (file.looksLikeD88) {
    json.Null();
  } else {
    json.String(NotD88Title(fileName, language));
  }
  json.Key("wrong_disks");
  WriteWrongDisks(json, file);
  json.Key("images").BeginArray();
  out << json.Take();
  for (std::int32_t index = 0; index < file.imageCount; ++index) {
    json.Break();
    WriteImage(reader, index, file, outputs, options, listed, budget, held, json, out);
  }
  json.End().Key("outputs").BeginArray();
  for (const OutputReport& output : outputs) {
    json.Break();
    WriteOutput(json, output, language);
  }
  std::vector<Finding> problems = file.problems;
  // Every byte is read once the checksums are in.
  out << json.Take();
  held.Release();
  if (options.lateProblems) {
    const std::vector<Finding> late = options.lateProblems();
    problems.insert(problems.end(), late.begin(), late.end());
  }
  if (budget.cut) {
    problems.push_back(ReportCut(*budget.cut, budget.Bound(), file.size, budget.workCut));
  }
  json.End().Break().Key("problems");
  WriteProblems(json, problems, language);
  json.End();
  out << json.Take() << '\n';
  out.flush();
  if (!out) {
    target.setstate(std::ios::badbit);
  }
  return OutputsTakeable(outputs, file);
}

}  // namespace inspect
