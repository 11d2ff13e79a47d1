// ruraza-put's text report: which lines it shows, in which order, laid out
// for a terminal; put/wording.h words each line.

#include <ostream>
#include <string>

#include "put/report.h"
#include "put/wording.h"
#include "text/layout.h"

namespace put {

namespace {

// Writes one line of the report: `text` broken at `columns` columns, its
// lines after the first `indent` spaces in.
class Lines {
 public:
  Lines(std::ostream& out, std::size_t columns) : out(out), columns(columns) {}

  // A line of its own.
  void Line(const std::string& text) { out << text::Wrap(text, 0, columns) << '\n'; }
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

  if (plan.outcome == Outcome::REFUSED) {
    lines.Line(ResultLine(report, language));
    for (const Refusal& refusal : plan.refusals) {
      lines.Item(std::string(CodeName(refusal.code)) + ": " + RefusalText(refusal, language));
    }
    return;
  }
  if (plan.outcome == Outcome::NOTHING_TO_CHANGE) {
    lines.Line(ResultLine(report, language));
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
