/*
 * Judges a file by its first bytes and by what the reader reports of image 0. Reasons are gathered
 * in the enum's order and looksLikeD88 means there are none, while `written` has its own tests: an
 * unknown media type alone clears the first and not the second.
 */
#include "d88/verdict.h"

#include <array>
#include <cstddef>

#include "d88/d88_layout.h"

namespace d88 {

FileVerdict JudgeFile(D88Reader& reader) {
  FileVerdict verdict;
  const std::int32_t imageCount = reader.GetImageCount();
  // Image 0 starts the file: its header is the file's first bytes.
  std::array<std::uint8_t, IMAGE_HEADER_SIZE> start{};
  const std::int32_t got = reader.ReadFileBytes(0, start.data(), IMAGE_HEADER_SIZE);
  // A negative count would become a huge size in the cast; as 0 it matches no signature.
  verdict.foreign = SniffForeignKind(start.data(), got > 0 ? static_cast<std::size_t>(got) : 0);
  const bool archive = IsArchive(verdict.foreign);

  std::vector<VerdictReason>& reasons = verdict.reasons;
  if (imageCount == 0) {
    reasons.push_back(VerdictReason::NO_IMAGE);
  }
  if (verdict.foreign != ForeignKind::NONE) {
    reasons.push_back(archive ? VerdictReason::ARCHIVE_FILE : VerdictReason::OTHER_FILE_TYPE);
  }
  if (imageCount > 0) {
    if (!reader.SelectImage(0)) {
      reasons.push_back(VerdictReason::HEADER_UNREADABLE);
    } else {
      // Compared unsigned, a negative size counts as huge: -1 becomes 4294967295 and is reported
      // as implausible, not as below the header.
      const auto diskSize = static_cast<std::uint32_t>(reader.GetDiskSize());
      if (diskSize < static_cast<std::uint32_t>(IMAGE_HEADER_SIZE)) {
        reasons.push_back(VerdictReason::DISK_SIZE_BELOW_HEADER);
      }
      if (!IsKnownMediaType(reader.GetMediaType())) {
        reasons.push_back(VerdictReason::MEDIA_TYPE_UNKNOWN);
      }
      if (!IsKnownWriteProtect(reader.GetWriteProtect())) {
        reasons.push_back(VerdictReason::WRITE_PROTECT_UNKNOWN);
      }
      if (diskSize > MAX_PLAUSIBLE_DISK_SIZE) {
        reasons.push_back(VerdictReason::DISK_SIZE_IMPLAUSIBLE);
      }
    }
  }
  verdict.looksLikeD88 = reasons.empty();
  // The header bytes count against the file only when all were read, since a short read leaves
  // zeros in `start`.
  verdict.written = imageCount > 0 && !archive &&
                    !(got == IMAGE_HEADER_SIZE && HeaderIsPlainlyNoDisk(start.data()));
  return verdict;
}

}  // namespace d88
