// What each of ruraza's five files would carry, byte by byte: the run is
// replayed on the reader with the tool's own table, order and work buffer,
// traced as extract/byte_sources.h models it.

#ifndef RURAZA_INSPECT_OUTPUT_REPORT_H_
#define RURAZA_INSPECT_OUTPUT_REPORT_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "d88/d88_reader.h"
#include "d88/verdict.h"
#include "digest/checksum.h"
#include "extract/byte_sources.h"
#include "extract/extraction.h"
#include "inspect/problem.h"

namespace inspect {

using ruraza::JOB_COUNT;

using ruraza::ByteSource;

// A maximal stretch of an output file whose bytes come from consecutive
// bytes of one sector's data read by one run, or that are zero of one kind.
struct OutputPiece {
  std::int32_t start = 0;
  std::int32_t length = 0;
  ByteSource from;  // the source of the piece's first byte
};

// Consecutive pieces as a person reads them: whole consecutive sectors of
// one run as one group ("R6..R9"), every other piece alone.
struct OutputGroup {
  enum class Kind : std::uint8_t {
    OWN,     // read by the file's own run
    LEFT,    // left in the buffer by an earlier job's run
    ZERO,    // the buffer's initial zeros
    PREFIX,  // the zero bytes written before the slice
  };
  std::int32_t start = 0;
  std::int32_t length = 0;
  Kind kind = Kind::ZERO;
  // OWN and LEFT: the sources of the group's first piece and of its last,
  // the last piece's length, and how many sectors' pieces it joins.
  ByteSource first;
  ByteSource last;
  std::int32_t lastLength = 0;
  std::int32_t sectors = 0;
};

struct OutputReport {
  const ruraza::ExtractionJob* job = nullptr;
  std::int32_t size = 0;  // of the file: zero bytes and slice
  std::int32_t read = 0;  // bytes the run read in full (ReadSectors' count)
  bool imageFound = false;
  // The whole slice lies within the bytes its own run read in full.
  bool complete = false;
  ruraza::OutputBytes bytes;        // the file as ruraza writes it
  digest::Checksums checksums;      // of `bytes`
  std::vector<OutputPiece> pieces;  // cover 0..size-1 in order
  std::vector<OutputGroup> groups;  // the same, grouped
  std::vector<d88::RunPiece> run;   // every piece the run asked for
  // ruraza writes the file: false when it refuses the disk file
  // (d88::FileVerdict::written) and writes nothing.
  bool written = true;
  // Why the file is not complete (a finding of Scope::CAUSE); meaningless
  // when it is.
  Finding cause;
};

using OutputReports = std::array<OutputReport, JOB_COUNT>;

// Replays the extraction run on an open reader (it selects images and sets
// the sector range as the run does) and reports each output file in the
// table's order, for a disk file judged `verdict`. Reads what the run reads
// and writes nothing.
OutputReports InspectOutputs(d88::D88Reader& reader, const d88::FileVerdict& verdict);

}  // namespace inspect

#endif  // RURAZA_INSPECT_OUTPUT_REPORT_H_
