/*
 * Derives the report's basic facts from the plan's outcome and the write result, and changes
 * neither.
 */
#include "put/report.h"

namespace put {

const char* ResultName(const PutReport& report) {
  switch (report.plan.outcome) {
    case Outcome::REFUSED:
      return "refused";
    case Outcome::NOTHING_TO_CHANGE:
      // With -o, unchanged edited files still produce a verified copy, so Written() can hold while
      // the result is "nothing_to_change".
      return report.apply ? "already_applied" : "nothing_to_change";
    case Outcome::CHANGES:
      break;
  }
  return Written(report) ? "written" : "plan";
}

bool Written(const PutReport& report) { return report.writeAsked && report.write.ok; }

std::int64_t ChangedBytes(const PutReport& report) {
  return static_cast<std::int64_t>(report.plan.changes.size());
}

bool ListsFiles(const PutReport& report) {
  const Plan& plan = report.plan;
  // A second refusal beside NOT_D88 keeps the file list.
  return !report.apply && !(plan.outcome == Outcome::REFUSED && plan.refusals.size() == 1 &&
                            plan.refusals.front().code == RefusalCode::NOT_D88);
}

}  // namespace put
