// What the text and the JSON report share beyond the inspection itself: the
// count of bytes written against the report's bound, and the marks the runs
// leave on each image's track map.

#ifndef RURAZA_INSPECT_REPORT_PARTS_H_
#define RURAZA_INSPECT_REPORT_PARTS_H_

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "inspect/disk_report.h"
#include "inspect/file_report.h"
#include "inspect/output_report.h"
#include "inspect/problem.h"
#include "text/language.h"

namespace inspect {

// An output stream that passes everything to another and counts the bytes.
class CountingStream {
 public:
  explicit CountingStream(std::ostream& target) : buffer(target.rdbuf()), stream(&buffer) {}
  CountingStream(const CountingStream&) = delete;
  CountingStream& operator=(const CountingStream&) = delete;

  std::ostream& Stream() { return stream; }
  std::uint64_t Count() const { return buffer.count; }

 private:
  class Buffer : public std::streambuf {
   public:
    explicit Buffer(std::streambuf* target) : target(target) {}
    std::uint64_t count = 0;

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize size) override;
    int sync() override { return target->pubsync(); }

   private:
    std::streambuf* target;
  };

  Buffer buffer;
  std::ostream stream;
};

// What the bytes of the report after the tracks take at most: the remaining
// images' headers, the outputs and the file's problems. The tracks stop
// where they would leave less than this below the bound.
inline constexpr std::uint64_t REPORT_RESERVE = std::uint64_t{256} * 1024;

// How far a report's tracks may go: it lists tracks while they leave
// REPORT_RESERVE bytes below its bound, and no more from the first that
// would not.
class TrackBudget {
 public:
  // For a report written through `counted` with the bound `maxBytes`, or
  // ReportSizeBound(fileSize) when that is 0.
  TrackBudget(const CountingStream& counted, std::uint64_t maxBytes, std::int64_t fileSize);

  // True when `size` more bytes of tracks fit.
  bool Fits(std::uint64_t size) const { return counted.Count() + size <= trackLimit; }

  // The report's bound in bytes.
  std::uint64_t Bound() const { return bound; }

  // Counts the work of listing track `at` (TrackReport::work) in the
  // report's work budget: two units for each byte of the file and 1 MiB,
  // which no report of a real file comes near (a header, WORK_PER_HEADER
  // units, comes with at least 128 bytes of data and 16 of its own). False, with the report cut at
  // `at`, once it would go past it: crafted tracks that say much for few bytes cost time that the
  // byte bound alone does not hold.
  bool Charge(std::uint64_t work, TrackRef at);

  // The first track the report does not list, once there is one.
  std::optional<TrackRef> cut;
  // The cut is the work budget's, not the bound's.
  bool workCut = false;

 private:
  const CountingStream& counted;
  std::uint64_t bound;
  std::uint64_t trackLimit;  // the count of bytes written that the tracks may reach
  std::uint64_t work = 0;
  std::uint64_t workLimit;
};

// The finding report_cut: the report lists no more tracks from `at` on, to
// stay within `bound` bytes: the default bound of a file of `fileSize` bytes
// (ReportSizeBound) or one its caller set. With `work`, to stay within its
// work budget instead (TrackBudget::Charge).
Finding ReportCut(TrackRef at, std::uint64_t bound, std::int64_t fileSize, bool work = false);

// The words of a track's problems and notes in a language, in their order,
// and what listing the track costs in a report's work budget: its walk and
// the bytes of those words.
struct TrackWords {
  std::vector<std::string> problems;
  std::vector<std::string> notes;
  std::uint64_t work = 0;
};
TrackWords WordTrack(const TrackReport& track, const text::Language& language);

// What the track maps charge for a track in their own work budget: its walk
// and the words of the problems of its table entry; the problems of its
// sectors, which a map shows only as '!', cost it nothing.
std::uint64_t MapWork(const TrackReport& track, const text::Language& language);

// The problems and notes of consecutive tracks that say the same, which
// both reports list as one line each for the whole range: the tracks follow
// one another in the track table (no absent track between them) and have
// equal problems and notes (SameFinding), some.
struct TrackRun {
  std::int32_t first = -1;  // -1 for no run
  std::int32_t last = -1;
  std::vector<Finding> problems;
  std::vector<Finding> notes;

  // A run of `track` alone; no run where it has neither problems nor notes.
  static TrackRun Of(const TrackReport& track);
  // True when `track` goes on with this run.
  bool GoesOn(const TrackReport& track) const;
};

// What the runs do in each track of one image: '^' a run reads it, 'x' a run
// stops there, ' ' neither.
using RunMarks = std::array<char, d88::TRACK_COUNT>;
RunMarks MarksFor(const OutputReports& outputs, std::int32_t image);

// True when a script may take ruraza's five files as what the disk holds:
// ruraza writes them, each is complete, and they come from the disks they
// are meant to come from. Files read whole from disks in the wrong order
// (images_out_of_order) or from the second disk alone (lone_second_disk)
// are complete but the wrong files: false. What both reports return.
bool OutputsTakeable(const OutputReports& outputs, const FileReport& file);

// The number of cylinders an image's track map shows: up to the cylinder of
// `lastTrack` (its last track in the table, -1 for none) or of the last
// track the runs mark, whichever is later; 0 when there is neither.
std::int32_t MapCylinders(std::int32_t lastTrack, const RunMarks& marks);

}  // namespace inspect

#endif  // RURAZA_INSPECT_REPORT_PARTS_H_
