// libFuzzer target: the input is a D88 file. ruraza-inspect's whole report,
// with every track's sectors, is made of it in both forms: the JSON must be
// valid, both forms must agree on whether the outputs are complete, and the
// pieces of every output must cover it from its first byte to its last.

#include <stdlib.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <sstream>

#include "d88/d88_reader.h"
#include "fuzz/scratch_file.h"
#include "inspect/output_report.h"
#include "inspect/report.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::WriteScratch(data, size);
  d88::D88Reader reader;
  if (!reader.Open(fuzz::ScratchPath().c_str())) {
    abort();  // a readable regular file always opens
  }
  inspect::ReportOptions options;
  options.sectors = true;

  std::ostringstream json;
  const bool complete = inspect::WriteJsonReport(reader, "fuzz.d88", options, json);
  if (!nlohmann::json::accept(json.str())) {
    abort();
  }
  std::ostringstream text;
  if (inspect::WriteTextReport(reader, "fuzz.d88", options, text) != complete) {
    abort();
  }

  for (const inspect::OutputReport& output : inspect::InspectOutputs(reader, options.language)) {
    std::int32_t covered = 0;
    for (const inspect::OutputPiece& piece : output.pieces) {
      if (piece.start != covered || piece.length <= 0) {
        abort();
      }
      covered += piece.length;
    }
    if (covered != output.size ||
        (output.complete && output.read < output.size - output.job->zeroBytes)) {
      abort();
    }
  }
  return 0;
}
