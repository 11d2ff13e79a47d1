// libFuzzer target: the input is a D88 file. Every operation of D88Reader is
// driven over it, with parameters taken from the input's last bytes and
// buffers of exactly the length passed, so any read past a buffer shows.
//
// Two readers take each operation in turn: one reads the input from memory,
// the other (on Linux) the same bytes as a file, an anonymous one in memory
// (memfd) opened through /proc/self/fd, with a window size the input picks.
// Any result or buffer that differs between them aborts. No file is left
// behind.

#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "d88/d88_reader.h"

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

void Check(bool holds) {
  if (!holds) {
    abort();
  }
}

// Bytes a buffer passed with `length` must hold: none for a length <= 0.
std::size_t Room(std::int32_t length) { return length > 0 ? static_cast<std::size_t>(length) : 0; }

#if defined(__linux__)
// The path of an anonymous file that holds `size` bytes at `data`: one memfd
// for the process, rewritten for each input.
std::string AnonymousFile(const std::uint8_t* data, std::size_t size) {
  static const int fd = memfd_create("d88-fuzz", 0);
  Check(fd >= 0 && ftruncate(fd, 0) == 0);
  for (std::size_t written = 0; written < size;) {
    const ssize_t count = pwrite(fd, data + written, size - written, static_cast<off_t>(written));
    Check(count > 0);
    written += static_cast<std::size_t>(count);
  }
  return "/proc/self/fd/" + std::to_string(fd);
}
#endif

// The two readers and what opens each: `bytes` from memory, `file` by path
// (or from memory too where there is no anonymous file).
struct Readers {
  d88::D88Reader& bytes;
  d88::D88Reader& file;
  const std::uint8_t* data;
  std::size_t size;
  std::string path;

  bool OpenMemory(d88::D88Reader& reader) const { return reader.Open(data, size); }
  bool OpenFile(d88::D88Reader& reader) const {
    return path.empty() ? reader.Open(data, size) : reader.Open(path.c_str());
  }
};

// Both readers' selection as the getters report it.
void CheckSameSelection(d88::D88Reader& a, d88::D88Reader& b) {
  Check(std::strcmp(a.GetImageName(), b.GetImageName()) == 0);
  Check(std::strlen(a.GetImageName()) <= 16);
  Check(a.GetMediaType() == b.GetMediaType());
  Check(a.GetWriteProtect() == b.GetWriteProtect());
  Check(a.GetImageOffset() == b.GetImageOffset());
  Check(a.GetDiskSize() == b.GetDiskSize());
  for (std::int32_t track = -1; track <= d88::TRACK_COUNT; ++track) {
    Check(a.GetTrackOffset(track) == b.GetTrackOffset(track));
  }
}

// Runs `read(reader, buffer)` on both readers with buffers of `length` bytes
// that start out alike; the results and the buffers must agree, and the
// result must lie within 0..max(length, 0).
template <typename Read>
std::vector<std::uint8_t> ReadBoth(d88::D88Reader& a, d88::D88Reader& b, std::int32_t length,
                                   std::int32_t* result, Read read) {
  std::vector<std::uint8_t> first(Room(length), 0xA5);
  std::vector<std::uint8_t> second(Room(length), 0xA5);
  const std::int32_t got = read(a, first.data());
  Check(got == read(b, second.data()));
  Check(got >= 0 && static_cast<std::size_t>(got) <= Room(length));
  Check(first == second);
  *result = got;
  return first;
}

bool SameHeader(const d88::SectorHeader& x, const d88::SectorHeader& y) {
  return x.id.c == y.id.c && x.id.h == y.id.h && x.id.r == y.id.r && x.id.n == y.id.n &&
         x.sectorCount == y.sectorCount && x.density == y.density && x.deleted == y.deleted &&
         x.status == y.status && x.dataSize == y.dataSize && x.fileOffset == y.fileOffset;
}

bool SamePiece(const d88::RunPiece& x, const d88::RunPiece& y) {
  return x.address == y.address && x.bufferOffset == y.bufferOffset && x.length == y.length &&
         x.delivered == y.delivered;
}

void DriveSectors(d88::D88Reader& a, d88::D88Reader& b, FuzzedDataProvider& input) {
  const auto first = input.ConsumeIntegralInRange<std::int32_t>(-1, 257);
  const auto last = input.ConsumeIntegralInRange<std::int32_t>(-1, 257);
  a.SetSectorRange(first, last);
  b.SetSectorRange(first, last);
  for (int round = 0; round < 4; ++round) {
    const auto track = input.ConsumeIntegralInRange<std::int32_t>(-2, d88::TRACK_COUNT + 1);

    // The headers the walk visits, up to a count the input picks.
    const auto stopAfter = input.ConsumeIntegralInRange<std::size_t>(0, 300);
    std::vector<d88::SectorHeader> headers[2];
    const auto walk = [&](d88::D88Reader& reader, std::vector<d88::SectorHeader>& seen) {
      return reader.ReadSectorHeaders(track, [&](const d88::SectorHeader& header) {
        seen.push_back(header);
        return seen.size() < stopAfter;
      });
    };
    Check(walk(a, headers[0]) == walk(b, headers[1]));
    Check(std::equal(headers[0].begin(), headers[0].end(), headers[1].begin(), headers[1].end(),
                     SameHeader));

    // List the track's IDs, then read each sector they name.
    const auto idsLength = input.ConsumeIntegralInRange<std::int32_t>(-4, 128);
    std::int32_t stored = 0;
    const std::vector<std::uint8_t> ids =
        ReadBoth(a, b, idsLength, &stored, [&](d88::D88Reader& reader, std::uint8_t* buffer) {
          return reader.ReadSectorIds(track, buffer, idsLength);
        });
    Check(stored % 4 == 0);
    for (std::int32_t i = 0; i < stored; i += 4) {
      const auto length = input.ConsumeIntegralInRange<std::int32_t>(-1, 2048);
      std::int32_t got = 0;
      ReadBoth(a, b, length, &got, [&](d88::D88Reader& reader, std::uint8_t* buffer) {
        return reader.ReadSector(track, ids[i], ids[i + 1], ids[i + 2], ids[i + 3], buffer, length);
      });
    }

    // A sector and a run by IDs taken from the input, the run observed too.
    const d88::SectorAddress address{track, input.ConsumeIntegralInRange<std::int32_t>(-1, 256),
                                     input.ConsumeIntegralInRange<std::int32_t>(-1, 256),
                                     input.ConsumeIntegralInRange<std::int32_t>(-1, 256),
                                     input.ConsumeIntegralInRange<std::int32_t>(-2, 40)};
    const auto sectorLength = input.ConsumeIntegralInRange<std::int32_t>(-1, 65536);
    std::int32_t got = 0;
    ReadBoth(a, b, sectorLength, &got, [&](d88::D88Reader& reader, std::uint8_t* buffer) {
      return reader.ReadSector(address, buffer, sectorLength);
    });

    const auto runLength = input.ConsumeIntegralInRange<std::int32_t>(-8, 8192);
    std::int32_t total = 0;
    ReadBoth(a, b, runLength, &total, [&](d88::D88Reader& reader, std::uint8_t* buffer) {
      return reader.ReadSectors(address.track, address.c, address.h, address.r, address.n, buffer,
                                runLength);
    });
    std::vector<d88::RunPiece> pieces[2];
    std::int32_t observedTotal = 0;
    ReadBoth(a, b, runLength, &observedTotal, [&](d88::D88Reader& reader, std::uint8_t* buffer) {
      std::vector<d88::RunPiece>& seen = pieces[&reader == &a ? 0 : 1];
      return reader.ReadSectors(address, buffer, runLength,
                                [&](const d88::RunPiece& piece) { seen.push_back(piece); });
    });
    Check(observedTotal == total);
    Check(std::equal(pieces[0].begin(), pieces[0].end(), pieces[1].begin(), pieces[1].end(),
                     SamePiece));

    // Raw bytes of the file anywhere, past its end too.
    const auto offset = input.ConsumeIntegralInRange<std::int64_t>(-1, 70000);
    const auto rawLength = input.ConsumeIntegralInRange<std::int32_t>(-1, 70000);
    ReadBoth(a, b, rawLength, &got, [&](d88::D88Reader& reader, std::uint8_t* buffer) {
      return reader.ReadFileBytes(offset, buffer, rawLength);
    });
  }
}

// Opens both readers, indexes and selects every image in turn, then drives
// the sector operations over a few images the input picks.
void Drive(const Readers& readers, FuzzedDataProvider& input) {
  d88::D88Reader& a = readers.bytes;
  d88::D88Reader& b = readers.file;
  // A readable regular file, and any bytes in memory, always open.
  Check(readers.OpenMemory(a) && readers.OpenFile(b));
  Check(a.GetFileSize() == static_cast<std::int64_t>(readers.size) &&
        b.GetFileSize() == a.GetFileSize());
  const std::int32_t count = a.GetImageCount();
  Check(count == b.GetImageCount() && count >= 0 && count <= d88::MAX_IMAGES);
  for (std::int32_t index = -1; index <= count; ++index) {
    const bool selected = a.SelectImage(index);
    Check(selected == b.SelectImage(index) && selected == (index >= 0 && index < count));
    const std::int32_t media = a.GetMediaType();
    Check(selected ? (media >= 0 && media <= 255) : media == -1);
    CheckSameSelection(a, b);
  }

  // Sector operations on a few images the input picks, and with none.
  for (int pick = 0; pick < 3 && input.remaining_bytes() > 0; ++pick) {
    const auto index = input.ConsumeIntegralInRange<std::int32_t>(-1, count);
    Check(a.SelectImage(index) == b.SelectImage(index));
    CheckSameSelection(a, b);
    DriveSectors(a, b, input);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  constexpr std::int32_t WINDOW_SIZES[] = {0, 1, 16, 600, 4096, 128 * 1024};
  d88::D88Reader fromMemory;
  d88::D88Reader fromFile(input.PickValueInArray(WINDOW_SIZES));
  Readers readers{fromMemory, fromFile, data, size, {}};
#if defined(__linux__)
  readers.path = AnonymousFile(data, size);
#endif
  Drive(readers, input);

  // Each reader closes what it read and opens the other source: the kept
  // selection carries over, the bytes read must not.
  const Readers swapped{fromFile, fromMemory, data, size, readers.path};
  Check(swapped.OpenMemory(fromFile) && swapped.OpenFile(fromMemory));
  CheckSameSelection(fromMemory, fromFile);
  DriveSectors(fromFile, fromMemory, input);
  Drive(swapped, input);

  // Closing leaves nothing to read.
  for (d88::D88Reader* reader : {&fromMemory, &fromFile}) {
    Check(reader->Open(nullptr));
    std::uint8_t byte = 0;
    Check(!reader->SelectImage(0) && reader->ReadSector(0, 0, 0, 1, 2, &byte, 1) == 0 &&
          reader->GetFileSize() == -1 && reader->ReadFileBytes(0, &byte, 1) == 0);
  }
  return 0;
}
