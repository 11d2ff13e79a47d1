// d88/: the D88 library, installed for other projects: the layout
// (d88/d88_layout.h, d88/sector_address.h), this reader and the bytes it
// reads through (d88/file_bytes.h), the writer (d88/d88_writer.h), what a
// file plainly is not (d88/file_kind.h) and the file's verdict
// (d88/verdict.h). It promises reads that never write, throw or log, and
// cost what they need. It knows no program and no words: it must not depend
// on any other folder of the project (extract/, text/, digest/, platform/,
// the programs, tests/), only on the standard library and the system's file
// calls. Its test disks (d88/testing/) are a library of their own.
//
// D88Reader: read-only access to a D88 file that holds one or more disk
// images back to back (layout in d88/d88_layout.h), read from a file or from
// bytes in memory.
//
// Use: Open(path) or Open(bytes, size) indexes the images; SelectImage(k)
// makes image k current; the sector operations then read from the current
// image; Open(nullptr) or the destructor closes what is open. Nothing is
// ever written to the file, and no operation throws or logs: results alone
// tell success.
//
// Reading a file costs what an operation needs, not what it passes over: the
// reader reads through a window of its own (rules in d88/file_bytes.h).
// Bytes the window holds are served from it, backwards as well as forwards;
// after a jump the reader reads a block of at most JUMP_READ_SIZE (4 KiB)
// bytes, and reads that go on through the file grow to the window's size; a
// walk through a track positions the file past sector data longer than
// DENSE_STEP (4 KiB) instead of reading it. A file changed while it is open
// may therefore read as a mix of its old and new bytes.

#ifndef RURAZA_D88_D88_READER_H_
#define RURAZA_D88_D88_READER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "d88/d88_layout.h"
#include "d88/file_bytes.h"
#include "d88/sector_address.h"

namespace d88 {

// A sector header as the track walk reads it, with the header bytes that the
// sector operations themselves ignore, and where it lies in the file.
struct SectorHeader {
  SectorId id;
  std::int32_t sectorCount;  // sectors in the track, by this header
  std::int32_t density;      // byte 0x06
  std::int32_t deleted;      // byte 0x07: deleted-data mark
  std::int32_t status;       // byte 0x08: FDC status
  std::int32_t dataSize;     // data bytes that follow the header
  std::int64_t fileOffset;   // of the header; its data follows it
};

// How a walk through a track ended.
enum class TrackEnd {
  NO_TRACK,    // nothing open, or the track lookup failed: nothing was read
  COUNT_END,   // after the header whose sector count equals its position
  ZERO_COUNT,  // at a header whose sector count is 0 (not visited)
  FILE_END,    // at a header that the file no longer holds whole (or cannot read)
  STOPPED,     // the caller stopped it
};

// One piece of a run of sectors: the sector asked for, where its bytes go,
// how many of them the file delivered, and the sector found for it: where its
// data lies in the file (the piece's byte i, when delivered, is the file's
// byte dataOffset + i) and its header's flags.
struct RunPiece {
  SectorAddress address;         // the sector asked for
  std::int32_t bufferOffset;     // of the piece's first byte in the buffer
  std::int32_t length;           // bytes asked: 128 << n, or fewer for the last piece
  std::int32_t delivered;        // bytes put into the buffer from the sector's data
  std::int64_t dataOffset = -1;  // file offset of the found sector's data; -1: not found
  std::int32_t deleted = 0;      // the found sector's deleted-data mark (byte 0x07)
  std::int32_t status = 0;       // the found sector's FDC status (byte 0x08)
};

class D88Reader {
 public:
  // A reader with no file, no image selected and the sector range 1..16,
  // whose window holds DEFAULT_WINDOW_SIZE (8 KiB) bytes of a file.
  D88Reader();
  // The same, with a window of `streamBufferSize` bytes (DEFAULT_WINDOW_SIZE
  // when below 1), allocated when a file is first read. The window is the
  // largest read the reader makes through it: a large one (say 128 KiB) suits
  // walking every track of a file, which is then read straight through in
  // reads of that size; the default suits reading a few headers and sectors.
  // Reads from memory use no window.
  explicit D88Reader(std::int32_t streamBufferSize);
  D88Reader(const D88Reader&) = delete;
  D88Reader& operator=(const D88Reader&) = delete;
  // Closes the file if one is open.
  ~D88Reader() = default;

  // Open(path): closes what is open (as Open(nullptr) does), opens `path`
  // (UTF-8 on every system; on POSIX systems any bytes) for binary reading
  // and indexes its images. Returns false, with nothing open, when the path
  // cannot be opened or cannot be read as a file (a directory, a read error),
  // or when the file cannot be positioned (a pipe, a FIFO, a socket): images
  // are found by their offsets. A readable file too short for one image
  // header opens with 0 images.
  //
  // Indexing: image k+1 starts at the start of image k plus its disk size; it
  // stops at the first position where a whole image header cannot be read,
  // after MAX_IMAGES images, or once the next start would pass 2^31 - 1.
  // Nothing in a header is validated.
  //
  // The selection: closing sets the media type and write protect to -1 and
  // keeps the image offset, disk size, name and track table of the last
  // selection, and the sector range; opening, whether it succeeds or not,
  // leaves them as they are. Until the next SelectImage the getters report
  // those kept values, and the sector operations look tracks of the newly
  // opened file up through the kept image offset, disk size and track table.
  //
  // Open(nullptr): closes the file or memory if one is open, sets the image
  // count to 0 and the media type and write protect to -1, and returns true.
  // Until something is opened again SelectImage and every sector operation
  // fail, and SelectImage changes nothing.
  bool Open(const char* path);

  // Open(bytes, size): the same as Open(path) in every respect, over the
  // `size` bytes at `bytes` instead of a file: they are the whole file. The
  // caller keeps them alive and unchanged until the reader is closed,
  // reopened or destroyed. A size of 0 (with any pointer, null included) is
  // a file of 0 bytes, which opens with 0 images. Returns false, with nothing
  // open, only for a null pointer with a size above 0.
  bool Open(const std::uint8_t* bytes, std::size_t size);

  // OpenSame(other): the same as Open(path) or Open(bytes, size) with what
  // `other` opened: its file again, by the same path, or its memory. The two
  // readers then read independently of each other, so each may be used on a
  // thread of its own. Returns false, with nothing open, when `other` has
  // nothing open or its file cannot be opened again.
  bool OpenSame(const D88Reader& other);

  // OpenSame(other, overrides, count): the same, but every read (the
  // indexing included) sees the file as it would be with the `count` bytes
  // at `overrides` (sorted by offset, no offset twice) written into it,
  // without writing anything: what a change would make of the file, judged
  // before it is made. The caller keeps `overrides` alive and unchanged
  // until the reader is closed, reopened or destroyed.
  bool OpenSame(const D88Reader& other, const ByteOverride* overrides, std::size_t count);

  // Number of images found by the last Open, 0..MAX_IMAGES.
  std::int32_t GetImageCount() const { return imageCount; }

  // Makes image `index` current by reading its header again. With nothing
  // open: false, nothing changes. Otherwise the reader first drops the current
  // selection (image offset -1, media type -1, disk size 0, empty name; the
  // track table is kept, and with disk size 0 none of its entries passes a
  // track lookup), then returns false when `index` is outside
  // 0..GetImageCount()-1 or the header cannot be read whole, and true once the
  // header's track table, disk size, media type and name are in place.
  bool SelectImage(std::int32_t index);

  // The getters below report the current image: what the last SelectImage
  // that succeeded read, or the no-image state on a new reader and after one
  // that failed. Closing changes only the media type and write protect (see
  // Open).

  // Name of the current image: at most 16 characters, zero-terminated; empty
  // when none is selected. The buffer is the reader's own; SelectImage with
  // something open rewrites it.
  const char* GetImageName() const { return imageName.data(); }

  // Media-type byte of the current image, 0..255; -1 when none is selected,
  // and from closing on until the next SelectImage.
  std::int32_t GetMediaType() const { return mediaType; }

  // Write-protect byte of the current image, 0..255; -1 when none is
  // selected, and from closing on until the next SelectImage.
  std::int32_t GetWriteProtect() const { return writeProtect; }

  // File offset of the current image; -1 when none is selected.
  std::int32_t GetImageOffset() const { return imageOffset; }

  // Disk size of the current image as the reader holds it (a size of 2^31
  // or more is negative); 0 when none is selected.
  std::int32_t GetDiskSize() const { return diskSize; }

  // Track-table entry `track` of the last selection, as held (an entry with
  // the top bit set is negative); 0 for an index outside 0..TRACK_COUNT-1.
  std::int32_t GetTrackOffset(std::int32_t track) const {
    return track >= 0 && track < TRACK_COUNT ? trackOffsets[track] : 0;
  }

  // Length of the open file in bytes (of the memory: its size); -1 when
  // nothing is open or the file's length cannot be found. Asks the system
  // each time: a file that grows or shrinks while open is measured anew.
  std::int64_t GetFileSize();

  // Reads up to `length` bytes of the open file from `offset` on, whatever
  // they hold, into `buffer`. Returns the bytes read: fewer at the end of the
  // file, 0 when nothing is open, the file cannot be read there, or `offset`
  // or `length` is negative.
  std::int32_t ReadFileBytes(std::int64_t offset, std::uint8_t* buffer, std::int32_t length);

  // --- Sector access. Every operation works on the current image, reads by
  // offset (no position carries over between calls), and fails with 0 when
  // nothing is open or the track lookup fails: a track index outside
  // 0..TRACK_COUNT-1, or a table entry that is 0 (absent), has its top bit
  // set (absent), or lies beyond the image's disk size.
  //
  // Within a track, sectors are visited in stored order. The sector count is
  // taken from each header in turn: the walk ends at a header whose count is
  // 0, after the header whose count equals its 1-based position, or at a
  // header that the file no longer holds whole. The walk steps over the data
  // of the sectors it passes by their data sizes: their bytes are read only
  // as part of a block read for a header (see the top of this file).

  // Sets the sector numbers R of the first and last sector of every track,
  // which steer ReadSectors from one track into the next. Unchecked; kept
  // across SelectImage and Open. A new reader has 1..16.
  void SetSectorRange(std::int32_t first, std::int32_t last);

  // Finds the first sector of `track` whose ID is exactly (c, h, r, n) and
  // reads its data, at most `length` bytes, into `buffer`. Returns the number
  // of bytes the file delivered: the data size (or `length` when smaller), or
  // less when the file ends inside the data; 0 when the sector is not found
  // or `length` is not positive. Bytes the file did not deliver keep their
  // contents.
  std::int32_t ReadSector(std::int32_t track, std::int32_t c, std::int32_t h, std::int32_t r,
                          std::int32_t n, std::uint8_t* buffer, std::int32_t length);
  std::int32_t ReadSector(const SectorAddress& address, std::uint8_t* buffer, std::int32_t length);

  // Reads `length` bytes of consecutive sectors, starting with the sector
  // (c, h, r, n) of `track`, in pieces of 128 << n bytes (only the last piece
  // may be shorter), each into `buffer` right after the previous one. After
  // the sector numbered lastSector the run goes on with firstSector of the
  // next track and the other side: H 0 -> H 1 of the same C, H 1 -> H 0 of
  // C + 1. Returns the bytes of the pieces read in full; the run ends at the
  // first piece that cannot be read whole (sector missing, data size below
  // the piece, file cut short), though that piece's bytes may already stand
  // in the buffer. Returns 0 and reads nothing for `length` <= 0 or a size
  // code outside 0..MAX_SIZE_CODE.
  std::int32_t ReadSectors(std::int32_t track, std::int32_t c, std::int32_t h, std::int32_t r,
                           std::int32_t n, std::uint8_t* buffer, std::int32_t length);
  std::int32_t ReadSectors(const SectorAddress& first, std::uint8_t* buffer, std::int32_t length);

  // The same run, reporting to `observe` every piece it asks for, in order,
  // the piece that ends the run included.
  std::int32_t ReadSectors(const SectorAddress& first, std::uint8_t* buffer, std::int32_t length,
                           const std::function<void(const RunPiece&)>& observe);

  // Stores the IDs of the sectors of `track` in stored order, 4 bytes each
  // (C, H, R, N), as many as fit whole into `length` bytes. Returns the bytes
  // stored, a multiple of 4.
  std::int32_t ReadSectorIds(std::int32_t track, std::uint8_t* buffer, std::int32_t length);

  // Hands `visit` the header of every sector that the sector operations'
  // walk through `track` visits, in stored order, until `visit` returns
  // false, and tells how the walk ended. Reads headers only, never sector
  // data.
  TrackEnd ReadSectorHeaders(std::int32_t track,
                             const std::function<bool(const SectorHeader&)>& visit);

 private:
  // Drops the file or memory and the image index; leaves the last selection
  // in memory.
  void Close();
  // Indexes the images of what was just opened. False on a read error.
  bool IndexImages();
  // The file offset of the first sector header of `track` of the current
  // image; -1 when the track lookup fails.
  std::int64_t TrackStart(std::int32_t track) const;
  // The one walk through a track's sectors: calls visit(header) for each
  // sector, and goes on past its data unless `visit` returns true, which
  // ends the walk there (STOPPED).
  template <typename Visit>
  TrackEnd WalkTrack(std::int32_t track, Visit visit);
  // ReadSector, also telling the header of the sector found (untouched
  // when none is).
  std::int32_t ReadFoundSector(const SectorAddress& address, std::uint8_t* buffer,
                               std::int32_t length, SectorHeader* found);
  // The run behind both ReadSectors: observe(piece) after every piece.
  template <typename Observe>
  std::int32_t RunSectors(SectorAddress address, std::uint8_t* buffer, std::int32_t length,
                          Observe observe);

  // The file or the memory, read by offset.
  FileBytes source;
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
  std::int32_t writeProtect;
};

}  // namespace d88

#endif  // RURAZA_D88_D88_READER_H_
