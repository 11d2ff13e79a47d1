#include "inspect/report_parts.h"

#include <algorithm>

#include "inspect/report.h"

namespace inspect {

CountingStream::Buffer::int_type CountingStream::Buffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) {
    return traits_type::not_eof(c);
  }
  const int_type put = target->sputc(traits_type::to_char_type(c));
  if (!traits_type::eq_int_type(put, traits_type::eof())) {
    count += 1;
  }
  return put;
}

std::streamsize CountingStream::Buffer::xsputn(const char* text, std::streamsize size) {
  const std::streamsize put = target->sputn(text, size);
  count += static_cast<std::uint64_t>(put > 0 ? put : 0);
  return put;
}

std::uint64_t ReportSizeBound(std::int64_t fileSize) {
  return 16 * static_cast<std::uint64_t>(fileSize > 0 ? fileSize : 0) + std::uint64_t{1024} * 1024;
}

TrackBudget::TrackBudget(const CountingStream& counted, std::uint64_t maxBytes,
                         std::int64_t fileSize)
    : counted(counted),
      bound(maxBytes != 0 ? maxBytes : ReportSizeBound(fileSize)),
      trackLimit(bound > REPORT_RESERVE ? bound - REPORT_RESERVE : 0),
      workLimit(2 * static_cast<std::uint64_t>(fileSize > 0 ? fileSize : 0) +
                std::uint64_t{1024} * 1024) {}

bool TrackBudget::Charge(std::uint64_t units, TrackRef at) {
  if (cut) {
    return false;
  }
  work += units;
  if (work > workLimit) {
    cut = at;
    workCut = true;
    return false;
  }
  return true;
}

Problem ReportCut(TrackRef at, std::uint64_t bound, std::int64_t fileSize, const Language& language,
                  bool work) {
  Problem problem;
  problem.code = "report_cut";
  const std::initializer_list<std::string> args = {Num(at.image), Num(at.track), Num(bound)};
  problem.text =
      work ? language.Format(
                 "The report lists no tracks from image %1$s track %2$s on: their sectors and "
                 "problems would take longer to list than a file of this size may take. Only a "
                 "crafted or badly damaged file has so many tracks with so much to say.",
                 {Num(at.image), Num(at.track)})
      : bound == ReportSizeBound(fileSize)
          ? language.Format(
                "The report lists no tracks from image %1$s track %2$s on: listing them would "
                "take it past %3$s bytes (16 bytes for each byte of the file and 1 MiB). Only a "
                "crafted or badly damaged file has so many tracks with so much to say.",
                args)
          : language.Format(
                "The report lists no tracks from image %1$s track %2$s on: listing them would "
                "take it past %3$s bytes, the most it may take here. Only a crafted or badly "
                "damaged file has so many tracks with so much to say.",
                args);
  problem.firstUnlisted = at;
  return problem;
}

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

std::int32_t MapCylinders(std::int32_t lastTrack, const RunMarks& marks) {
  for (std::int32_t track = 0; track < d88::TRACK_COUNT; ++track) {
    if (marks[static_cast<std::size_t>(track)] != ' ') {
      lastTrack = std::max(lastTrack, track);
    }
  }
  return lastTrack < 0 ? 0 : d88::CylinderOfTrack(lastTrack) + 1;
}

}  // namespace inspect
