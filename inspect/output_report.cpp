#include "inspect/output_report.h"

#include <memory>

namespace inspect {

namespace {

using ruraza::ExtractionJob;
using ruraza::WORK_BUFFER_SIZE;

// Why `piece` could not be read whole, found by the reader's own walk of its
// track in the current image.
std::string WhyNotWhole(d88::D88Reader& reader, const d88::RunPiece& piece) {
  bool found = false;
  std::int32_t dataSize = 0;
  const d88::TrackEnd end =
      reader.ReadSectorHeaders(piece.address.track, [&](const d88::SectorHeader& header) {
        if (piece.address.Matches(header.id)) {
          found = true;
          dataSize = header.dataSize;
        }
        return !found;
      });
  if (end == d88::TrackEnd::NO_TRACK) {
    if (piece.address.track >= d88::TRACK_COUNT) {
      return "the track table ends at track " + std::to_string(d88::TRACK_COUNT - 1);
    }
    return reader.GetTrackOffset(piece.address.track) == 0 ? "the track is absent"
                                                           : "the track's offset cannot be used";
  }
  if (!found) {
    return "no such sector in the track";
  }
  if (dataSize < piece.length) {
    return "the sector holds only " + std::to_string(dataSize) + " bytes";
  }
  return "the file ends inside the sector";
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

}  // namespace

OutputReports InspectOutputs(d88::D88Reader& reader) {
  OutputReports reports;
  // The work buffer as sources (all initial zeros), and a scratch buffer for
  // the bytes themselves, which are not needed.
  auto buffer = std::make_unique<ByteSource[]>(WORK_BUFFER_SIZE);
  auto scratch = std::make_unique<std::uint8_t[]>(WORK_BUFFER_SIZE);
  std::size_t index = 0;

  ruraza::ForEachJob(reader, [&](const ExtractionJob& job) {
    OutputReport& report = reports[index];
    const auto jobIndex = static_cast<std::int32_t>(index);
    report.job = &job;
    report.size = job.zeroBytes + job.sliceLength;
    report.imageFound = reader.GetImageOffset() >= 0;

    if (job.zeroBytes > 0) {
      buffer[0] = ByteSource{};  // the prefix is written from byte 0, set to 0
    }
    // Each piece of the run: the bytes the file delivered now stand in the
    // buffer, each remembering where it came from.
    const auto record = [&](const d88::RunPiece& piece) {
      report.run.push_back(piece);
      for (std::int32_t i = 0; i < piece.delivered; ++i) {
        buffer[piece.bufferOffset + i] =
            ByteSource{ByteSource::Kind::SECTOR, jobIndex, job.image, piece.address, i};
      }
    };
    report.read = reader.ReadSectors(job.first, scratch.get(), job.runLength, record);
    report.complete = job.sliceOffset + job.sliceLength <= report.read;

    std::vector<ByteSource> sources(static_cast<std::size_t>(job.zeroBytes),
                                    ByteSource{ByteSource::Kind::PREFIX});
    sources.insert(sources.end(), buffer.get() + job.sliceOffset,
                   buffer.get() + job.sliceOffset + job.sliceLength);
    report.pieces = Pieces(sources);

    if (!report.imageFound) {
      report.cause = "image " + std::to_string(job.image) + " is not in the file";
    } else if (!report.complete) {
      // A run that falls short ends with the piece it could not read whole.
      const bool stopped =
          !report.run.empty() && report.run.back().delivered < report.run.back().length;
      report.cause = stopped ? "its run stops at " + report.run.back().address.ToString() + ": " +
                                   WhyNotWhole(reader, report.run.back())
                             : "its run reads too little";
    }
    ++index;
  });
  return reports;
}

}  // namespace inspect
