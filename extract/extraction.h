// extract/: ruraza's fixed work as data and its run on the reader, with no
// file I/O and no words (this header), and where every byte of the five
// output files comes from (extract/byte_sources.h). It must depend on d88/
// and the standard library alone: not on text/, digest/, platform/ nor any
// program's folder (tool/, inspect/, put/, web/), which all use it.
//
// The fixed work of ruraza: five extractions, each a run of sectors read from
// one image of the disk file into the work buffer, and a slice of that buffer
// that becomes an output file. No file is written here: tool/ writes the
// files, and every program that models the run (the inspector, the put, the
// page) uses this table and this run.

#ifndef RURAZA_EXTRACT_EXTRACTION_H_
#define RURAZA_EXTRACT_EXTRACTION_H_

#include <array>
#include <cstdint>
#include <functional>
#include <iterator>
#include <vector>

#include "d88/d88_reader.h"

namespace ruraza {

// One row of the extraction table.
struct ExtractionJob {
  const char* fileName;      // created or truncated in the current folder
  std::int32_t image;        // index of the image in the disk file
  d88::SectorAddress first;  // the first sector of the run
  std::int32_t runLength;    // bytes asked of ReadSectors
  std::int32_t sliceOffset;  // the slice of the work buffer written
  std::int32_t sliceLength;
  std::int32_t zeroBytes;  // zero bytes written before the slice
};

// Every track holds sectors R 1..9.
inline constexpr std::int32_t FIRST_SECTOR = 1;
inline constexpr std::int32_t LAST_SECTOR = 9;

inline constexpr std::int32_t WORK_BUFFER_SIZE = 4096;

// In the order of execution.
// clang-format off
inline constexpr ExtractionJob EXTRACTION_JOBS[] = {
    // file        image  track   C  H  R  N    run  offset length zeros
    {"KUV01.BIN",      1,  {  7,  3, 1, 6, 2}, 4096,     0,  2048,    0},
    {"KUV02.BIN",      0,  {  1,  0, 1, 6, 2}, 4096,     0,  2560,    0},
    {"KUV03.BIN",      0,  {  1,  0, 1, 4, 2}, 4096,   268,   768,    0},
    {"KUV04.BIN",      1,  { 41, 20, 1, 2, 2}, 4096,     0,  3072,    0},
    {"KUV05.BIN",      1,  { 20, 10, 0, 3, 2}, 4096,   185,   200,  185},
};
// clang-format on

constexpr bool JobsFitTheWorkBuffer() {
  for (const ExtractionJob& job : EXTRACTION_JOBS) {
    if (job.runLength < 0 || job.runLength > WORK_BUFFER_SIZE || job.sliceOffset < 0 ||
        job.sliceLength < 0 || job.sliceOffset + job.sliceLength > WORK_BUFFER_SIZE ||
        job.zeroBytes < 0) {
      return false;
    }
  }
  return true;
}
static_assert(JobsFitTheWorkBuffer(), "every read and slice lies inside the work buffer");

// The order of a run, shared by everything that runs or models the table:
// for each job in turn, selects the job's image when it differs from the
// previous job's (a missing image is not an error: it leaves every read
// empty), sets the sector range once, right after the first selection, and
// then calls doJob(job).
template <typename DoJob>
void ForEachJob(d88::D88Reader& reader, DoJob&& doJob) {
  std::int32_t selected = -1;  // none yet
  for (const ExtractionJob& job : EXTRACTION_JOBS) {
    if (job.image != selected) {
      reader.SelectImage(job.image);
      if (selected < 0) {
        reader.SetSectorRange(FIRST_SECTOR, LAST_SECTOR);
      }
      selected = job.image;
    }
    doJob(job);
  }
}

inline constexpr std::size_t JOB_COUNT = std::size(EXTRACTION_JOBS);

// The bytes of one output file.
using OutputBytes = std::vector<std::uint8_t>;

// One run of the table, with its own work buffer: all zeros when the run
// starts, never cleared between its jobs (but for byte 0, which a job with a
// zero prefix sets to 0 before its read: the prefix is written from it), so
// a job whose run reads less than its slice carries bytes that earlier jobs
// of the same run left. Runs do not
// share anything: a process may make any number of them.
class ExtractionRun {
 public:
  // Reads `job`'s run into the start of the work buffer and returns the bytes
  // of its file: `zeroBytes` zero bytes, then the slice. Sectors that cannot
  // be read are not an error: the slice is whatever the buffer then holds.
  // `observe`, when given, sees every piece the run asks for.
  OutputBytes RunJob(const ExtractionJob& job, d88::D88Reader& reader,
                     const std::function<void(const d88::RunPiece&)>& observe = nullptr);

 private:
  std::array<std::uint8_t, WORK_BUFFER_SIZE> workBuffer{};
};

// The bytes of the five files, in the table's order, as one run on an open
// reader makes them (no file is written).
std::array<OutputBytes, JOB_COUNT> ExtractFiles(d88::D88Reader& reader);

}  // namespace ruraza

#endif  // RURAZA_EXTRACT_EXTRACTION_H_
