/*
 * Walks a sorted list of changed bytes once, turning the gaps between runs into copy actions and
 * the runs into literal bytes. The changes and the source's CRC32 are its only input, so the
 * target's checksum is derived from the old and new value of each byte. Repeated or unsorted
 * offsets would break the walk, since gap lengths are unsigned differences.
 */
#include "put/bps.h"

#include "digest/crc32.h"

namespace put {

namespace {

constexpr std::uint64_t SOURCE_READ = 0;
constexpr std::uint64_t TARGET_READ = 1;

void AppendLe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    out.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

// The length must be at least 1, or the subtraction wraps. Three literal bytes give (2 << 2) | 1 =
// 9, stored as 0x89.
void AppendAction(std::vector<std::uint8_t>& out, std::uint64_t kind, std::uint64_t length) {
  AppendBpsNumber(out, ((length - 1) << 2) | kind);
}

}  // namespace

void AppendBpsNumber(std::vector<std::uint8_t>& out, std::uint64_t value) {
  for (;;) {
    const auto low = static_cast<std::uint8_t>(value & 0x7Fu);
    value >>= 7;
    if (value == 0) {
      out.push_back(static_cast<std::uint8_t>(0x80u | low));
      return;
    }
    out.push_back(low);
    // Without this step 128 would not come out as 00 80: its low bits are 0, the 1 left over
    // becomes 0, and that ends the number.
    value -= 1;
  }
}

std::uint32_t Crc32AfterChanges(std::uint32_t sourceCrc, std::uint64_t size,
                                const std::vector<Change>& changes) {
  digest::Crc32Change change;
  for (const Change& byte : changes) {
    // A CRC32 is linear, so the XOR of old and new byte and its offset are enough.
    change.Add(static_cast<std::uint64_t>(byte.offset),
               static_cast<std::uint8_t>(byte.from ^ byte.to));
  }
  return change.After(sourceCrc, size);
}

std::vector<std::uint8_t> EncodeBps(std::uint64_t size, std::uint32_t sourceCrc,
                                    const std::vector<Change>& changes) {
  std::vector<std::uint8_t> patch{'B', 'P', 'S', '1'};
  AppendBpsNumber(patch, size);
  AppendBpsNumber(patch, size);
  AppendBpsNumber(patch, 0);  // no metadata

  // Unchanged stretches are read from the source, each run of changed bytes
  // is written out.
  std::uint64_t at = 0;
  for (std::size_t i = 0; i < changes.size();) {
    const auto start = static_cast<std::uint64_t>(changes[i].offset);
    std::size_t end = i + 1;
    // Changes at 5, 6 and 9 of 12 bytes give copy 5, write 2, copy 2, write 1, copy 2.
    while (end < changes.size() && changes[end].offset == changes[end - 1].offset + 1) {
      ++end;
    }
    if (start > at) {
      AppendAction(patch, SOURCE_READ, start - at);
    }
    AppendAction(patch, TARGET_READ, end - i);
    for (; i < end; ++i) {
      patch.push_back(changes[i].to);
    }
    at = static_cast<std::uint64_t>(changes[end - 1].offset) + 1;
  }
  if (size > at) {
    AppendAction(patch, SOURCE_READ, size - at);
  }

  AppendLe32(patch, sourceCrc);
  AppendLe32(patch, Crc32AfterChanges(sourceCrc, size, changes));
  // Comes last because it also covers the two checksums just appended.
  AppendLe32(patch, digest::Crc32(patch.data(), patch.size()));
  return patch;
}

}  // namespace put
