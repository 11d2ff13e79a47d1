// The text report: the file, its images, a track map of each, the five
// output files and where their bytes come from, and the problems found.

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "d88/d88_layout.h"
#include "inspect/disk_report.h"
#include "inspect/file_report.h"
#include "inspect/held_report.h"
#include "inspect/output_report.h"
#include "inspect/report.h"
#include "inspect/report_parts.h"
#include "inspect/wording.h"
#include "text/layout.h"
#include "text/shift_jis.h"

namespace inspect {

namespace {

using digest::Checksums;
using digest::FileChecksums;
using digest::PendingChecksums;
using text::Columns;
using text::EscapeControls;
using text::Language;
using text::Num;
using text::PadColumns;
using text::ShiftJisToPrintable;
using text::Wrap;

constexpr std::int32_t MAP_CYLINDERS_PER_ROW = 60;  // with the labels, 72 columns

// The character that stands for a track in a map: its sector count 0-9,
// then A-Z for 10-35 and * for more.
char SectorCountMark(std::size_t count) {
  if (count < 10) {
    return static_cast<char>('0' + count);
  }
  if (count < 36) {
    return static_cast<char>('A' + (count - 10));
  }
  return '*';
}

// "    CRC32 1a2b3c4d  SHA-1 ...": nothing in a build without checksums.
std::string ChecksumLine(const Checksums& sums, std::size_t indent) {
  if (sums.crc32.empty()) {
    return std::string();
  }
  return std::string(indent, ' ') + "CRC32 " + sums.crc32 + "  SHA-1 " + sums.sha1 + '\n';
}

// --- 1. The file, and what it most needs to say.

void WriteFile(const std::string& fileName, const FileReport& file, const Language& language,
               std::size_t width, HeldReport& held, std::ostream& out) {
  const std::string name = EscapeControls(fileName);
  out << language.Format("File    %1$s", {name}) << '\n'
      << language.Format("Size    %1$s bytes", {Num(file.size)}) << '\n';
  held.Later(out, [&language](const FileChecksums& sums) {
    if (sums.file.crc32.empty()) {
      return std::string();
    }
    return language.Format("CRC32   %1$s", {sums.file.crc32}) + '\n' +
           language.Format("SHA-1   %1$s", {sums.file.sha1}) + '\n';
  });
  out << language.Format("Images  %1$s", {Num(file.imageCount)}) << '\n';

  if (!file.looksLikeD88) {
    out << '\n' << Wrap(NotD88Title(name, language), 0, width) << '\n';
    for (const Finding& reason : file.notD88Reasons) {
      out << Wrap("  - " + ReasonWords(reason, language), 4, width) << '\n';
    }
  }
  if (!file.written) {
    out << '\n'
        << Wrap(language.Format("ruraza writes nothing for this file: it refuses a file that is "
                                "plainly no disk image, and leaves its output files as they are."),
                0, width)
        << '\n';
  }
  if (!file.looksLikeD88) {
    return;
  }
  for (const Finding& problem : file.problems) {
    out << '\n' << Wrap(Words(problem, language), 0, width) << '\n';
    if (!problem.command.empty()) {
      out << "    " << problem.command << '\n';
    }
  }
}

// --- 2. The images table.

// `text` with spaces before it (`right`) or after it up to `columns` columns.
std::string Aligned(const std::string& text, std::size_t columns, bool right) {
  const std::size_t taken = Columns(text);
  const std::string pad(taken < columns ? columns - taken : 0, ' ');
  return right ? pad + text : text + pad;
}

void WriteImageTable(d88::D88Reader& reader, const FileReport& file, const Language& language,
                     HeldReport& held, std::ostream& out) {
  const std::string offset = language.Format("offset");
  const std::string diskSize = language.Format("disk size");
  const std::string media = language.Format("media");
  const std::string protect = language.Format("protected");
  // Each column as wide as its values (an offset or a disk size of 10
  // digits, a media type of 5 characters, a write protection of 9) or as
  // its label, if that is wider.
  const std::size_t offsetColumns = std::max<std::size_t>(10, Columns(offset));
  const std::size_t sizeColumns = std::max<std::size_t>(10, Columns(diskSize));
  const std::size_t mediaColumns = std::max<std::size_t>(5, Columns(media));
  const std::size_t protectColumns = std::max<std::size_t>(9, Columns(protect));
  out << '\n'
      << language.Format("Images") << '\n'
      << "   #  " << Aligned(offset, offsetColumns, false) << "  "
      << Aligned(diskSize, sizeColumns, true) << "  " << Aligned(media, mediaColumns, false) << "  "
      << Aligned(protect, protectColumns, false) << "  " << language.Format("name") << '\n';
  for (std::int32_t index = 0; index < file.imageCount; ++index) {
    char line[96];
    if (!reader.SelectImage(index)) {
      std::snprintf(line, sizeof line, "  %2d  ", index);
      out << line << language.Format("(its header can no longer be read)") << '\n';
      continue;
    }
    std::snprintf(line, sizeof line, "  %2d  %-*d  %*u  ", index, static_cast<int>(offsetColumns),
                  reader.GetImageOffset(), static_cast<int>(sizeColumns),
                  static_cast<std::uint32_t>(reader.GetDiskSize()));
    out << line << Aligned(MediaText(reader.GetMediaType()), mediaColumns, false) << "  "
        << Aligned(WriteProtectText(reader.GetWriteProtect(), language), protectColumns, false)
        << "  " << ShiftJisToPrintable(reader.GetImageName()) << '\n';
    const auto span = static_cast<std::size_t>(index);
    held.Later(out,
               [span](const FileChecksums& sums) { return ChecksumLine(sums.spans[span], 6); });
  }
}

// --- 3. Track maps, which walk each image's tracks once for the whole report.

// What the report keeps of a track from its one walk, for the sections after
// the maps: where it lies, how many sectors it lists and what else its walk
// found. The sections read its sectors again and find its findings from
// them (FindTrackProblems), rather than keep them for every track: memory
// stays flat however large the file.
struct WalkedTrack {
  std::int32_t track = 0;
  std::uint32_t entry = 0;
  std::uint32_t sectors = 0;
  TrackWalk walk;
};

struct WalkedImage {
  ImageReport image;
  std::vector<WalkedTrack> tracks;  // as far as the maps' work budget goes
};

// The report of a track the maps walked: its sectors, the first of its
// walk as many as it lists, read again from the reader (which selects its
// image), and, with `findings`, its problems and notes.
void ReportAgain(d88::D88Reader& reader, const WalkedImage& walked, const WalkedTrack& kept,
                 std::int64_t fileSize, bool findings, TrackReport& report) {
  report.track = kept.track;
  report.entry = kept.entry;
  report.walk = kept.walk;
  report.sectors.clear();
  if (kept.sectors > 0) {
    reader.ReadSectorHeaders(kept.track, [&](const d88::SectorHeader& header) {
      report.sectors.push_back(header);
      return report.sectors.size() < kept.sectors;
    });
  }
  if (findings) {
    FindTrackProblems(report, walked.image, fileSize);
  }
}

// Walks image `index` and keeps what the later sections need in `walked`.
void WriteTrackMap(d88::D88Reader& reader, std::int32_t index, const FileReport& file,
                   const RunMarks& marks, ListedSectors& listed, TrackBudget& budget,
                   const Language& language, std::vector<WalkedImage>& walked, std::ostream& out) {
  walked.push_back(WalkedImage{InspectImage(reader, index, file.size), {}});
  const ImageReport& image = walked.back().image;
  std::vector<WalkedTrack>& kept = walked.back().tracks;
  std::array<char, d88::TRACK_COUNT> map;
  map.fill('.');
  std::int32_t lastTrack = -1;
  InspectTracks(reader, image, file.size, listed, [&](const TrackReport& track) {
    if (!budget.Charge(MapWork(track, language), TrackRef{image.index, track.track})) {
      return false;
    }
    map[static_cast<std::size_t>(track.track)] =
        track.problems.empty() ? SectorCountMark(track.sectors.size()) : '!';
    lastTrack = track.track;
    kept.push_back(WalkedTrack{track.track, track.entry,
                               static_cast<std::uint32_t>(track.sectors.size()), track.walk});
    return true;
  });
  if (budget.cut && image.selected) {
    const std::int32_t from = budget.cut->image == image.index ? budget.cut->track : 0;
    for (std::int32_t track = std::max(from, lastTrack + 1); track < d88::TRACK_COUNT; ++track) {
      if (reader.GetTrackOffset(track) != 0) {
        map[static_cast<std::size_t>(track)] = '!';
        lastTrack = track;
      }
    }
  }
  const std::int32_t lastCylinder = MapCylinders(lastTrack, marks) - 1;

  out << '\n'
      << language.Format("Track map of image %1$s \"%2$s\"",
                         {Num(image.index), ShiftJisToPrintable(image.name)})
      << '\n';
  if (lastCylinder < 0) {
    out << "  " << language.Format("(no tracks in its track table)") << '\n';
    return;
  }
  const std::string cylinderLabel = language.Format("cylinder");
  for (std::int32_t from = 0; from <= lastCylinder; from += MAP_CYLINDERS_PER_ROW) {
    const std::int32_t to = std::min(lastCylinder, from + MAP_CYLINDERS_PER_ROW - 1);
    std::string tens = "  " + cylinderLabel;
    std::size_t tensColumns = Columns(tens);
    std::string ones = "            ";
    for (std::int32_t cylinder = from; cylinder <= to; ++cylinder) {
      if (cylinder % 10 == 0) {
        const std::size_t column = 12 + static_cast<std::size_t>(cylinder - from);
        if (column > tensColumns) {
          tens.append(column - tensColumns, ' ');
          tensColumns = column;
        }
        tens += static_cast<char>('0' + cylinder / 10);
        tensColumns += 1;
      }
      ones += static_cast<char>('0' + cylinder % 10);
    }
    out << tens << '\n' << ones << '\n';
    for (std::int32_t head = 0; head < 2; ++head) {
      std::string row = PadColumns("  " + language.Format("head %1$s", {Num(head)}), 12);
      std::string runs = PadColumns("  " + language.Format("runs"), 12);
      bool anyRun = false;
      for (std::int32_t cylinder = from; cylinder <= to; ++cylinder) {
        const std::size_t track =
            2 * static_cast<std::size_t>(cylinder) + static_cast<std::size_t>(head);
        row += map[track];
        runs += marks[track];
        anyRun = anyRun || marks[track] != ' ';
      }
      out << row << '\n';
      if (anyRun) {
        runs.erase(runs.find_last_not_of(' ') + 1);
        out << runs << '\n';
      }
    }
  }
}

void WriteMapLegend(const Language& language, std::size_t width, std::ostream& out) {
  out << '\n'
      << Wrap("  " + language.Format("Each character is a track: 0-9 its sectors (A-Z 10-35, * "
                                     "more), . absent, ! a problem (see Problems). Below a row, ^ "
                                     "marks a track that ruraza reads and x one where a run of "
                                     "ruraza stops short."),
              2, width)
      << '\n';
}

// --- 4. The outputs.

// "complete", or why not, or that ruraza does not write the file at all.
std::string OutputState(const OutputReport& output, const FileReport& file,
                        const Language& language) {
  if (!output.written) {
    return language.Format("not written: ruraza writes nothing for this file");
  }
  if (!output.complete) {
    return language.Format("INCOMPLETE: %1$s", {Words(output.cause, language)});
  }
  // Read whole, but not from the disk the file is meant to come from.
  if (file.swapped) {
    return language.Format("complete, but from swapped disks");
  }
  if (!file.wrongDisk.empty()) {
    return language.Format("complete, but from disk %1$s, the wrong disk", {file.wrongDisk});
  }
  return language.Format("complete");
}

void WriteOutputs(const OutputReports& outputs, const FileReport& file, const Language& language,
                  std::size_t width, std::ostream& out) {
  out << '\n' << language.Format("Outputs (the files ruraza writes, in its order)") << '\n';
  for (const OutputReport& output : outputs) {
    const std::string state = OutputState(output, file, language);
    out << Wrap("  " + language.Format("%1$s  %2$s bytes  %3$s",
                                       {output.job->fileName, Num(output.size), state}),
                8, width)
        << '\n';
    if (!output.written) {
      continue;  // no bytes to tell of
    }
    out << ChecksumLine(output.checksums, 4);
    for (const OutputGroup& group : output.groups) {
      out << Wrap("    " + GroupWords(group, language), 8, width) << '\n';
    }
  }
}

// --- 5. Problems, and the sectors.

// Writes `line` unless the budget is spent; false once it is.
bool WriteTrackLine(const std::string& line, TrackRef at, TrackBudget& budget, std::ostream& out) {
  if (budget.cut) {
    return false;
  }
  if (!budget.Fits(line.size() + 1)) {
    budget.cut = at;
    return false;
  }
  out << line << '\n';
  return true;
}

void WriteProblems(d88::D88Reader& reader, const WalkedImage& walked, std::int64_t fileSize,
                   TrackBudget& budget, const Language& language, std::size_t width,
                   std::ostream& out) {
  const ImageReport& image = walked.image;
  const std::string label = "  " + language.Format("image %1$s", {Num(image.index)}) + "  ";
  bool any = false;
  for (const Finding& problem : image.problems) {
    out << Wrap(label + Words(problem, language), 8, width) << '\n';
    any = true;
  }
  // Writes the run's lines; false once the budget is spent.
  // `words` are those of the run's first track.
  const auto flush = [&](const TrackRun& run, const TrackWords& words) {
    if (run.first < 0) {
      return true;
    }
    const TrackRef at{image.index, run.first};
    const std::string trackLabel = label + TracksLabel(run.first, run.last, language) + "  ";
    for (const std::string& problem : words.problems) {
      if (!WriteTrackLine(Wrap(trackLabel + problem, 8, width), at, budget, out)) {
        return false;
      }
      any = true;
    }
    for (const std::string& note : words.notes) {
      if (!WriteTrackLine(Wrap(trackLabel + language.Format("note: %1$s", {note}), 8, width), at,
                          budget, out)) {
        return false;
      }
      any = true;
    }
    return true;
  };
  if (!budget.cut) {
    TrackRun run;
    TrackWords runWords;
    bool going = true;
    TrackReport track;
    reader.SelectImage(image.index);
    for (const WalkedTrack& kept : walked.tracks) {
      ReportAgain(reader, walked, kept, fileSize, true, track);
      TrackWords words = WordTrack(track, language);
      if (!budget.Charge(words.work, TrackRef{image.index, track.track})) {
        // The tracks before this one still get their lines: the cut names
        // this track as the first one not listed, unless those lines reach
        // the byte bound first.
        const std::optional<TrackRef> workCut = budget.cut;
        budget.cut.reset();
        if (flush(run, runWords)) {
          budget.cut = workCut;
        } else {
          budget.workCut = false;
        }
        going = false;
        break;
      }
      if (run.GoesOn(track)) {
        run.last = track.track;
        continue;
      }
      // A track without findings ends the run and starts none.
      going = flush(run, runWords);
      run = TrackRun::Of(track);
      runWords = std::move(words);
      if (!going) {
        break;
      }
    }
    if (going) {
      flush(run, runWords);
    }
  }
  if (!any) {
    out << label << language.Format("none") << '\n';
  }
}

// Lists the sectors of each track the maps walked.
void WriteSectors(d88::D88Reader& reader, const WalkedImage& walked, std::int64_t fileSize,
                  TrackBudget& budget, const Language& language, std::ostream& out) {
  const ImageReport& image = walked.image;
  if (budget.cut || !image.selected || !reader.SelectImage(image.index)) {
    return;
  }
  // The data offset last, at the right of a column as wide as an offset
  // of 10 digits or as its label, if that is wider.
  const std::string dataOffset = language.Format("data offset");
  const std::size_t offsetColumns = std::max<std::size_t>(10, Columns(dataOffset));
  const std::string columns = "      C    H    R    N  " +
                              language.Format("data size  density  deleted  status") + "  " +
                              Aligned(dataOffset, offsetColumns, true);
  TrackReport track;
  for (const WalkedTrack& kept : walked.tracks) {
    // Its problems were charged in the Problems section.
    if (!budget.Charge(WORK_PER_TRACK + WORK_PER_HEADER * kept.sectors,
                       TrackRef{image.index, kept.track})) {
      return;
    }
    ReportAgain(reader, walked, kept, fileSize, false, track);
    std::string lines =
        "  " + language.Format("image %1$s", {Num(image.index)}) + " " +
        TrackLabel(track.track, language) + " " +
        language.Plural("at offset %1$s: %2$s sector", "at offset %1$s: %2$s sectors",
                        track.sectors.size(), {Num(track.entry), Num(track.sectors.size())}) +
        "\n";
    if (!track.sectors.empty()) {
      lines += columns + "\n";
    }
    for (const d88::SectorHeader& sector : track.sectors) {
      char line[128];
      std::snprintf(line, sizeof line,
                    "    %3d  %3d  %3d  %3d  %9d     0x%02X     0x%02X    0x%02X  %*lld\n",
                    sector.id.c, sector.id.h, sector.id.r, sector.id.n, sector.dataSize,
                    static_cast<unsigned>(sector.density), static_cast<unsigned>(sector.deleted),
                    static_cast<unsigned>(sector.status), static_cast<int>(offsetColumns),
                    static_cast<long long>(sector.fileOffset) + d88::SECTOR_HEADER_SIZE);
      lines += line;
    }
    lines.pop_back();
    if (!WriteTrackLine(lines, TrackRef{image.index, track.track}, budget, out)) {
      return;
    }
  }
}

}  // namespace

bool WriteTextReport(d88::D88Reader& reader, const d88::FileVerdict& verdict,
                     const std::string& fileName, const ReportOptions& options,
                     std::ostream& target) {
  const Language& language = options.language;
  const FileReport file = InspectFile(reader, verdict, fileName, options.advice);
  // Hashed on threads of their own while the tracks are walked here.
  const std::unique_ptr<PendingChecksums> pending = digest::StartChecksums(reader, file.imageSpans);
  const OutputReports outputs = InspectOutputs(reader, verdict);
  HeldReport held(target, *pending, file.imageSpans.size());
  CountingStream counted(held.Stream());
  std::ostream& out = counted.Stream();
  TrackBudget budget(counted, options.maxBytes, file.size);

  // The maps walk each image's tracks once, with one record of listed
  // sectors; the later sections take what the walk found from them, and
  // read the sectors again where they need them (WalkedTrack).
  const std::size_t width = options.lineColumns;
  WriteFile(fileName, file, language, width, held, out);
  WriteImageTable(reader, file, language, held, out);
  std::vector<WalkedImage> walked;
  {
    ListedSectors listed(reader);
    // The maps' work is the walk's alone; the sections after charge their
    // words to the report's budget.
    TrackBudget mapBudget(counted, options.maxBytes, file.size);
    for (std::int32_t index = 0; index < file.imageCount; ++index) {
      WriteTrackMap(reader, index, file, MarksFor(outputs, index), listed, mapBudget, language,
                    walked, out);
    }
  }
  if (file.imageCount > 0) {
    WriteMapLegend(language, width, out);
  }
  WriteOutputs(outputs, file, language, width, out);

  out << '\n' << language.Format("Problems") << '\n';
  const std::string fileLabel = "  " + language.Format("file") + "  ";
  for (const Finding& problem : file.problems) {
    out << Wrap(fileLabel + Words(problem, language), 8, width) << '\n';
    if (!problem.command.empty()) {
      out << "        " << problem.command << '\n';
    }
  }
  // The maps' walk went at least as far as these sections go: its work
  // budget is charged less for each track than the report's.
  for (const WalkedImage& image : walked) {
    WriteProblems(reader, image, file.size, budget, language, width, out);
  }
  if (options.sectors && file.imageCount > 0 && !budget.cut) {
    out << '\n' << language.Format("Sectors, in stored order") << '\n';
    for (const WalkedImage& image : walked) {
      WriteSectors(reader, image, file.size, budget, language, out);
    }
  }
  if (budget.cut) {
    out << '\n'
        << Wrap(Words(ReportCut(*budget.cut, budget.Bound(), file.size, budget.workCut), language),
                0, width)
        << '\n';
  }
  // Every byte is read once the checksums are in.
  held.Release();
  if (options.lateProblems) {
    for (const Finding& problem : options.lateProblems()) {
      out << '\n' << Wrap(Words(problem, language), 0, width) << '\n';
    }
  }
  out.flush();
  if (!out) {
    target.setstate(std::ios::badbit);
  }
  return OutputsTakeable(outputs, file);
}

}  // namespace inspect
