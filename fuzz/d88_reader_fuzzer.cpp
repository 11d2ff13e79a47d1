// libFuzzer target: the input is a D88 file. Every operation of D88Reader is
// driven over it, with parameters taken from the input's last bytes and
// buffers of exactly the length passed, so any read past a buffer shows.

#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "d88/d88_reader.h"
#include "fuzz/scratch_file.h"

namespace {

// Bytes a buffer passed with `length` must hold: none for a length <= 0.
std::size_t Room(std::int32_t length) { return length > 0 ? static_cast<std::size_t>(length) : 0; }

std::int32_t ReadSectorExact(d88::D88Reader& reader, std::int32_t track, std::int32_t c,
                             std::int32_t h, std::int32_t r, std::int32_t n, std::int32_t length) {
  std::vector<std::uint8_t> buffer(Room(length));
  const std::int32_t got = reader.ReadSector(track, c, h, r, n, buffer.data(), length);
  if (got < 0 || static_cast<std::size_t>(got) > Room(length)) {
    abort();
  }
  return got;
}

void DriveSectors(d88::D88Reader& reader, FuzzedDataProvider& input) {
  reader.SetSectorRange(input.ConsumeIntegralInRange<std::int32_t>(-1, 257),
                        input.ConsumeIntegralInRange<std::int32_t>(-1, 257));
  for (int round = 0; round < 4; ++round) {
    const auto track = input.ConsumeIntegralInRange<std::int32_t>(-2, d88::TRACK_COUNT + 1);

    // List the track's IDs, then read each sector they name.
    const auto idsLength = input.ConsumeIntegralInRange<std::int32_t>(-4, 128);
    std::vector<std::uint8_t> ids(Room(idsLength));
    const std::int32_t stored = reader.ReadSectorIds(track, ids.data(), idsLength);
    if (stored < 0 || stored % 4 != 0 || static_cast<std::size_t>(stored) > Room(idsLength)) {
      abort();
    }
    for (std::int32_t i = 0; i < stored; i += 4) {
      ReadSectorExact(reader, track, ids[i], ids[i + 1], ids[i + 2], ids[i + 3],
                      input.ConsumeIntegralInRange<std::int32_t>(-1, 2048));
    }

    // A sector and a run by IDs taken from the input.
    const auto c = input.ConsumeIntegralInRange<std::int32_t>(-1, 256);
    const auto h = input.ConsumeIntegralInRange<std::int32_t>(-1, 256);
    const auto r = input.ConsumeIntegralInRange<std::int32_t>(-1, 256);
    const auto n = input.ConsumeIntegralInRange<std::int32_t>(-2, 40);
    ReadSectorExact(reader, track, c, h, r, n,
                    input.ConsumeIntegralInRange<std::int32_t>(-1, 2048));

    const auto runLength = input.ConsumeIntegralInRange<std::int32_t>(-8, 8192);
    std::vector<std::uint8_t> run(Room(runLength));
    const std::int32_t total = reader.ReadSectors(track, c, h, r, n, run.data(), runLength);
    if (total < 0 || static_cast<std::size_t>(total) > Room(runLength)) {
      abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::WriteScratch(data, size);
  FuzzedDataProvider input(data, size);

  d88::D88Reader reader;
  if (!reader.Open(fuzz::ScratchPath().c_str())) {
    abort();  // a readable regular file always opens
  }
  const std::int32_t count = reader.GetImageCount();
  if (count < 0 || count > d88::MAX_IMAGES) {
    abort();
  }
  for (std::int32_t index = -1; index <= count; ++index) {
    const bool selected = reader.SelectImage(index);
    if (selected != (index >= 0 && index < count)) {
      abort();
    }
    if (std::strlen(reader.GetImageName()) > 16) {
      abort();
    }
    const std::int32_t media = reader.GetMediaType();
    if (selected ? (media < 0 || media > 255) : media != -1) {
      abort();
    }
  }

  // Sector operations on a few images the input picks, and with none.
  for (int pick = 0; pick < 3 && input.remaining_bytes() > 0; ++pick) {
    reader.SelectImage(input.ConsumeIntegralInRange<std::int32_t>(-1, count));
    DriveSectors(reader, input);
  }

  // Reopening the same file closes the first handle; closing leaves nothing
  // to read.
  if (!reader.Open(fuzz::ScratchPath().c_str()) || reader.GetImageCount() != count) {
    abort();
  }
  reader.Open(nullptr);
  std::uint8_t byte = 0;
  if (reader.SelectImage(0) || reader.ReadSector(0, 0, 0, 1, 2, &byte, 1) != 0) {
    abort();
  }
  return 0;
}
