#include "extract/extraction.h"

#include "d88/file_kind.h"

namespace ruraza {

OutputBytes ExtractionRun::RunJob(const ExtractionJob& job, d88::D88Reader& reader,
                                  const std::function<void(const d88::RunPiece&)>& observe) {
  if (job.zeroBytes > 0) {
    workBuffer[0] = 0;  // the zero prefix is written from the buffer's first byte
  }
  if (observe) {
    reader.ReadSectors(job.first, workBuffer.data(), job.runLength, observe);
  } else {
    reader.ReadSectors(job.first, workBuffer.data(), job.runLength);
  }
  OutputBytes bytes(static_cast<std::size_t>(job.zeroBytes), 0);
  const auto slice = workBuffer.begin() + job.sliceOffset;
  bytes.insert(bytes.end(), slice, slice + job.sliceLength);
  return bytes;
}

bool RefusesFile(d88::D88Reader& reader) {
  if (reader.GetImageCount() == 0) {
    return true;
  }
  std::uint8_t header[d88::IMAGE_HEADER_SIZE] = {};
  const std::int32_t got = reader.ReadFileBytes(0, header, d88::IMAGE_HEADER_SIZE);
  if (d88::IsArchive(d88::SniffForeignKind(header, static_cast<std::size_t>(got)))) {
    return true;
  }
  return got == d88::IMAGE_HEADER_SIZE && d88::HeaderIsPlainlyNoDisk(header);
}

std::array<OutputBytes, JOB_COUNT> ExtractFiles(d88::D88Reader& reader) {
  std::array<OutputBytes, JOB_COUNT> files;
  ExtractionRun run;
  std::size_t index = 0;
  ForEachJob(reader, [&](const ExtractionJob& job) { files[index++] = run.RunJob(job, reader); });
  return files;
}

}  // namespace ruraza
