// ruraza-put's text report: which lines it shows, in which order, laid out
// for a terminal; put/wording.h words each line.

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "put/report.h"
#include "put/wording.h"
#include "text/layout.h"

namespace put {

namespace {

// The text report lists this many refusals of one code, and counts the rest.
constexpr std::uint64_t MAX_SHOWN_PER_CODE = 10;

// Writes one line of the report: `text` broken at `columns` columns, its
// lines after the first `indent` spaces in.
class Lines {
 public:
  Lines(std::ostream& out, std::size_t columns) : out(out), columns(columns) {}

  // A line of its own.
  void Line(const std::string& text) { out << text::Wrap(text, 0, columns) << '\n'; }
  // A line of its own whose lines after the first stand four spaces in.
  void Hanging(const std::string& text) { out << text::Wrap(text, 4, columns) << '\n'; }
  // A line of a list under the line before.
  void Item(const std::string& text) { out << text::Wrap("  " + text, 4, columns) << '\n'; }

 private:
  std::ostream& out;
  std::size_t columns;
};

// The patch files written, one line each.
void WritePatchLines(const PutReport& report, const text::Language& language, Lines& lines) {
  if (!report.shared.sectorPatch.empty()) {
    lines.Line(SectorPatchLine(report, language));
  }
  if (!report.shared.bps.empty()) {
    lines.Line(BpsPatchLine(report, language));
  }
}

}  // namespace

void WriteTextReport(const PutReport& report, const text::Language& language, std::ostream& out,
                     std::size_t lineColumns) {
  const Plan& plan = report.plan;
  Lines lines(out, lineColumns);
  lines.Line(DiskLine(report, language));
  if (report.apply && !report.apply->sectors.empty()) {
    lines.Line(PatchLine(*report.apply, language));
  }

  if (ListsFiles(report)) {
    for (std::size_t file = 0; file < JOB_COUNT; ++file) {
      lines.Item(FileLine(plan, file, language));
    }
  }

  for (const Warning& warning : plan.warnings) {
    lines.Hanging(WarningLine(warning, language));
  }
  if (plan.outcome == Outcome::REFUSED) {
    lines.Line(ResultLine(report, language));
    // Ten places of a code at most; the rest are counted.
    std::vector<std::pair<RefusalCode, std::uint64_t>> shown;
    for (const Refusal& refusal : plan.refusals) {
      auto code = std::find_if(shown.begin(), shown.end(),
                               [&](const auto& entry) { return entry.first == refusal.code; });
      if (code == shown.end()) {
        code = shown.insert(shown.end(), {refusal.code, 0});
      }
      if (++code->second <= MAX_SHOWN_PER_CODE) {
        lines.Item(std::string(CodeName(refusal.code)) + ": " + RefusalText(refusal, language));
      }
    }
    for (const auto& [code, count] : shown) {
      if (count > MAX_SHOWN_PER_CODE) {
        lines.Item(std::string(CodeName(code)) + ": " +
                   MoreText(count - MAX_SHOWN_PER_CODE, language));
      }
    }
    return;
  }
  if (plan.outcome == Outcome::NOTHING_TO_CHANGE) {
    lines.Line(ResultLine(report, language));
    if (Written(report)) {
      lines.Line(WrittenLine(report, language));
    }
    return;
  }

  if (report.apply) {
    for (const NamedSector& named : report.apply->sectors) {
      if (named.state == SectorState::APPLIED) {
        lines.Line(AppliedLine(named, language));
      }
    }
  }
  if (!plan.sectors.empty()) {
    lines.Line(SectorsHeading(language));
  }
  for (const TouchedSector& touched : plan.sectors) {
    lines.Item(SectorLine(touched, language));
  }
  lines.Line(ResultLine(report, language));
  if (!report.before.sha1.empty()) {
    lines.Line(BeforeLine(report, language));
  }
  if (!Written(report) && (!report.shared.sectorPatch.empty() || !report.shared.bps.empty())) {
    WritePatchLines(report, language, lines);
    lines.Line(PatchesOnlyLine(report, language));
    return;
  }
  if (!Written(report)) {
    lines.Line(PlanOnlyLine(report, language));
    return;
  }
  if (!report.write.after.sha1.empty()) {
    lines.Line(AfterLine(report, language));
  }
  lines.Line(WrittenLine(report, language));
  if (report.target.kind == Target::Kind::IN_PLACE) {
    lines.Line(BackupLine(report, language));
  }
  WritePatchLines(report, language, lines);
}

}  // namespace put
