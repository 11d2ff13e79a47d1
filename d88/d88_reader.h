// D88Reader: read-only access to a D88 file that holds one or more disk
// images back to back (layout in d88/d88_layout.h).
//
// Use: Open(path) indexes the images; SelectImage(k) makes image k current;
// the sector operations then read from the current image; Open(nullptr) or
// the destructor closes the file. Nothing is ever written to the file, and
// no operation throws or logs: results alone tell success.

#ifndef RURAZA_D88_D88_READER_H_
#define RURAZA_D88_D88_READER_H_

#include <array>
#include <cstdint>
#include <fstream>

#include "d88/d88_layout.h"

namespace d88 {

class D88Reader {
 public:
  // A reader with no file, no image selected and the sector range 1..16.
  D88Reader();
  D88Reader(const D88Reader&) = delete;
  D88Reader& operator=(const D88Reader&) = delete;
  // Closes the file if one is open.
  ~D88Reader() = default;

  // Open(path): closes any file already open (as Open(nullptr) does), opens
  // `path` for binary reading and indexes its images. Returns false, with no
  // file open, when the path cannot be opened or cannot be read as a file (a
  // directory, a read error). A readable file too short for one image header
  // opens with 0 images. The current selection and the sector range are not
  // touched.
  //
  // Indexing: image k+1 starts at the start of image k plus its disk size; it
  // stops at the first position where a whole image header cannot be read,
  // after MAX_IMAGES images, or once the next start would pass 2^31 - 1.
  // Nothing in a header is validated.
  //
  // Open(nullptr): closes the file if one is open, sets the image count to 0
  // and the media type to -1, and returns true. The last selection's name,
  // offsets and track table stay in memory but cannot be read from.
  bool Open(const char* path);

  // Number of images found by the last Open, 0..MAX_IMAGES.
  std::int32_t GetImageCount() const { return imageCount; }

  // Makes image `index` current by reading its header again. Without an open
  // file: false, nothing changes. Otherwise the reader first drops the current
  // selection (image offset -1, media type -1, disk size 0, empty name; the
  // track table is kept, and with disk size 0 none of its entries passes a
  // track lookup), then returns false when `index` is outside
  // 0..GetImageCount()-1 or the header cannot be read whole, and true once the
  // header's track table, disk size, media type and name are in place.
  bool SelectImage(std::int32_t index);

  // Name of the current image: at most 16 characters, zero-terminated. The
  // buffer is the reader's own; SelectImage with a file open rewrites it.
  const char* GetImageName() const { return imageName.data(); }

  // Media-type byte of the current image, 0..255; -1 when none is selected.
  std::int32_t GetMediaType() const { return mediaType; }

 private:
  // Drops the file and the image index; leaves the last selection in memory.
  void Close();
  // Indexes the images of the freshly opened file. False on a read error.
  bool IndexImages();
  // Seeks to `position` from the start of the file, then reads up to `length`
  // bytes; returns the number of bytes the file delivered.
  std::int32_t ReadAt(std::int64_t position, std::uint8_t* buffer, std::int32_t length);
  // Reads up to `length` bytes at the current position; returns the count.
  std::int32_t ReadNext(std::uint8_t* buffer, std::int32_t length);

  std::ifstream file;
  std::int32_t imageCount;
  std::int32_t firstSector;
  std::int32_t lastSector;
  std::array<std::int32_t, MAX_IMAGES> imageOffsets;
  std::int32_t diskSize;
  std::int32_t imageOffset;
  std::array<std::int32_t, TRACK_COUNT> trackOffsets;
  std::int32_t mediaType;
  // IMAGE_NAME_LENGTH characters and a final zero that is never overwritten.
  std::array<char, IMAGE_NAME_LENGTH + 1> imageName;
};

}  // namespace d88

#endif  // RURAZA_D88_D88_READER_H_
