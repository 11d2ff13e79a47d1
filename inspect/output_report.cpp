#include "inspect/output_report.h"

#include <utility>

#include "inspect/file_report.h"

namespace inspect {

namespace {

using ruraza::EXTRACTION_JOBS;
using ruraza::ExtractionJob;

OutputCause Cause(const char* code, std::string text) { return OutputCause{code, std::move(text)}; }

// Why `piece` could not be read whole, found by the reader's own walk of its
// track in the current image.
OutputCause WhyNotWhole(d88::D88Reader& reader, const d88::RunPiece& piece,
                        const Language& language) {
  bool found = false;
  bool any = false;
  std::int32_t dataSize = 0;
  const d88::TrackEnd end =
      reader.ReadSectorHeaders(piece.address.track, [&](const d88::SectorHeader& header) {
        any = true;
        if (piece.address.Matches(header.id)) {
          found = true;
          dataSize = header.dataSize;
        }
        return !found;
      });
  if (end == d88::TrackEnd::NO_TRACK) {
    if (piece.address.track >= d88::TRACK_COUNT) {
      return Cause("track_table_ends", language.Format("the track table ends at track %1$s",
                                                       {Num(d88::TRACK_COUNT - 1)}));
    }
    return reader.GetTrackOffset(piece.address.track) == 0
               ? Cause("track_absent", language.Format("the track is absent"))
               : Cause("track_offset_unusable",
                       language.Format("the track's offset cannot be used"));
  }
  if (!found) {
    if (end == d88::TrackEnd::FILE_END) {
      const std::int64_t start =
          std::int64_t{reader.GetImageOffset()} +
          static_cast<std::uint32_t>(reader.GetTrackOffset(piece.address.track));
      const std::int64_t fileSize = reader.GetFileSize();
      if (!any && start >= fileSize) {
        return Cause("track_beyond_file",
                     language.Format("the track starts at offset %1$s, beyond the end of the file "
                                     "(%2$s bytes)",
                                     {Num(start), Num(fileSize)}));
      }
      return Cause("file_ends_in_track",
                   language.Format("the file ends inside the track, before the sector"));
    }
    if (end == d88::TrackEnd::ZERO_COUNT && !any) {
      return Cause("no_sectors",
                   language.Format("the track's first header says it has no sectors"));
    }
    return Cause("no_such_sector", language.Format("no such sector in the track"));
  }
  if (dataSize < piece.length) {
    return Cause("sector_short",
                 language.Format("the sector holds only %1$s bytes", {Num(dataSize)}));
  }
  return Cause("file_ends_in_sector", language.Format("the file ends inside the sector"));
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

// Where the bytes of a group of sector pieces come from, in words.
std::string SectorGroupText(const std::vector<OutputPiece>& group, const Language& language) {
  const ByteSource& first = group.front().from;
  const ByteSource& last = group.back().from;
  const std::int32_t lastByte = last.offset + group.back().length - 1;
  const bool wholeStart = first.offset == 0;
  const bool wholeEnd = lastByte == d88::SectorLength(last.address.n) - 1;
  const std::string image = Num(first.image);
  const std::string track = Num(first.address.track);
  const std::string c = Num(first.address.c);
  const std::string h = Num(first.address.h);
  const std::string r = Num(first.address.r);
  if (group.size() == 1) {
    if (wholeStart && wholeEnd) {
      return language.Format("image %1$s track %2$s C%3$s H%4$s R%5$s", {image, track, c, h, r});
    }
    return language.Format(
        "image %1$s track %2$s C%3$s H%4$s R%5$s, bytes %6$s..%7$s of the "
        "sector",
        {image, track, c, h, r, Num(first.offset), Num(lastByte)});
  }
  const std::string lastR = Num(last.address.r);
  if (wholeStart && wholeEnd) {
    return language.Format("image %1$s track %2$s C%3$s H%4$s R%5$s..R%6$s",
                           {image, track, c, h, r, lastR});
  }
  if (wholeEnd) {
    return language.Format(
        "image %1$s track %2$s C%3$s H%4$s R%5$s..R%6$s, from byte %7$s of "
        "R%5$s",
        {image, track, c, h, r, lastR, Num(first.offset)});
  }
  if (wholeStart) {
    return language.Format(
        "image %1$s track %2$s C%3$s H%4$s R%5$s..R%6$s, to byte %7$s of "
        "R%6$s",
        {image, track, c, h, r, lastR, Num(lastByte)});
  }
  return language.Format(
      "image %1$s track %2$s C%3$s H%4$s R%5$s..R%6$s, from byte %7$s of "
      "R%5$s to byte %8$s of R%6$s",
      {image, track, c, h, r, lastR, Num(first.offset), Num(lastByte)});
}

std::vector<OutputGroup> Groups(const std::vector<OutputPiece>& pieces, std::size_t jobIndex,
                                const Language& language) {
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
    const std::string range = Num(out.start) + ".." + Num(out.start + out.length - 1);
    const ByteSource& from = group.front().from;
    switch (from.kind) {
      case ByteSource::Kind::PREFIX:
        out.kind = OutputGroup::Kind::PREFIX;
        out.text =
            language.Format("bytes %1$s: zero, written before the slice (by design)", {range});
        break;
      case ByteSource::Kind::ZERO:
        out.kind = OutputGroup::Kind::ZERO;
        out.text = language.Format("bytes %1$s: zero: no run has read these bytes", {range});
        break;
      case ByteSource::Kind::SECTOR:
        if (from.job == static_cast<std::int32_t>(jobIndex)) {
          out.kind = OutputGroup::Kind::OWN;
          out.text = language.Format("bytes %1$s: %2$s", {range, SectorGroupText(group, language)});
        } else {
          out.kind = OutputGroup::Kind::LEFT;
          out.text = language.Format(
              "bytes %1$s: not read by this run: left in the buffer by %2$s's run (%3$s)",
              {range, EXTRACTION_JOBS[from.job].fileName, SectorGroupText(group, language)});
        }
        break;
    }
    groups.push_back(std::move(out));
  }
  return groups;
}

}  // namespace

OutputReports InspectOutputs(d88::D88Reader& reader, const Language& language) {
  OutputReports reports;
  const bool written = JudgeFile(reader).written;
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
    report.groups = Groups(report.pieces, index, language);

    report.written = written;
    if (!report.imageFound) {
      report.cause = Cause("image_missing",
                           language.Format("image %1$s is not in the file", {Num(job.image)}));
    } else if (!report.complete) {
      // A run that falls short ends with the piece it could not read whole.
      if (!report.run.empty() && report.run.back().delivered < report.run.back().length) {
        const d88::RunPiece& last = report.run.back();
        report.cause = WhyNotWhole(reader, last, language);
        report.cause.text =
            language.Format("its run stops at track %1$s %2$s: %3$s",
                            {Num(last.address.track), last.address.IdText(), report.cause.text});
      } else {
        report.cause = Cause("run_reads_too_little", language.Format("its run reads too little"));
      }
    }
    ++index;
  });
  return reports;
}

}  // namespace inspect
