// The page's entry points into ruraza-put (in_memory.h): for the bytes of
// a disk file and of edited output files, or of a sector patch, which the
// page has copied into the module's memory, the report in the page's
// language and what the put makes: the new disk file, verified, its sector
// patch and its BPS patch. The page decides nothing; it offers these.
//
// Use from JavaScript: call _RurazaPut or _RurazaApply, read the report and
// the files through the getters while the result lives, then _RurazaPutFree
// it.

#include <emscripten/emscripten.h>

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "put/in_memory.h"
#include "put/report.h"
#include "put/sector_patch.h"
#include "put/wording.h"
#include "text/language.h"

// What one put gives the page.
struct RurazaPutResult {
  std::string report;  // the JSON report for the page (docs/put-report.md)
  put::InMemoryPut made;
};

namespace {

RurazaPutResult* Finish(put::InMemoryPut made, const char* language) {
  auto* result = new RurazaPutResult;
  std::ostringstream out;
  put::WritePageJsonReport(made.report, text::Language::ForCode(language), out);
  result->report = out.str();
  result->made = std::move(made);
  return result;
}

}  // namespace

extern "C" {

// Puts the edited output files back into the disk file of `size` bytes at
// `bytes`, called `fileName` in the report (UTF-8); the new disk file is
// called `output` there. `files` holds ten numbers, a pointer to each output
// file's bytes and their count, KUV01.BIN first; pointer 0: not supplied.
// Texts in the language of the code `language`. Bytes are read during the
// call only. Free the result with RurazaPutFree.
EMSCRIPTEN_KEEPALIVE RurazaPutResult* RurazaPut(const std::uint8_t* bytes, std::size_t size,
                                                const char* fileName, const char* output,
                                                const char* language, const std::uint32_t* files) {
  put::SuppliedFiles supplied;
  for (std::size_t file = 0; file < put::JOB_COUNT; ++file) {
    const auto* at =
        reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(files[2 * file]));
    if (at != nullptr) {
      supplied[file] = put::OutputBytes(at, at + files[2 * file + 1]);
    }
  }
  return Finish(put::PutInMemory(bytes, size, fileName, supplied, output), language);
}

// Applies the sector patch of `patchSize` bytes at `patch` (called
// `patchName`) to the disk file, as `ruraza-put --apply` does; the rest as
// RurazaPut. A patch that cannot be read gives the report
// {"patch_problem": why, in words}.
EMSCRIPTEN_KEEPALIVE RurazaPutResult* RurazaApply(const std::uint8_t* bytes, std::size_t size,
                                                  const char* fileName, const char* output,
                                                  const char* language, const char* patch,
                                                  std::size_t patchSize, const char* patchName) {
  const put::PatchParse parse = put::ParseSectorPatch(std::string(patch, patchSize));
  if (parse.problem != put::PatchProblem::NONE) {
    auto* result = new RurazaPutResult;
    const nlohmann::ordered_json document{
        {"patch_problem", put::PatchProblemText(parse, text::Language::ForCode(language))}};
    result->report =
        document.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return result;
  }
  return Finish(put::ApplyInMemory(bytes, size, fileName, parse.patch, patchName, output),
                language);
}

// The report's UTF-8 bytes and their count (no zero byte ends them).
EMSCRIPTEN_KEEPALIVE const char* RurazaPutReport(const RurazaPutResult* result) {
  return result->report.data();
}
EMSCRIPTEN_KEEPALIVE std::size_t RurazaPutReportSize(const RurazaPutResult* result) {
  return result->report.size();
}

// What was made (all empty unless the report's result is "written"): 0 the
// new disk file, 1 the sector patch, 2 the BPS patch; their bytes and count.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* RurazaPutMade(const RurazaPutResult* result,
                                                       std::int32_t which) {
  const put::InMemoryPut& made = result->made;
  return which == 0   ? made.disk.data()
         : which == 1 ? reinterpret_cast<const std::uint8_t*>(made.sectorPatch.data())
         : which == 2 ? made.bps.data()
                      : nullptr;
}
EMSCRIPTEN_KEEPALIVE std::size_t RurazaPutMadeSize(const RurazaPutResult* result,
                                                   std::int32_t which) {
  const put::InMemoryPut& made = result->made;
  return which == 0   ? made.disk.size()
         : which == 1 ? made.sectorPatch.size()
         : which == 2 ? made.bps.size()
                      : 0;
}

EMSCRIPTEN_KEEPALIVE void RurazaPutFree(RurazaPutResult* result) { delete result; }

}  // extern "C"
