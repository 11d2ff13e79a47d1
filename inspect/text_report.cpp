// The text report: the file, its images, a track map of each, the five
// output files and where their bytes come from, and the problems found.

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "inspect/disk_report.h"
#include "inspect/output_report.h"
#include "inspect/report.h"
#include "inspect/shift_jis.h"

namespace inspect {

namespace {

using ruraza::EXTRACTION_JOBS;

constexpr std::int32_t MAP_CYLINDERS_PER_ROW = 60;  // with the labels, 72 columns
constexpr std::size_t LINE_WIDTH = 79;

// `text` broken into lines of at most LINE_WIDTH at spaces; lines after the
// first start with `indent` spaces.
std::string Wrap(const std::string& text, std::size_t indent) {
  std::string wrapped;
  std::size_t lineStart = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t wordEnd = text.find(' ', at);
    if (wordEnd == std::string::npos) {
      wordEnd = text.size();
    }
    const std::size_t width = wrapped.size() - lineStart + (wordEnd - at) + 1;
    if (at > 0 && width > LINE_WIDTH) {
      wrapped.back() = '\n';
      lineStart = wrapped.size();
      wrapped.append(indent, ' ');
    }
    wrapped.append(text, at, wordEnd - at);
    wrapped += ' ';
    at = wordEnd + 1;
  }
  if (!wrapped.empty()) {
    wrapped.pop_back();
  }
  return wrapped;
}

std::string Range(std::int32_t first, std::int32_t length) {
  return std::to_string(first) + ".." + std::to_string(first + length - 1);
}

std::string Quoted(const std::string& name) { return "\"" + ShiftJisToPrintable(name) + "\""; }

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

std::string MediaText(std::int32_t mediaType) {
  const std::string name = MediaTypeName(mediaType);
  if (!name.empty()) {
    return name;
  }
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(mediaType));
  return text;
}

std::string WriteProtectText(std::int32_t value) {
  if (value == 0) {
    return "no";
  }
  char text[16];
  std::snprintf(text, sizeof text, value == 0x10 ? "yes" : "yes (0x%02X)",
                static_cast<unsigned>(value));
  return text;
}

std::string JobList(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  }
  return text;
}

// --- 1. The file.

void WriteFile(const std::string& fileName, std::int64_t fileSize, std::int32_t imageCount,
               std::ostream& out) {
  out << "File    " << EscapeControls(fileName) << '\n'
      << "Size    " << fileSize << " bytes\n"
      << "Images  " << imageCount << '\n';
  if (imageCount >= 2) {
    return;
  }
  std::vector<std::string> needing;
  for (const ruraza::ExtractionJob& job : EXTRACTION_JOBS) {
    if (job.image >= imageCount) {
      needing.push_back(job.fileName);
    }
  }
  const std::string note =
      (imageCount == 0 ? "This file holds no disk image: it is not a D88 file, or it ends inside "
                         "the first image header. "
                       : "This file holds only one disk image. ") +
      std::string("ruraza reads images 0 and 1, the first and the second disk of one D88 file: ") +
      JobList(needing) + (needing.size() == 1 ? " needs" : " need") +
      (imageCount == 0 ? " them." : " image 1, which is missing.") +
      " If each disk is a file of its own, join them into one, first disk first:";
  out << '\n' << Wrap(note, 0) << "\n    cat A.d88 B.d88 > AB.d88\n";
}

// --- 2. The images table.

void WriteImageTable(d88::D88Reader& reader, std::ostream& out) {
  out << "\nImages\n"
      << "   #  offset      disk size  media  protected  name\n";
  for (std::int32_t index = 0; index < reader.GetImageCount(); ++index) {
    char line[96];
    if (!reader.SelectImage(index)) {
      std::snprintf(line, sizeof line, "  %2d  (its header can no longer be read)\n", index);
      out << line;
      continue;
    }
    std::snprintf(line, sizeof line, "  %2d  %-10d  %10u  %-5s  %-9s  ", index,
                  reader.GetImageOffset(), static_cast<std::uint32_t>(reader.GetDiskSize()),
                  MediaText(reader.GetMediaType()).c_str(),
                  WriteProtectText(reader.GetWriteProtect()).c_str());
    out << line << ShiftJisToPrintable(reader.GetImageName()) << '\n';
  }
}

// --- 3. Track maps.

// What the runs do in each track of one image: '^' read, 'x' a run stops.
using RunMarks = std::array<char, d88::TRACK_COUNT>;

RunMarks MarksFor(const OutputReports& outputs, std::int32_t image) {
  RunMarks marks;
  marks.fill(' ');
  for (const OutputReport& output : outputs) {
    if (output.job->image != image || !output.imageFound) {
      continue;
    }
    for (const d88::RunPiece& piece : output.run) {
      const std::int32_t track = piece.address.track;
      if (track < 0 || track >= d88::TRACK_COUNT) {
        continue;
      }
      char& mark = marks[static_cast<std::size_t>(track)];
      if (piece.delivered < piece.length) {
        mark = 'x';
      } else if (mark != 'x') {
        mark = '^';
      }
    }
  }
  return marks;
}

void WriteTrackMap(d88::D88Reader& reader, std::int32_t index, std::int64_t fileSize,
                   const RunMarks& marks, std::ostream& out) {
  const ImageReport image = InspectImage(reader, index, fileSize);
  std::array<char, d88::TRACK_COUNT> map;
  map.fill('.');
  std::int32_t lastCylinder = -1;
  InspectTracks(reader, image, fileSize, [&](const TrackReport& track) {
    map[static_cast<std::size_t>(track.track)] =
        track.problems.empty() ? SectorCountMark(track.sectors.size()) : '!';
    lastCylinder = std::max(lastCylinder, track.track / 2);
  });
  for (std::int32_t track = 0; track < d88::TRACK_COUNT; ++track) {
    if (marks[static_cast<std::size_t>(track)] != ' ') {
      lastCylinder = std::max(lastCylinder, track / 2);
    }
  }

  out << "\nTrack map of image " << image.index << ' ' << Quoted(image.name) << '\n';
  if (lastCylinder < 0) {
    out << "  (no tracks in its track table)\n";
    return;
  }
  for (std::int32_t from = 0; from <= lastCylinder; from += MAP_CYLINDERS_PER_ROW) {
    const std::int32_t to = std::min(lastCylinder, from + MAP_CYLINDERS_PER_ROW - 1);
    std::string tens = "  cylinder";
    std::string ones = "            ";
    for (std::int32_t cylinder = from; cylinder <= to; ++cylinder) {
      if (cylinder % 10 == 0) {
        tens.resize(12 + static_cast<std::size_t>(cylinder - from), ' ');
        tens += static_cast<char>('0' + cylinder / 10);
      }
      ones += static_cast<char>('0' + cylinder % 10);
    }
    out << tens << '\n' << ones << '\n';
    for (std::int32_t head = 0; head < 2; ++head) {
      std::string row = "  head " + std::to_string(head) + "    ";
      std::string runs = "  runs      ";
      bool anyRun = false;
      for (std::int32_t cylinder = from; cylinder <= to; ++cylinder) {
        const std::int32_t track = 2 * cylinder + head;
        row += map[static_cast<std::size_t>(track)];
        runs += marks[static_cast<std::size_t>(track)];
        anyRun = anyRun || marks[static_cast<std::size_t>(track)] != ' ';
      }
      out << row << '\n';
      if (anyRun) {
        runs.erase(runs.find_last_not_of(' ') + 1);
        out << runs << '\n';
      }
    }
  }
}

void WriteMapLegend(std::ostream& out) {
  out << "\n  Each character is a track: 0-9 its sectors (A-Z 10-35, * more), . absent,\n"
         "  ! a problem (see Problems). Below a row, ^ marks a track that ruraza reads\n"
         "  and x one where a run of ruraza stops short.\n";
}

// --- 4. The outputs.

std::string SectorIdText(const ByteSource& from) {
  return "image " + std::to_string(from.image) + " track " + std::to_string(from.address.track) +
         " C" + std::to_string(from.address.c) + " H" + std::to_string(from.address.h);
}

// Whole sectors of one run, in the run's order, read as "R6..R9".
bool JoinsGroup(const OutputPiece& previous, const OutputPiece& next) {
  const ByteSource& a = previous.from;
  const ByteSource& b = next.from;
  return a.kind == ByteSource::Kind::SECTOR && b.kind == ByteSource::Kind::SECTOR &&
         a.job == b.job && a.image == b.image && a.address.track == b.address.track &&
         a.address.c == b.address.c && a.address.h == b.address.h && a.address.n == b.address.n &&
         b.address.r == a.address.r + 1 && b.offset == 0 && a.address.n <= d88::MAX_SIZE_CODE &&
         a.offset + previous.length == (128 << a.address.n);
}

std::string SectorGroupText(const std::vector<OutputPiece>& group) {
  const ByteSource& first = group.front().from;
  const ByteSource& last = group.back().from;
  const std::int32_t lastByte = last.offset + group.back().length - 1;
  const bool wholeStart = first.offset == 0;
  const bool wholeEnd =
      last.address.n <= d88::MAX_SIZE_CODE && lastByte == (128 << last.address.n) - 1;
  std::string text = SectorIdText(first) + " R" + std::to_string(first.address.r);
  if (group.size() == 1) {
    if (!wholeStart || !wholeEnd) {
      text += ", bytes " + std::to_string(first.offset) + ".." + std::to_string(lastByte) +
              " of the sector";
    }
    return text;
  }
  text += ".." + std::string("R") + std::to_string(last.address.r);
  if (!wholeStart) {
    text +=
        ", from byte " + std::to_string(first.offset) + " of R" + std::to_string(first.address.r);
  }
  if (!wholeEnd) {
    text += std::string(wholeStart ? "," : "") + " to byte " + std::to_string(lastByte) + " of R" +
            std::to_string(last.address.r);
  }
  return text;
}

void WriteOutputs(const OutputReports& outputs, std::ostream& out) {
  out << "\nOutputs (the files ruraza writes, in its order)\n";
  for (std::size_t index = 0; index < outputs.size(); ++index) {
    const OutputReport& output = outputs[index];
    out << Wrap("  " + std::string(output.job->fileName) + "  " + std::to_string(output.size) +
                    " bytes  " + (output.complete ? "complete" : "INCOMPLETE: " + output.cause),
                8)
        << '\n';

    const std::vector<OutputPiece>& pieces = output.pieces;
    for (std::size_t at = 0; at < pieces.size();) {
      std::vector<OutputPiece> group{pieces[at]};
      while (at + group.size() < pieces.size() &&
             JoinsGroup(group.back(), pieces[at + group.size()])) {
        group.push_back(pieces[at + group.size()]);
      }
      at += group.size();

      const std::int32_t start = group.front().start;
      const std::int32_t length = group.back().start + group.back().length - start;
      const ByteSource& from = group.front().from;
      std::string line = "    bytes " + Range(start, length) + ": ";
      switch (from.kind) {
        case ByteSource::Kind::PREFIX:
          line += "zero, written before the slice (by design)";
          break;
        case ByteSource::Kind::ZERO:
          line += "zero: no run has read these bytes";
          break;
        case ByteSource::Kind::SECTOR:
          if (from.job == static_cast<std::int32_t>(index)) {
            line += SectorGroupText(group);
          } else {
            line += "not read by this run: left in the buffer by " +
                    std::string(EXTRACTION_JOBS[from.job].fileName) + "'s run (" +
                    SectorGroupText(group) + ")";
          }
          break;
      }
      out << Wrap(line, 8) << '\n';
    }
  }
}

// --- 5. Problems, and the sectors.

std::string TrackLabel(std::int32_t track) {
  return "track " + std::to_string(track) + " (C" + std::to_string(track / 2) + " H" +
         std::to_string(track % 2) + ")";
}

void WriteProblems(d88::D88Reader& reader, std::int32_t index, std::int64_t fileSize,
                   std::ostream& out) {
  const ImageReport image = InspectImage(reader, index, fileSize);
  const std::string label = "  image " + std::to_string(image.index) + "  ";
  bool any = false;
  for (const std::string& problem : image.problems) {
    out << Wrap(label + problem, 8) << '\n';
    any = true;
  }
  InspectTracks(reader, image, fileSize, [&](const TrackReport& track) {
    for (const std::string& problem : track.problems) {
      out << Wrap(label + TrackLabel(track.track) + "  " + problem, 8) << '\n';
      any = true;
    }
    for (const std::string& note : track.notes) {
      out << Wrap(label + TrackLabel(track.track) + "  note: " + note, 8) << '\n';
      any = true;
    }
  });
  if (!any) {
    out << label << "none\n";
  }
}

void WriteSectors(d88::D88Reader& reader, std::int32_t index, std::int64_t fileSize,
                  std::ostream& out) {
  const ImageReport image = InspectImage(reader, index, fileSize);
  InspectTracks(reader, image, fileSize, [&](const TrackReport& track) {
    out << "  image " << image.index << ' ' << TrackLabel(track.track) << " at offset "
        << track.entry << ": " << track.sectors.size()
        << (track.sectors.size() == 1 ? " sector\n" : " sectors\n");
    if (track.sectors.empty()) {
      return;
    }
    out << "      C    H    R    N  data size  density  deleted  status\n";
    for (const d88::SectorHeader& sector : track.sectors) {
      char line[96];
      std::snprintf(line, sizeof line,
                    "    %3d  %3d  %3d  %3d  %9d     0x%02X     0x%02X    0x%02X\n", sector.id.c,
                    sector.id.h, sector.id.r, sector.id.n, sector.dataSize,
                    static_cast<unsigned>(sector.density), static_cast<unsigned>(sector.deleted),
                    static_cast<unsigned>(sector.status));
      out << line;
    }
  });
}

}  // namespace

bool WriteTextReport(d88::D88Reader& reader, const std::string& fileName,
                     const ReportOptions& options, std::ostream& out) {
  const std::int64_t fileSize = reader.GetFileSize();
  const std::int32_t imageCount = reader.GetImageCount();
  const OutputReports outputs = InspectOutputs(reader);

  // Each section that needs the tracks walks them again, one image at a
  // time, rather than keeping every image's walk: memory stays flat.
  WriteFile(fileName, fileSize, imageCount, out);
  WriteImageTable(reader, out);
  for (std::int32_t index = 0; index < imageCount; ++index) {
    WriteTrackMap(reader, index, fileSize, MarksFor(outputs, index), out);
  }
  if (imageCount > 0) {
    WriteMapLegend(out);
  }
  WriteOutputs(outputs, out);

  out << "\nProblems\n";
  if (imageCount == 0) {
    out << "  no images\n";
  }
  for (std::int32_t index = 0; index < imageCount; ++index) {
    WriteProblems(reader, index, fileSize, out);
  }
  if (options.sectors && imageCount > 0) {
    out << "\nSectors, in stored order\n";
    for (std::int32_t index = 0; index < imageCount; ++index) {
      WriteSectors(reader, index, fileSize, out);
    }
  }
  return std::all_of(outputs.begin(), outputs.end(),
                     [](const OutputReport& output) { return output.complete; });
}

}  // namespace inspect
