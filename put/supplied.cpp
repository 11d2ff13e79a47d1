/*
 * Finds names that miss a wanted one by case alone, and adds refusals to the plan for what the
 * folder lacks. CaseOnlyNames comes first, as its list is handed to RefuseUnsupplied, which uses
 * it only when nothing is supplied or marked.
 */
#include "put/supplied.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace put {

namespace {

// `text` with ASCII letters in upper case.
std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return text;
}

}  // namespace

std::vector<std::string> CaseOnlyNames(const std::string& folder, const SuppliedFiles& supplied,
                                       const std::array<bool, JOB_COUNT>& notFiles) {
  std::vector<std::string> names;
  for (std::size_t file = 0; file < JOB_COUNT; ++file) {
    if (supplied[file] || notFiles[file]) {
      return names;
    }
  }
  std::error_code error;
  std::filesystem::directory_iterator entries(
      std::filesystem::u8path(folder.empty() ? std::string(".") : folder), error);
  // An error ends the walk without a report: a folder that cannot be opened gives an empty list, a
  // later error the names found so far.
  for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    const std::string name = entries->path().filename().u8string();
    for (const ruraza::ExtractionJob& job : ruraza::EXTRACTION_JOBS) {
      // Only the name found is put in upper case, so a match relies on job.fileName being upper
      // case already.
      if (name != job.fileName && Upper(name) == job.fileName) {
        names.push_back(name);
      }
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

void RefuseUnsupplied(const std::string& folder, const std::array<bool, JOB_COUNT>& notFiles,
                      const std::vector<std::string>& caseNames, Plan& plan) {
  // A marked name counts as present, so NOT_A_FILE and NOTHING_SUPPLIED are not both added by one
  // call.
  bool any = false;
  for (std::size_t file = 0; file < JOB_COUNT; ++file) {
    any = any || plan.files[file].supplied;
    if (notFiles[file]) {
      any = true;
      Refusal refusal;
      refusal.code = RefusalCode::NOT_A_FILE;
      refusal.place = Place{static_cast<std::int32_t>(file), ByteRange{}};
      plan.refusals.push_back(refusal);
    }
  }
  if (!any) {
    Refusal refusal;
    refusal.code = RefusalCode::NOTHING_SUPPLIED;
    refusal.folder = folder;
    refusal.names = caseNames;
    plan.refusals.push_back(refusal);
  }
  SettleRefusals(plan);
}

}  // namespace put
