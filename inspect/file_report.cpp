#include "inspect/file_report.h"

#include <algorithm>
#include <utility>

#include "extract/extraction.h"
#include "inspect/disk_order.h"
#include "inspect/disk_report.h"
#include "inspect/shift_jis.h"

namespace inspect {

namespace {

using ImageSpan = ByteSpan;  // of an image's bytes in the file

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

std::string JobList(const std::vector<std::string>& names, const Language& language) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) {
      // The separators of a list: ", " between items, " and " before the last.
      text += i + 1 == names.size() ? language.Format(" and ") : language.Format(", ");
    }
    text += names[i];
  }
  return text;
}

Problem OneImage(JoinAdvice advice, const Language& language) {
  std::vector<std::string> needing;
  for (const ruraza::ExtractionJob& job : ruraza::EXTRACTION_JOBS) {
    if (job.image >= 1) {
      needing.push_back(job.fileName);
    }
  }
  Problem problem = MakeProblem("one_image", "");
  const std::string files = JobList(needing, language);
  if (advice == JoinAdvice::PAGE) {
    problem.text = language.Plural(
        "This file holds only one disk image. ruraza reads images 0 and 1, the first and the "
        "second disk of one D88 file: %1$s needs image 1, which is missing. If disk B was saved "
        "to a file of its own, choose both files together, disk A first.",
        "This file holds only one disk image. ruraza reads images 0 and 1, the first and the "
        "second disk of one D88 file: %1$s need image 1, which is missing. If disk B was saved "
        "to a file of its own, choose both files together, disk A first.",
        needing.size(), {files});
  } else {
    problem.text = language.Plural(
        "This file holds only one disk image. ruraza reads images 0 and 1, the first and the "
        "second disk of one D88 file: %1$s needs image 1, which is missing. If each disk is a "
        "file of its own, join them into one, first disk first:",
        "This file holds only one disk image. ruraza reads images 0 and 1, the first and the "
        "second disk of one D88 file: %1$s need image 1, which is missing. If each disk is a "
        "file of its own, join them into one, first disk first:",
        needing.size(), {files});
    problem.command = JoinCommand(advice);
  }
  return problem;
}

Problem OutOfOrderProblem(const std::string& first, const std::string& second, JoinAdvice advice,
                          const Language& language) {
  Problem problem = MakeProblem("images_out_of_order", "");
  const std::string firstDisk =
      language.Format("disk %1$s", {DiskMarkerOf(ShiftJisToUtf8(first))->Label()});
  const std::string secondDisk =
      language.Format("disk %1$s", {DiskMarkerOf(ShiftJisToUtf8(second))->Label()});
  const std::initializer_list<std::string> args = {ShiftJisToPrintable(first), firstDisk,
                                                   ShiftJisToPrintable(second), secondDisk};
  if (advice == JoinAdvice::PAGE) {
    problem.text = language.Format(
        "Image 0 \"%1$s\" is named as %2$s and image 1 \"%3$s\" as %4$s: the disks are in the "
        "wrong order, so ruraza takes its files from the wrong disks. If the two disks came from "
        "two files, swap disks A and B; otherwise join the disks the other way round.",
        args);
  } else {
    problem.text = language.Format(
        "Image 0 \"%1$s\" is named as %2$s and image 1 \"%3$s\" as %4$s: the disks are in the "
        "wrong order, so ruraza takes its files from the wrong disks. Join the two disks the "
        "other way round, the first disk first:",
        args);
    problem.command = JoinCommand(advice);
  }
  return problem;
}

}  // namespace

JoinAdvice NativeJoinAdvice() {
#ifdef _WIN32
  return JoinAdvice::WINDOWS;
#else
  return JoinAdvice::POSIX;
#endif
}

FileReport InspectFile(d88::D88Reader& reader, JoinAdvice advice, const Language& language) {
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

  // Does it look like a D88 file at all?
  if (report.imageCount == 0) {
    report.problems.push_back(MakeProblem(
        "no_image",
        language.Format("This file holds no disk image: it is not a D88 file, or it ends inside "
                        "the first image header (%1$s bytes).",
                        {Num(d88::IMAGE_HEADER_SIZE)})));
    report.notD88Reasons.push_back(report.problems.back());
  } else {
    const ImageReport first = InspectImage(reader, 0, report.size, language);
    for (const Problem& problem : first.problems) {
      if (problem.code == "media_type_unknown" || problem.code == "write_protect_unknown" ||
          problem.code == "disk_size_below_header" || problem.code == "header_unreadable") {
        report.notD88Reasons.push_back(problem);
      }
    }
  }
  report.looksLikeD88 = report.imageCount > 0 && report.notD88Reasons.empty();

  // The index stops where the next image would start beyond what it can
  // hold, though the file holds a header there.
  const bool indexStopped = report.imageCount > 0 && report.imageCount < d88::MAX_IMAGES &&
                            nextStart > d88::MAX_IMAGE_START &&
                            nextStart + d88::IMAGE_HEADER_SIZE <= report.size;
  if (indexStopped) {
    report.problems.push_back(MakeProblem(
        "index_stops_at_2gib",
        language.Format("The file goes on past 2 GiB, where the index of its images stops: the "
                        "next image would start at offset %1$s, which the index cannot hold "
                        "(above %2$s). ruraza and this report see only the %3$s images before "
                        "it.",
                        {Num(nextStart), Num(d88::MAX_IMAGE_START), Num(report.imageCount)})));
  }
  if (report.looksLikeD88 && report.imageCount == 1 && !indexStopped) {
    report.problems.push_back(OneImage(advice, language));
  }
  if (report.imageCount >= 2 && OutOfOrder(ShiftJisToUtf8(names[0]), ShiftJisToUtf8(names[1]))) {
    report.problems.push_back(OutOfOrderProblem(names[0], names[1], advice, language));
  }

  // Checksums: the file and each image in one pass. Images follow one
  // another without overlapping, so their spans are in file order.
  if (HaveChecksums() && report.size >= 0) {
    FileChecksums sums =
        ChecksumFile([&](std::int64_t at, std::uint8_t* bytes,
                         std::int32_t length) { return reader.ReadFileBytes(at, bytes, length); },
                     report.size, spans);
    report.checksums = sums.file;
    report.imageChecksums = std::move(sums.spans);
  } else {
    report.imageChecksums.resize(spans.size());
  }
  return report;
}

}  // namespace inspect
