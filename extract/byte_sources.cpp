#include "extract/byte_sources.h"

namespace ruraza {

TracedRun::TracedRun() : buffer(std::make_unique<ByteSource[]>(WORK_BUFFER_SIZE)) {}

TracedJob TracedRun::RunJob(const ExtractionJob& job, std::int32_t jobIndex,
                            d88::D88Reader& reader) {
  TracedJob traced;
  if (job.zeroBytes > 0) {
    buffer[0] = ByteSource{};  // the prefix is written from byte 0, set to 0
  }
  // Each piece of the run: the bytes the file delivered now stand in the
  // buffer, each remembering where it came from.
  const auto record = [&](const d88::RunPiece& piece) {
    traced.run.push_back(piece);
    if (piece.delivered == piece.length) {
      traced.read += piece.length;
    }
    for (std::int32_t i = 0; i < piece.delivered; ++i) {
      buffer[piece.bufferOffset + i] = ByteSource{
          ByteSource::Kind::SECTOR, jobIndex, job.image, piece.address, i, piece.dataOffset + i};
    }
  };
  traced.bytes = run.RunJob(job, reader, record);

  ByteSource prefix;
  prefix.kind = ByteSource::Kind::PREFIX;
  traced.sources.assign(static_cast<std::size_t>(job.zeroBytes), prefix);
  traced.sources.insert(traced.sources.end(), buffer.get() + job.sliceOffset,
                        buffer.get() + job.sliceOffset + job.sliceLength);
  return traced;
}

std::array<TracedJob, JOB_COUNT> TraceFiles(d88::D88Reader& reader) {
  std::array<TracedJob, JOB_COUNT> files;
  TracedRun run;
  std::int32_t index = 0;
  ForEachJob(reader, [&](const ExtractionJob& job) {
    files[static_cast<std::size_t>(index)] = run.RunJob(job, index, reader);
    ++index;
  });
  return files;
}

}  // namespace ruraza
