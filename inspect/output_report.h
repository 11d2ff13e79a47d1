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
#include "extract/byte_sources.h"
#include "extract/extraction.h"
#include "inspect/checksum.h"
#include "inspect/language.h"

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
  // "bytes 0..2047: image 1 track 7 C3 H1 R6..R9", in the report's language.
  std::string text;
};

// Why an output file is not complete: a stable code and the words.
//   image_missing          the file holds no image of that number
//   track_table_ends       the run goes past the last track of the table
//   track_absent           the track's table entry is 0
//   track_offset_unusable  the entry has its top bit set or lies beyond the disk size
//   track_beyond_file      the track starts at or beyond the end of the file
//   file_ends_in_track     the file ends inside the track before the sector
//   no_sectors             the track's first header has a sector count of 0
//   no_such_sector         the track holds no sector of the ID asked for
//   sector_short           the sector holds fewer bytes than the run asks
//   file_ends_in_sector    the file ends inside the sector's data
//   run_reads_too_little   the run ends without a piece it could not read
struct OutputCause {
  std::string code;  // empty when the file is complete
  std::string text;
};

struct OutputReport {
  const ruraza::ExtractionJob* job = nullptr;
  std::int32_t size = 0;  // of the file: zero bytes and slice
  std::int32_t read = 0;  // bytes the run read in full (ReadSectors' count)
  bool imageFound = false;
  // The whole slice lies within the bytes its own run read in full.
  bool complete = false;
  ruraza::OutputBytes bytes;        // the file as ruraza writes it
  Checksums checksums;              // of `bytes`
  std::vector<OutputPiece> pieces;  // cover 0..size-1 in order
  std::vector<OutputGroup> groups;  // the same, grouped
  std::vector<d88::RunPiece> run;   // every piece the run asked for
  // ruraza writes the file: false when it refuses the disk file
  // (FileVerdict::written) and writes nothing.
  bool written = true;
  // Why the file is not complete; code and text empty when it is.
  OutputCause cause;
};

using OutputReports = std::array<OutputReport, JOB_COUNT>;

// Replays the extraction run on an open reader (it selects images and sets
// the sector range as the run does) and reports each output file in the
// table's order, with texts in `language`. Reads what the run reads and
// writes nothing.
OutputReports InspectOutputs(d88::D88Reader& reader, const Language& language);

}  // namespace inspect

#endif  // RURAZA_INSPECT_OUTPUT_REPORT_H_
