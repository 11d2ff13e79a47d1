// Where every byte of ruraza's five files comes from: a run of the table in
// which each byte of the work buffer remembers which run put it there, from
// which sector, and from which byte of the disk file (its home). The
// inspector shows it, ruraza-put writes edited files back through it, and
// the page draws it; none of them models the buffer another way.

#ifndef RURAZA_EXTRACT_BYTE_SOURCES_H_
#define RURAZA_EXTRACT_BYTE_SOURCES_H_

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "d88/d88_reader.h"
#include "extract/extraction.h"

namespace ruraza {

// Where a byte of an output file comes from.
struct ByteSource {
  enum class Kind : std::uint8_t {
    PREFIX,  // the zero bytes a job writes before its slice
    ZERO,    // the work buffer's initial zeros (or its byte 0, zeroed for a
             // prefix): no run has read this byte
    SECTOR,  // byte `offset` of the data of a sector that a run read
  };
  Kind kind = Kind::ZERO;
  std::int32_t job = -1;  // index in the table of the job whose run read it
  std::int32_t image = -1;
  d88::SectorAddress address;  // of the sector
  std::int32_t offset = 0;
  // The byte's home: the offset in the disk file of the sector byte it was
  // read from; -1 for the kinds that no sector is behind. Changing the disk
  // file's byte at the home changes this byte, and nothing else does.
  std::int64_t home = -1;
};

// One job of a traced run: its file's bytes, each byte's source, and the
// pieces its run asked for.
struct TracedJob {
  OutputBytes bytes;                // the file as ruraza writes it
  std::vector<ByteSource> sources;  // one for each byte of `bytes`
  std::vector<d88::RunPiece> run;   // every piece the run asked for, in order
  std::int32_t read = 0;            // bytes the run read in full (ReadSectors' count)
};

// An ExtractionRun with a model of its work buffer beside it, byte for byte.
class TracedRun {
 public:
  TracedRun();

  // Runs `job` (row `jobIndex` of the table) as ExtractionRun::RunJob does
  // and reports where each byte of its file comes from.
  TracedJob RunJob(const ExtractionJob& job, std::int32_t jobIndex, d88::D88Reader& reader);

 private:
  ExtractionRun run;
  std::unique_ptr<ByteSource[]> buffer;  // WORK_BUFFER_SIZE sources
};

// The five files of one run on an open reader, in the table's order, with
// the sources of their bytes (no file is written).
std::array<TracedJob, JOB_COUNT> TraceFiles(d88::D88Reader& reader);

}  // namespace ruraza

#endif  // RURAZA_EXTRACT_BYTE_SOURCES_H_
