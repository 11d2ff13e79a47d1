// SectorAddress: where a sector is asked for, as one value.

#ifndef RURAZA_D88_SECTOR_ADDRESS_H_
#define RURAZA_D88_SECTOR_ADDRESS_H_

#include <cstdint>
#include <string>
#include <tuple>

#include "d88/d88_layout.h"

namespace d88 {

// A sector as the reader is asked for it: the track index (the entry of the
// image's track table, 0..TRACK_COUNT-1) and the full ID that the sector's
// header must carry. The reader never derives one from the other. The fields
// are wider than the ID bytes: a run of sectors steps C past 255, where no
// sector can match.
struct SectorAddress {
  std::int32_t track = 0;
  std::int32_t c = 0;
  std::int32_t h = 0;
  std::int32_t r = 0;
  std::int32_t n = 0;

  // True when a header with this ID is the sector asked for.
  bool Matches(const SectorId& id) const {
    return id.c == c && id.h == h && id.r == r && id.n == n;
  }

  // "track 7 C3 H1 R6 N2".
  std::string ToString() const {
    return "track " + std::to_string(track) + " C" + std::to_string(c) + " H" + std::to_string(h) +
           " R" + std::to_string(r) + " N" + std::to_string(n);
  }
};

inline bool operator==(const SectorAddress& a, const SectorAddress& b) {
  return std::tie(a.track, a.c, a.h, a.r, a.n) == std::tie(b.track, b.c, b.h, b.r, b.n);
}

inline bool operator!=(const SectorAddress& a, const SectorAddress& b) { return !(a == b); }

}  // namespace d88

#endif  // RURAZA_D88_SECTOR_ADDRESS_H_
