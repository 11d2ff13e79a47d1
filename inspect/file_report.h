// The disk file as a whole: its checksums and those of its images, whether
// it looks like a D88 disk image at all, whether ruraza writes its files from
// it, and the problems of the file (no image, an archive or another kind of
// file, a file cut short, only one image or the second disk alone, images out
// of order, an index that stops at 2 GiB).

#ifndef RURAZA_INSPECT_FILE_REPORT_H_
#define RURAZA_INSPECT_FILE_REPORT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "d88/d88_reader.h"
#include "d88/verdict.h"
#include "digest/checksum.h"
#include "inspect/problem.h"

namespace inspect {

// How a report tells the user to join two disk files into one, or to put
// the two disks of one file the other way round.
enum class JoinAdvice {
  POSIX,    // cat A.d88 B.d88 > AB.d88; (tail -c +N F; head -c N F) > F-swapped.d88
  WINDOWS,  // copy /b A.d88 + B.d88 AB.d88; a PowerShell line that swaps them
  PAGE,     // choose both files together, or the page's "Swap the disks and download"
};

// The advice for the system this program was built for.
JoinAdvice NativeJoinAdvice();

struct FileReport {
  std::int64_t size = 0;
  std::int32_t imageCount = 0;
  // Where each image's bytes lie in the file, as its checksums take them:
  // from its offset for its disk size, cut at the end of the file (0..0 for
  // an image whose header can no longer be read). Images follow one
  // another without overlapping: the spans are in file order, as
  // digest::StartChecksums takes them.
  std::vector<digest::ByteSpan> imageSpans;
  // The file's verdict (d88/verdict.h says what decides it): whether it
  // looks like a D88 disk image, and whether ruraza writes its files from
  // it. Reports of files that do not look like one open by saying so, with
  // the reasons, and give no join advice.
  bool looksLikeD88 = false;
  bool written = false;
  // Why not: the file's findings and image 0's that say so (ScopeOf tells
  // which), in the verdict's order.
  std::vector<Finding> notD88Reasons;
  // Of the file: no_image, archive_file, other_file_type,
  // disk_size_implausible, file_cut_short, index_stops_at_2gib, one_image,
  // lone_second_disk, images_out_of_order.
  std::vector<Finding> problems;
  // The disk marker of image 0's name that the outputs are not from: the
  // second disk alone (lone_second_disk), or disks in the wrong order
  // (images_out_of_order); empty when neither.
  std::string wrongDisk;
  bool swapped = false;  // images_out_of_order
};

// Reports on the file called `fileName` that is open in `reader` (it
// selects images; the selection is left to the caller) and judged
// `verdict`; commands in the problems name that file. Reads the image
// headers; the checksums are digest::StartChecksums'.
FileReport InspectFile(d88::D88Reader& reader, const d88::FileVerdict& verdict,
                       const std::string& fileName, JoinAdvice advice);

}  // namespace inspect

#endif  // RURAZA_INSPECT_FILE_REPORT_H_
