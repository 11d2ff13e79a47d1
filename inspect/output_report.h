// What each of ruraza's five files would carry, byte by byte: the run is
// replayed on the reader with the tool's own table and order, and every
// byte of the work buffer remembers which run put it there and from where.

#ifndef RURAZA_INSPECT_OUTPUT_REPORT_H_
#define RURAZA_INSPECT_OUTPUT_REPORT_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "d88/d88_reader.h"
#include "tool/extraction.h"

namespace inspect {

using ruraza::JOB_COUNT;

// Where a byte of an output file comes from.
struct ByteSource {
  enum class Kind : std::uint8_t {
    PREFIX,  // the zero bytes a job writes before its slice
    ZERO,    // the work buffer's initial zeros: no run has read this byte
    SECTOR,  // byte `offset` of the data of a sector that a run read
  };
  Kind kind = Kind::ZERO;
  std::int32_t job = -1;  // index in the table of the job whose run read it
  std::int32_t image = -1;
  d88::SectorAddress address;  // of the sector
  std::int32_t offset = 0;
};

// A maximal stretch of an output file whose bytes come from consecutive
// bytes of one sector's data read by one run, or that are zero of one kind.
struct OutputPiece {
  std::int32_t start = 0;
  std::int32_t length = 0;
  ByteSource from;  // the source of the piece's first byte
};

struct OutputReport {
  const ruraza::ExtractionJob* job = nullptr;
  std::int32_t size = 0;  // of the file: zero bytes and slice
  std::int32_t read = 0;  // bytes the run read in full (ReadSectors' count)
  bool imageFound = false;
  // The whole slice lies within the bytes its own run read in full.
  bool complete = false;
  std::vector<OutputPiece> pieces;  // cover 0..size-1 in order
  std::vector<d88::RunPiece> run;   // every piece the run asked for
  // Why the file is not complete, in a few words; empty when it is.
  std::string cause;
};

using OutputReports = std::array<OutputReport, JOB_COUNT>;

// Replays the extraction run on an open reader (it selects images and sets
// the sector range as the run does) and reports each output file in the
// table's order. Reads what the run reads and nothing is written.
OutputReports InspectOutputs(d88::D88Reader& reader);

}  // namespace inspect

#endif  // RURAZA_INSPECT_OUTPUT_REPORT_H_
