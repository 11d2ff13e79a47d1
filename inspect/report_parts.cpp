/*
 * Holds the accounting and grouping both reports lean on. Text passes through a counting buffer
 * whose total limits the track lines, while a separate work tally limits the time spent; whichever
 * runs out first sets the cut, and later charges are refused. Neighbouring tracks with equal
 * findings merge into runs, and the pieces the outputs read become marks that can widen a track
 * map.
 */
#include "inspect/report_parts.h"

#include <algorithm>

#include "inspect/report.h"
#include "inspect/wording.h"

namespace inspect {

CountingStream::Buffer::int_type CountingStream::Buffer::overflow(int_type c) {
  // An end-of-file argument carries no character, so it reports success and counts nothing.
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
  // Counts what the target accepted, which may be less than `size`.
  count += static_cast<std::uint64_t>(put > 0 ? put : 0);
  return put;
}

// A negative size counts as 0. For 1000 bytes: 16000 + 1048576 = 1064576.
std::uint64_t ReportSizeBound(std::int64_t fileSize) {
  return 16 * static_cast<std::uint64_t>(fileSize > 0 ? fileSize : 0) + std::uint64_t{1024} * 1024;
}

// `trackLimit` is computed from `bound`, so `bound` must stay declared before it. A bound of 1 MiB
// leaves the tracks 768 KiB; one of 256 KiB or less leaves them nothing.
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
  // Refused units stay in the tally, so a caller that clears `cut` for a moment to write earlier
  // lines gains no work. Landing exactly on the limit still passes.
  work += units;
  if (work > workLimit) {
    cut = at;
    workCut = true;
    return false;
  }
  return true;
}

Finding ReportCut(TrackRef at, std::uint64_t bound, std::int64_t fileSize, bool work) {
  // Work takes precedence; a caller's bound equal to the default is worded as the default.
  const ReportCutKind kind = work                                 ? ReportCutKind::WORK
                             : bound == ReportSizeBound(fileSize) ? ReportCutKind::DEFAULT_BOUND
                                                                  : ReportCutKind::SET_BOUND;
  Finding finding =
      MakeFinding(Code::REPORT_CUT, ReportBound{static_cast<std::int64_t>(bound), kind});
  finding.firstUnlisted = at;
  return finding;
}

TrackWords WordTrack(const TrackReport& track, const text::Language& language) {
  TrackWords words;
  words.work = track.work;
  for (const Finding& problem : track.problems) {
    words.problems.push_back(Words(problem, language));
    words.work += words.problems.back().size();
  }
  for (const Finding& note : track.notes) {
    words.notes.push_back(Words(note, language));
    words.work += words.notes.back().size();
  }
  return words;
}

std::uint64_t MapWork(const TrackReport& track, const text::Language& language) {
  std::uint64_t work = track.work;
  for (const Finding& finding : track.problems) {
    // These words are a subset of those WordTrack charges, so the maps' walk reaches at least as
    // far as the problem lists.
    if (finding.code == Code::ENTRY_TOP_BIT || finding.code == Code::ENTRY_BEYOND_DISK_SIZE) {
      work += Words(finding, language).size();
    }
  }
  return work;
}

TrackRun TrackRun::Of(const TrackReport& track) {
  if (track.problems.empty() && track.notes.empty()) {
    return TrackRun{};
  }
  return TrackRun{track.track, track.track, track.problems, track.notes};
}

namespace {

bool SameFindings(const std::vector<Finding>& a, const std::vector<Finding>& b) {
  // Lists of different lengths are unequal, and order matters.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), SameFinding);
}

}  // namespace

bool TrackRun::GoesOn(const TrackReport& track) const {
  // Without the check on `first`, an empty run (`last` -1) would accept a track 0 that has no
  // findings.
  return first >= 0 && track.track == last + 1 && SameFindings(problems, track.problems) &&
         SameFindings(notes, track.notes);
}

bool OutputsTakeable(const OutputReports& outputs, const FileReport& file) {
  return file.wrongDisk.empty() &&
         std::all_of(outputs.begin(), outputs.end(),
                     [](const OutputReport& output) { return output.complete && output.written; });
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
        // A short piece wins whatever the order: 'x' replaces '^' and is never replaced.
        mark = 'x';
      } else if (mark != 'x') {
        mark = '^';
      }
    }
  }
  return marks;
}

// With `lastTrack` 5 and a mark on track 9, the map runs to the cylinder of track 9.
std::int32_t MapCylinders(std::int32_t lastTrack, const RunMarks& marks) {
  for (std::int32_t track = 0; track < d88::TRACK_COUNT; ++track) {
    if (marks[static_cast<std::size_t>(track)] != ' ') {
      lastTrack = std::max(lastTrack, track);
    }
  }
  return lastTrack < 0 ? 0 : d88::CylinderOfTrack(lastTrack) + 1;
}

}  // namespace inspect
