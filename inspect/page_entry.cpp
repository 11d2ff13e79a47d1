// The page's entry point into ruraza-inspect. For the bytes of a disk file,
// which the page has copied into the module's memory: the JSON report, in the
// page's language, and ruraza's five files, made by the same code as the
// programs' from the same bytes.
//
// One instance serves any number of disk files: every inspection opens a
// reader of its own on the bytes it is given, and every extraction runs with
// a work buffer of its own, all zeros at its start, as in a new process.
//
// Use from JavaScript: put the disk file's bytes in memory got with
// _malloc, call _RurazaInspect, read the report and the files through the
// getters while the result lives, then _RurazaFree it (and _free the bytes
// when no inspection needs them any more).

#include <emscripten/emscripten.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <streambuf>
#include <string>

#include "d88/d88_reader.h"
#include "d88/verdict.h"
#include "extract/extraction.h"
#include "inspect/report.h"
#include "text/language.h"

namespace {

// Appends what is written to a string, which then needs no copy.
class StringSink : public std::streambuf {
 public:
  explicit StringSink(std::string& text) : text(text) {}

 protected:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      text += traits_type::to_char_type(c);
    }
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* bytes, std::streamsize size) override {
    text.append(bytes, static_cast<std::size_t>(size));
    return size;
  }

 private:
  std::string& text;
};

}  // namespace

// What one inspection gives the page.
struct RurazaResult {
  std::string report;  // the JSON report
  std::array<ruraza::OutputBytes, ruraza::JOB_COUNT> files;
};

extern "C" {

// Inspects the `size` bytes at `bytes`, the whole disk file, called
// `fileName` (UTF-8) in the report. The report is ruraza-inspect's JSON
// report with every track's sectors and the page's join advice, its texts in
// the language of the code `language` ("ja", "en"; English for any other),
// at most `maxReportBytes` bytes and the report's own bound, whichever is
// less: beyond it the report lists no more tracks (report_cut). The files
// are ruraza's five, in its order, as it would write them. The bytes are
// read during the call only. Returns nullptr for a null `bytes` with a size
// above 0; free the result with RurazaFree.
EMSCRIPTEN_KEEPALIVE RurazaResult* RurazaInspect(const std::uint8_t* bytes, std::size_t size,
                                                 const char* fileName, const char* language,
                                                 std::uint32_t maxReportBytes) {
  d88::D88Reader reader;
  if (!reader.Open(bytes, size)) {
    return nullptr;
  }
  auto* result = new RurazaResult;
  inspect::ReportOptions options;
  options.sectors = true;
  options.language = text::Language::ForCode(language);
  options.advice = inspect::JoinAdvice::PAGE;
  options.maxBytes =
      std::min<std::uint64_t>(maxReportBytes, inspect::ReportSizeBound(reader.GetFileSize()));
  StringSink sink(result->report);
  std::ostream out(&sink);
  inspect::WriteJsonReport(reader, d88::JudgeFile(reader), fileName, options, out);
  result->files = ruraza::ExtractFiles(reader);
  return result;
}

// The report's UTF-8 bytes and their count (no zero byte ends them).
EMSCRIPTEN_KEEPALIVE const char* RurazaReport(const RurazaResult* result) {
  return result->report.data();
}
EMSCRIPTEN_KEEPALIVE std::size_t RurazaReportSize(const RurazaResult* result) {
  return result->report.size();
}

// The bytes of file `index` (0 for KUV01.BIN .. 4 for KUV05.BIN, as in the
// report's outputs) and their count; nullptr and 0 for another index.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* RurazaFile(const RurazaResult* result,
                                                    std::int32_t index) {
  return index >= 0 && static_cast<std::size_t>(index) < result->files.size()
             ? result->files[static_cast<std::size_t>(index)].data()
             : nullptr;
}
EMSCRIPTEN_KEEPALIVE std::size_t RurazaFileSize(const RurazaResult* result, std::int32_t index) {
  return index >= 0 && static_cast<std::size_t>(index) < result->files.size()
             ? result->files[static_cast<std::size_t>(index)].size()
             : 0;
}

EMSCRIPTEN_KEEPALIVE void RurazaFree(RurazaResult* result) { delete result; }

}  // extern "C"
