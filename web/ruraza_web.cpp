// The page's one entry point into the core: the inspector's JSON report,
// the runs behind it, and ruraza's five files, all for one disk file that
// the page has put in the module's in-memory file system.
//
// One module instance serves one disk file: ruraza's work buffer lives as
// long as the process and is never cleared, so a second disk in the same
// instance would carry bytes of the first into its files.

#include <emscripten/emscripten.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "d88/d88_layout.h"
#include "d88/d88_reader.h"
#include "inspect/disk_report.h"
#include "inspect/output_report.h"
#include "inspect/report.h"
#include "tool/extraction.h"

namespace {

using Json = nlohmann::ordered_json;

// As ruraza-inspect reads a file: straight through, in large pieces.
constexpr std::int32_t REPORT_STREAM_BUFFER_SIZE = 128 * 1024;

// What the page draws beside the report: the names of the media types, the
// header size (to say why a file holds no image), which image each output's
// run reads, and every piece of sectors the run asks for (as the text
// report's track map marks them) with the bytes the file delivered.
Json RunsJson(d88::D88Reader& reader) {
  Json mediaNames = Json::object();
  for (std::int32_t type = 0; type < 256; ++type) {
    const std::string name = inspect::MediaTypeName(type);
    if (!name.empty()) {
      mediaNames[std::to_string(type)] = name;
    }
  }
  const inspect::OutputReports outputs = inspect::InspectOutputs(reader, inspect::Language());
  Json runs = Json::array();
  for (const inspect::OutputReport& output : outputs) {
    Json pieces = Json::array();
    for (const d88::RunPiece& piece : output.run) {
      pieces.push_back(Json{{"track", piece.address.track},
                            {"c", piece.address.c},
                            {"h", piece.address.h},
                            {"r", piece.address.r},
                            {"n", piece.address.n},
                            {"length", piece.length},
                            {"delivered", piece.delivered}});
    }
    runs.push_back(Json{{"file", output.job->fileName},
                        {"image", output.job->image},
                        {"image_found", output.imageFound},
                        {"pieces", std::move(pieces)}});
  }
  return Json{{"image_header_size", d88::IMAGE_HEADER_SIZE},
              {"media_names", std::move(mediaNames)},
              {"runs", std::move(runs)}};
}

}  // namespace

extern "C" {

// Reads the disk file at `diskPath` and writes, in the folder `outputDir`
// (which must exist): report.json, ruraza-inspect's JSON report with every
// track's sectors, naming the file `fileName`; runs.json (RunsJson); and
// ruraza's five files, exactly as the native program writes them from the
// same bytes, with its messages in messages.txt. Returns 0 when all of that
// is written, 1 when the disk file cannot be opened, 2 when an output could
// not be written. Call it once per module instance.
EMSCRIPTEN_KEEPALIVE int RurazaRun(const char* diskPath, const char* fileName,
                                   const char* outputDir) {
  const std::string folder = outputDir;
  {
    d88::D88Reader reader(REPORT_STREAM_BUFFER_SIZE);
    if (!reader.Open(diskPath)) {
      return 1;
    }
    std::ofstream report(folder + "/report.json", std::ios::binary);
    inspect::ReportOptions options;
    options.sectors = true;
    options.advice = inspect::JoinAdvice::PAGE;
    inspect::WriteJsonReport(reader, fileName, options, report);
    std::ofstream runs(folder + "/runs.json", std::ios::binary);
    runs << RunsJson(reader).dump();
    if (!report.flush() || !runs.flush()) {
      return 2;
    }
  }

  // As `cd outputDir && ruraza diskPath`, with ruraza's own default reader.
  d88::D88Reader reader;
  if (!reader.Open(diskPath)) {
    return 1;
  }
  if (chdir(outputDir) != 0) {
    return 2;
  }
  std::ostringstream messages;
  const bool written = ruraza::RunExtraction(reader, diskPath, messages, messages);
  std::ofstream("messages.txt", std::ios::binary) << messages.str();
  return written ? 0 : 2;
}

}  // extern "C"
