#include "inspect/output_report.h"

#include <utility>

namespace inspect {

namespace {

using digest::ChecksumsOf;

using ruraza::EXTRACTION_JOBS;
using ruraza::ExtractionJob;

// Why `piece` could not be read whole, found by the reader's own walk of its
// track in the current image, said at the piece.
Finding WhyNotWhole(d88::D88Reader& reader, const d88::RunPiece& piece) {
  const d88::SectorAddress& address = piece.address;
  Finding cause;
  cause.piece = address;
  bool found = false;
  bool any = false;
  std::int32_t dataSize = 0;
  const d88::TrackEnd end =
      reader.ReadSectorHeaders(address.track, [&](const d88::SectorHeader& header) {
        any = true;
        if (address.Matches(header.id)) {
          found = true;
          dataSize = header.dataSize;
        }
        return !found;
      });
  if (end == d88::TrackEnd::NO_TRACK) {
    if (address.track >= d88::TRACK_COUNT) {
      cause.code = Code::TRACK_TABLE_ENDS;
    } else {
      cause.code = reader.GetTrackOffset(address.track) == 0 ? Code::TRACK_ABSENT
                                                             : Code::TRACK_OFFSET_UNUSABLE;
    }
    return cause;
  }
  if (!found) {
    if (end == d88::TrackEnd::FILE_END) {
      const std::int64_t start = std::int64_t{reader.GetImageOffset()} +
                                 static_cast<std::uint32_t>(reader.GetTrackOffset(address.track));
      const std::int64_t fileSize = reader.GetFileSize();
      if (!any && start >= fileSize) {
        cause.code = Code::TRACK_BEYOND_FILE;
        cause.values = TrackStart{start, fileSize};
      } else {
        cause.code = Code::FILE_ENDS_IN_TRACK;
      }
    } else if (end == d88::TrackEnd::ZERO_COUNT && !any) {
      cause.code = Code::RUN_NO_SECTORS;
    } else {
      cause.code = Code::NO_SUCH_SECTOR;
    }
    return cause;
  }
  if (dataSize < piece.length) {
    cause.code = Code::SECTOR_SHORT;
    cause.values = DataSize{dataSize};
    return cause;
  }
  cause.code = Code::FILE_ENDS_IN_SECTOR;
  return cause;
}

// Two sources continue one piece: the same kind and, for sector bytes, the
// same run and sector with `next` the byte after `previous`.
bool Continues(const ByteSource& previous, const ByteSource& next) {
  if (previous.kind != next.kind) {
    return false;
  }
  if (next.kind != ByteSource::Kind::SECTOR) {
    return true;
  }
  return previous.job == next.job && previous.image == next.image &&
         previous.address == next.address && previous.offset + 1 == next.offset;
}

// Groups the sources of an output file into maximal pieces.
std::vector<OutputPiece> Pieces(const std::vector<ByteSource>& sources) {
  std::vector<OutputPiece> pieces;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if (pieces.empty() || !Continues(sources[i - 1], sources[i])) {
      pieces.push_back(OutputPiece{static_cast<std::int32_t>(i), 0, sources[i]});
    }
    pieces.back().length += 1;
  }
  return pieces;
}

// `next` goes on with the sector after `previous`'s, whole: the same run,
// image, track, C, H and N, the next R, and `previous` reached its sector's
// end while `next` starts at the beginning of its own.
bool JoinsGroup(const OutputPiece& previous, const OutputPiece& next) {
  const ByteSource& a = previous.from;
  const ByteSource& b = next.from;
  d88::SectorAddress following = a.address;
  following.r += 1;
  return a.kind == ByteSource::Kind::SECTOR && b.kind == ByteSource::Kind::SECTOR &&
         a.job == b.job && a.image == b.image && b.address == following && b.offset == 0 &&
         a.offset + previous.length == d88::SectorLength(a.address.n);
}

std::vector<OutputGroup> Groups(const std::vector<OutputPiece>& pieces, std::size_t jobIndex) {
  std::vector<OutputGroup> groups;
  for (std::size_t at = 0; at < pieces.size();) {
    std::vector<OutputPiece> group{pieces[at]};
    while (at + group.size() < pieces.size() &&
           JoinsGroup(group.back(), pieces[at + group.size()])) {
      group.push_back(pieces[at + group.size()]);
    }
    at += group.size();

    OutputGroup out;
    out.start = group.front().start;
    out.length = group.back().start + group.back().length - out.start;
    const ByteSource& from = group.front().from;
    switch (from.kind) {
      case ByteSource::Kind::PREFIX:
        out.kind = OutputGroup::Kind::PREFIX;
        break;
      case ByteSource::Kind::ZERO:
        out.kind = OutputGroup::Kind::ZERO;
        break;
      case ByteSource::Kind::SECTOR:
        out.kind = from.job == static_cast<std::int32_t>(jobIndex) ? OutputGroup::Kind::OWN
                                                                   : OutputGroup::Kind::LEFT;
        out.first = from;
        out.last = group.back().from;
        out.lastLength = group.back().length;
        out.sectors = static_cast<std::int32_t>(group.size());
        break;
    }
    groups.push_back(std::move(out));
  }
  return groups;
}

}  // namespace

OutputReports InspectOutputs(d88::D88Reader& reader, const d88::FileVerdict& verdict) {
  OutputReports reports;
  // The run itself, whose work buffer makes the files' bytes, traced byte by
  // byte.
  ruraza::TracedRun run;
  std::size_t index = 0;

  ruraza::ForEachJob(reader, [&](const ExtractionJob& job) {
    OutputReport& report = reports[index];
    report.job = &job;
    report.size = job.zeroBytes + job.sliceLength;
    report.imageFound = reader.GetImageOffset() >= 0;

    ruraza::TracedJob traced = run.RunJob(job, static_cast<std::int32_t>(index), reader);
    report.bytes = std::move(traced.bytes);
    report.run = std::move(traced.run);
    report.read = traced.read;
    report.checksums = ChecksumsOf(report.bytes.data(), report.bytes.size());
    report.complete = job.sliceOffset + job.sliceLength <= report.read;

    const std::vector<ByteSource>& sources = traced.sources;
    report.pieces = Pieces(sources);
    report.groups = Groups(report.pieces, index);

    report.written = verdict.written;
    if (!report.imageFound) {
      report.cause = MakeFinding(Code::IMAGE_MISSING, ImageIndex{job.image});
    } else if (!report.complete) {
      // A run that falls short ends with the piece it could not read whole.
      if (!report.run.empty() && report.run.back().delivered < report.run.back().length) {
        const d88::RunPiece& last = report.run.back();
        report.cause = WhyNotWhole(reader, last);
      } else {
        report.cause = MakeFinding(Code::RUN_READS_TOO_LITTLE);
      }
    }
    ++index;
  });
  return reports;
}

}  // namespace inspect
