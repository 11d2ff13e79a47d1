// What a file that is offered as a D88 file plainly is not: an archive or a
// file of another known type (by the signature its first bytes carry), or an
// image header whose bytes no disk has. The checks look at bytes only; what
// follows from them (a refusal, a report) is the caller's.

#ifndef RURAZA_D88_FILE_KIND_H_
#define RURAZA_D88_FILE_KIND_H_

#include <cstddef>
#include <cstdint>

namespace d88 {

// Files people mistake for disk images, by their signature.
enum class ForeignKind {
  NONE,  // no signature known here: maybe a D88 file
  // Archives, which may hold a disk image: unpack them first.
  ZIP,
  LZH,
  SEVEN_ZIP,
  RAR,
  GZIP,
  CAB,
  // Other files.
  PNG,
  JPEG,
  PDF,
};

// Bytes a signature needs at most: SniffForeignKind looks at no more.
inline constexpr std::size_t SIGNATURE_BYTES = 8;

// The kind whose signature the first `size` bytes at `start` carry (a
// shorter file carries none that it cannot hold whole). NONE for anything
// else, including a null `start`.
ForeignKind SniffForeignKind(const std::uint8_t* start, std::size_t size);

// True for the archive kinds (ZIP, LZH, 7z, RAR, gzip, CAB).
bool IsArchive(ForeignKind kind);

// A short English name of the kind: "ZIP", "LZH", "7z", "RAR", "gzip", "CAB",
// "PNG", "JPEG", "PDF"; "" for NONE.
const char* ForeignKindName(ForeignKind kind);

// True when an image header (at least IMAGE_HEADER_SIZE bytes at `header`)
// is plainly no disk's: its write-protect byte is neither 0x00 nor 0x10 and
// its media type none of the known ones. One odd byte alone is still a disk:
// real dumps carry odd bytes.
bool HeaderIsPlainlyNoDisk(const std::uint8_t* header);

}  // namespace d88

#endif  // RURAZA_D88_FILE_KIND_H_
