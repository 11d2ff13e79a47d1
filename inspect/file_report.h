// The disk file as a whole: its checksums and those of its images, whether
// it looks like a D88 disk image at all, and the problems of the file (no
// image, only one, images out of order, an index that stops at 2 GiB).

#ifndef RURAZA_INSPECT_FILE_REPORT_H_
#define RURAZA_INSPECT_FILE_REPORT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "d88/d88_reader.h"
#include "inspect/checksum.h"
#include "inspect/language.h"
#include "inspect/problem.h"

namespace inspect {

// How a report tells the user to join two disk files into one.
enum class JoinAdvice {
  POSIX,    // cat A.d88 B.d88 > AB.d88
  WINDOWS,  // copy /b A.d88 + B.d88 AB.d88
  PAGE,     // choose both files together (the page joins them)
};

// The advice for the system this program was built for.
JoinAdvice NativeJoinAdvice();

struct FileReport {
  std::int64_t size = 0;
  std::int32_t imageCount = 0;
  Checksums checksums;  // of the whole file
  // Of each image's bytes: from its offset for its disk size, cut at the end
  // of the file.
  std::vector<Checksums> imageChecksums;
  // The file holds at least one image, and image 0's media type and
  // write-protect byte are known values and its disk size is at least the
  // header's: what any real D88 file has. Reports of files that do not look
  // like one open by saying so, with the reasons, and give no join advice.
  bool looksLikeD88 = false;
  std::vector<Problem> notD88Reasons;  // why not (texts of image 0's or the file's problems)
  // Of the file: no_image, one_image, index_stops_at_2gib, images_out_of_order.
  std::vector<Problem> problems;
};

// Reports on the file open in `reader` (it selects images; the selection is
// left to the caller). Reads every byte of the file once when this build has
// checksums, and the image headers otherwise.
FileReport InspectFile(d88::D88Reader& reader, JoinAdvice advice, const Language& language);

}  // namespace inspect

#endif  // RURAZA_INSPECT_FILE_REPORT_H_
