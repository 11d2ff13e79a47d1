#include "inspect/file_report.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "extract/extraction.h"
#include "inspect/disk_report.h"
#include "text/disk_order.h"
#include "text/language.h"
#include "text/shell_quote.h"
#include "text/shift_jis.h"

namespace inspect {

namespace {

using text::DiskMarker;
using text::DiskMarkerOf;
using text::EscapeControls;
using text::Num;
using text::OutOfOrder;
using text::ShiftJisToUtf8;
using text::SwappedName;
using text::SwapSpan;

using ImageSpan = digest::ByteSpan;  // of an image's bytes in the file

std::string JoinCommand(JoinAdvice advice) {
  switch (advice) {
    case JoinAdvice::POSIX:
      return "cat A.d88 B.d88 > AB.d88";
    case JoinAdvice::WINDOWS:
      return "copy /b A.d88 + B.d88 AB.d88";
    case JoinAdvice::PAGE:
      break;
  }
  return "";
}

Finding OneImage(JoinAdvice advice) {
  NeedImage1 need;
  for (const ruraza::ExtractionJob& job : ruraza::EXTRACTION_JOBS) {
    if (job.image >= 1) {
      need.outputs.emplace_back(job.fileName);
    }
  }
  Finding finding = MakeFinding(Code::ONE_IMAGE, std::move(need));
  finding.command = JoinCommand(advice);
  return finding;
}

// The command that writes the file's images 1, 0 and what follows them, in
// that order, to a new file beside it; none for the page, which has a button.
std::string SwapCommand(const std::string& fileName, const SwapSpan& span, JoinAdvice advice) {
  switch (advice) {
    case JoinAdvice::POSIX:
      return text::SwapCommand(fileName, span, text::CommandShell::POSIX);
    case JoinAdvice::WINDOWS:
      return text::SwapCommand(fileName, span, text::CommandShell::POWERSHELL);
    case JoinAdvice::PAGE:
      break;
  }
  return "";
}

Finding OutOfOrderFinding(const std::string& fileName, const std::string& first,
                          const std::string& second, const SwapSpan& span, JoinAdvice advice) {
  Finding finding = MakeFinding(Code::IMAGES_OUT_OF_ORDER,
                                DisksSwapped{first, DiskMarkerOf(ShiftJisToUtf8(first))->Label(),
                                             second, DiskMarkerOf(ShiftJisToUtf8(second))->Label(),
                                             EscapeControls(SwappedName(fileName))});
  finding.command = SwapCommand(fileName, span, advice);
  finding.splitAt = span.split;
  return finding;
}

// The verdict gives `reason`.
bool Says(const d88::FileVerdict& verdict, d88::VerdictReason reason) {
  return std::find(verdict.reasons.begin(), verdict.reasons.end(), reason) != verdict.reasons.end();
}

}  // namespace

JoinAdvice NativeJoinAdvice() {
#ifdef _WIN32
  return JoinAdvice::WINDOWS;
#else
  return JoinAdvice::POSIX;
#endif
}

FileReport InspectFile(d88::D88Reader& reader, const d88::FileVerdict& verdict,
                       const std::string& fileName, JoinAdvice advice) {
  FileReport report;
  report.size = reader.GetFileSize();
  report.imageCount = reader.GetImageCount();

  std::vector<ImageSpan> spans;
  std::vector<std::string> names;
  std::int64_t nextStart = 0;
  for (std::int32_t index = 0; index < report.imageCount; ++index) {
    if (!reader.SelectImage(index)) {
      spans.push_back(ImageSpan{});
      names.emplace_back();
      continue;
    }
    const std::int64_t offset = reader.GetImageOffset();
    const std::int64_t diskSize = static_cast<std::uint32_t>(reader.GetDiskSize());
    spans.push_back(ImageSpan{offset, std::min(offset + diskSize, report.size)});
    names.emplace_back(reader.GetImageName());
    nextStart = offset + diskSize;
  }

  // Does it look like a D88 file at all, and does ruraza write from it?
  report.looksLikeD88 = verdict.looksLikeD88;
  report.written = verdict.written;
  std::uint32_t firstDiskSize = 0;
  std::vector<Finding> imageProblems;
  if (report.imageCount > 0) {
    const ImageReport first = InspectImage(reader, 0, report.size);
    firstDiskSize = first.diskSize;
    imageProblems = first.problems;
  }
  for (const d88::VerdictReason reason : verdict.reasons) {
    const Code code = CodeOf(reason);
    if (ScopeOf(code) == Scope::FILE) {
      FindingValues values = ForeignFile{verdict.foreign};
      if (code == Code::DISK_SIZE_IMPLAUSIBLE) {
        values = DiskSize{firstDiskSize};
      }
      report.problems.push_back(MakeFinding(code, std::move(values)));
      report.notD88Reasons.push_back(report.problems.back());
      continue;
    }
    for (const Finding& problem : imageProblems) {
      if (problem.code == code) {
        report.notD88Reasons.push_back(problem);
      }
    }
  }

  // The file ends inside its last image. Not said of a file of another kind
  // or a disk size that no disk has: it is not cut, it is no disk.
  const bool noDisk = verdict.foreign != d88::ForeignKind::NONE ||
                      Says(verdict, d88::VerdictReason::DISK_SIZE_IMPLAUSIBLE);
  if (report.imageCount > 0 && !noDisk && nextStart > report.size && report.size >= 0) {
    const std::int32_t last = report.imageCount - 1;
    const std::int64_t missing = nextStart - report.size;
    Finding cut = MakeFinding(Code::FILE_CUT_SHORT);
    cut.image = last;
    cut.missingBytes = missing;
    report.problems.push_back(std::move(cut));
  }

  // The index stops where the next image would start beyond what it can
  // hold, though the file holds a header there.
  const bool indexStopped = report.imageCount > 0 && report.imageCount < d88::MAX_IMAGES &&
                            nextStart > d88::MAX_IMAGE_START &&
                            nextStart + d88::IMAGE_HEADER_SIZE <= report.size;
  if (indexStopped) {
    report.problems.push_back(
        MakeFinding(Code::INDEX_STOPS_AT_2GIB, IndexStop{nextStart, report.imageCount}));
  }
  if (report.looksLikeD88 && report.imageCount == 1 && !indexStopped) {
    // The second disk alone: its name carries a marker after the first.
    const std::optional<DiskMarker> marker = DiskMarkerOf(ShiftJisToUtf8(names[0]));
    if (marker && marker->value > 1) {
      const std::string disk = marker->Label();
      const std::string firstDisk = DiskMarker{marker->kind, 1}.Label();
      report.problems.push_back(
          MakeFinding(Code::LONE_SECOND_DISK, LoneDisk{names[0], disk, firstDisk}));
      report.wrongDisk = disk;
    }
    report.problems.push_back(OneImage(advice));
  }
  if (report.imageCount >= 2 && OutOfOrder(ShiftJisToUtf8(names[0]), ShiftJisToUtf8(names[1]))) {
    const SwapSpan span{spans[1].offset, spans[1].end, report.size};
    report.problems.push_back(OutOfOrderFinding(fileName, names[0], names[1], span, advice));
    report.wrongDisk = DiskMarkerOf(ShiftJisToUtf8(names[0]))->Label();
    report.swapped = true;
  }

  report.imageSpans = spans;
  return report;
}

}  // namespace inspect
