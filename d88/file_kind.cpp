/*
 * Recognises files of other kinds by the bytes they start with, and judges from two bytes whether
 * an image header can be a disk's. SniffForeignKind walks one constant table and returns the kind
 * of the first entry that fits; IsArchive and ForeignKindName then sort and name that kind. No
 * state is kept and no file is read: the caller supplies the bytes and says how many there are.
 */
#include "d88/file_kind.h"

#include <cstring>
#include <iterator>

#include "d88/d88_layout.h"

namespace d88 {

namespace {

struct Signature {
  ForeignKind kind;
  std::size_t offset;  // of the signature's first byte in the file
  const char* bytes;
  // Leaves out the literal's closing zero byte, which is not in the file.
  std::size_t length;
};

// clang-format off
constexpr Signature SIGNATURES[] = {
    {ForeignKind::ZIP,       0, "PK\x03\x04",                 4},
    {ForeignKind::ZIP,       0, "PK\x05\x06",                 4},  // an empty archive
    {ForeignKind::LZH,       2, "-lh",                        3},
    {ForeignKind::LZH,       2, "-lz",                        3},
    {ForeignKind::SEVEN_ZIP, 0, "7z\xBC\xAF\x27\x1C",         6},
    {ForeignKind::RAR,       0, "Rar!\x1A\x07",               6},
    {ForeignKind::GZIP,      0, "\x1F\x8B",                   2},
    {ForeignKind::CAB,       0, "MSCF",                       4},
    {ForeignKind::PNG,       0, "\x89PNG\r\n\x1A\n",          8},
    {ForeignKind::JPEG,      0, "\xFF\xD8\xFF",               3},
    {ForeignKind::PDF,       0, "%PDF-",                      5},
};
// clang-format on

constexpr bool SignaturesFit() {
  for (const Signature& signature : SIGNATURES) {
    // The sum is what a file must hold to match: 5 bytes for "-lh" at offset 2, exactly 8 for PNG.
    if (signature.offset + signature.length > SIGNATURE_BYTES) {
      return false;
    }
  }
  return true;
}
// A longer entry in the table stops the build here until SIGNATURE_BYTES is raised to cover it.
static_assert(SignaturesFit(), "SIGNATURE_BYTES holds every signature");

}  // namespace

ForeignKind SniffForeignKind(const std::uint8_t* start, std::size_t size) {
  if (start == nullptr) {
    return ForeignKind::NONE;
  }
  for (const Signature& signature : SIGNATURES) {
    // The size is tested first, so that memcmp stays within the bytes given: with 4 bytes "-lh" is
    // passed over, while a ZIP signature can still match.
    if (size >= signature.offset + signature.length &&
        std::memcmp(start + signature.offset, signature.bytes, signature.length) == 0) {
      return signature.kind;
    }
  }
  return ForeignKind::NONE;
}

bool IsArchive(ForeignKind kind) {
  // There is no default label, so a compiler that warns about unhandled enumerators points here
  // when a kind is added.
  switch (kind) {
    case ForeignKind::ZIP:
    case ForeignKind::LZH:
    case ForeignKind::SEVEN_ZIP:
    case ForeignKind::RAR:
    case ForeignKind::GZIP:
    case ForeignKind::CAB:
      return true;
    case ForeignKind::NONE:
    case ForeignKind::PNG:
    case ForeignKind::JPEG:
    case ForeignKind::PDF:
      break;
  }
  return false;
}

const char* ForeignKindName(ForeignKind kind) {
  switch (kind) {
    case ForeignKind::NONE:
      return "";
    case ForeignKind::ZIP:
      return "ZIP";
    case ForeignKind::LZH:
      return "LZH";
    case ForeignKind::SEVEN_ZIP:
      return "7z";
    case ForeignKind::RAR:
      return "RAR";
    case ForeignKind::GZIP:
      return "gzip";
    case ForeignKind::CAB:
      return "CAB";
    case ForeignKind::PNG:
      return "PNG";
    case ForeignKind::JPEG:
      return "JPEG";
    case ForeignKind::PDF:
      return "PDF";
  }
  return "";
}

bool HeaderIsPlainlyNoDisk(const std::uint8_t* header) {
  return !IsKnownWriteProtect(header[WRITE_PROTECT_OFFSET]) &&
         !IsKnownMediaType(header[MEDIA_TYPE_OFFSET]);
}

}  // namespace d88
