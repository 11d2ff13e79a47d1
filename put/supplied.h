// What the folder of edited files offers besides the files themselves:
// names that are no regular file (refused as not_a_file, never left out in
// silence), and, when none of the five files is there, the refusal that
// says so (nothing_supplied), naming the files whose names differ from one
// of the five only in case.

#ifndef RURAZA_PUT_SUPPLIED_H_
#define RURAZA_PUT_SUPPLIED_H_

#include <array>
#include <string>
#include <vector>

#include "put/plan.h"

namespace put {

// The names of the files in `folder` (as given; empty for the current
// folder) that differ from one of the five only in case, sorted; none when
// one of the five is there (supplied, or marked in `notFiles`).
std::vector<std::string> CaseOnlyNames(const std::string& folder, const SuppliedFiles& supplied,
                                       const std::array<bool, JOB_COUNT>& notFiles);

// Adds a not_a_file refusal for each file marked in `notFiles`, and
// nothing_supplied when no file is supplied and none is marked (with
// `folder` and `caseNames`); settles the plan's refusals.
void RefuseUnsupplied(const std::string& folder, const std::array<bool, JOB_COUNT>& notFiles,
                      const std::vector<std::string>& caseNames, Plan& plan);

}  // namespace put

#endif  // RURAZA_PUT_SUPPLIED_H_
