/*
 * Turns table rows into file bytes in memory: each job reads over the buffer's start, then copies
 * its slice out, so job order can change the result.
 */
#include "extract/extraction.h"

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
  // For KUV05.BIN, 185 zeros and then buffer bytes 185 to 384 make 385 bytes.
  bytes.insert(bytes.end(), slice, slice + job.sliceLength);
  return bytes;
}

std::array<OutputBytes, JOB_COUNT> ExtractFiles(d88::D88Reader& reader) {
  std::array<OutputBytes, JOB_COUNT> files;
  // Shared by all jobs: a fresh run per job would lose the bytes short reads leave showing.
  ExtractionRun run;
  std::size_t index = 0;
  ForEachJob(reader, [&](const ExtractionJob& job) { files[index++] = run.RunJob(job, reader); });
  return files;
}

}  // namespace ruraza
