// libFuzzer target: the input is a D88 file. ruraza-inspect's whole report,
// with every track's sectors, is made of it in both forms: each must stay
// within the report's size bound, the JSON must be valid with a code on
// every problem, both forms must agree on whether the outputs are complete,
// and the pieces of every output must cover it from its first byte to its
// last.

#include <stdlib.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <sstream>

#include "d88/d88_reader.h"
#include "d88/verdict.h"
#include "inspect/output_report.h"
#include "inspect/report.h"

namespace {

// Every problem and note, wherever it stands, has a code of lower-case
// letters, digits and underscores, and words.
bool ProblemsHaveCodes(const nlohmann::json& value) {
  if (value.is_array()) {
    for (const nlohmann::json& each : value) {
      if (!ProblemsHaveCodes(each)) {
        return false;
      }
    }
    return true;
  }
  if (!value.is_object()) {
    return true;
  }
  for (const auto& [key, member] : value.items()) {
    if ((key == "problems" || key == "notes") && member.is_array()) {
      for (const nlohmann::json& problem : member) {
        const std::string code = problem.value("code", "");
        if (code.empty() ||
            code.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos ||
            problem.value("text", "").empty()) {
          return false;
        }
      }
    } else if (!ProblemsHaveCodes(member)) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  d88::D88Reader reader;
  if (!reader.Open(data, size)) {
    abort();  // bytes in memory always open
  }
  inspect::ReportOptions options;
  options.sectors = true;
  const std::uint64_t bound = inspect::ReportSizeBound(static_cast<std::int64_t>(size));

  const d88::FileVerdict verdict = d88::JudgeFile(reader);
  std::ostringstream json;
  const bool complete = inspect::WriteJsonReport(reader, verdict, "fuzz.d88", options, json);
  const std::string document = json.str();
  if (document.size() > bound) {
    abort();
  }
  const nlohmann::json parsed = nlohmann::json::parse(document, nullptr, false);
  if (parsed.is_discarded() || !ProblemsHaveCodes(parsed)) {
    abort();
  }
  std::ostringstream text;
  if (inspect::WriteTextReport(reader, verdict, "fuzz.d88", options, text) != complete ||
      text.str().size() > bound) {
    abort();
  }

  for (const inspect::OutputReport& output : inspect::InspectOutputs(reader, verdict)) {
    std::int32_t covered = 0;
    for (const inspect::OutputPiece& piece : output.pieces) {
      if (piece.start != covered || piece.length <= 0) {
        abort();
      }
      covered += piece.length;
    }
    if (covered != output.size || output.bytes.size() != static_cast<std::size_t>(output.size) ||
        (output.complete && output.read < output.size - output.job->zeroBytes)) {
      abort();
    }
  }
  return 0;
}
