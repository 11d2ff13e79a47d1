// Problems and notes of a report: a stable code for scripts, tests and
// translators, and the words for a person.

#ifndef RURAZA_INSPECT_PROBLEM_H_
#define RURAZA_INSPECT_PROBLEM_H_

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace inspect {

// A track of an image.
struct TrackRef {
  std::int32_t image = 0;
  std::int32_t track = 0;
};

struct Problem {
  // Lower-case snake_case, never changed once published (docs/json-report.md
  // lists them all).
  std::string code;
  // The problem in words, in the report's language.
  std::string text;
  // A command line that the text refers to (how to join two disk files);
  // empty when there is none.
  std::string command;
  // walk_revisits: the track under which the sectors that the walk meets
  // were listed, and the file offset of the header where it meets them.
  // walk_enters_sector_data: the file offset alone (of the first header
  // inside bytes listed before).
  std::optional<TrackRef> listedIn;
  std::int64_t fileOffset = -1;
  // report_cut: the first track the report does not list.
  std::optional<TrackRef> firstUnlisted;
  // file_cut_short: the image the file ends in, and how many of its bytes
  // (by its disk size) the file lacks.
  std::optional<std::int32_t> image;
  std::int64_t missingBytes = -1;
  // images_out_of_order: the file offset of image 1, where the file is split
  // to put the disks the other way round.
  std::int64_t splitAt = -1;
};

inline Problem MakeProblem(const char* code, std::string text) {
  Problem problem;
  problem.code = code;
  problem.text = std::move(text);
  return problem;
}

}  // namespace inspect

#endif  // RURAZA_INSPECT_PROBLEM_H_
