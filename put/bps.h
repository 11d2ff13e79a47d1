// BPS patches of a whole disk file, for the patchers people already have.
//
// A BPS patch is "BPS1", the source size, the target size and the metadata
// size (0 here) as BPS numbers, then actions that build the target from its
// start to its end, then the source's, the target's and the patch's own
// CRC32 (of every byte before it), each as 4 bytes little-endian. A put
// never changes the file's size, so two actions suffice: SourceRead (copy
// the source's bytes at the same offset) and TargetRead (the bytes follow
// in the patch). An action is the number ((length - 1) << 2) | kind.
//
// The encoder needs only the changed bytes and the source's CRC32: the
// target's CRC32 is worked out from them, so no byte of the disk file is
// read again and memory grows with the changes, not with the disk.

#ifndef RURAZA_PUT_BPS_H_
#define RURAZA_PUT_BPS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "put/plan.h"

namespace put {

// Appends `value` in BPS's variable-length encoding: 7 bits a byte, lowest
// first, the last byte's top bit set, each further byte counting from the
// previous one plus one (so every number has exactly one encoding).
void AppendBpsNumber(std::vector<std::uint8_t>& out, std::uint64_t value);

// The CRC32 (digest::Crc32's) of a file of `size` bytes whose CRC32 is
// `sourceCrc` once the bytes at `changes` (sorted by offset, each below
// `size`) go from `from` to `to`.
std::uint32_t Crc32AfterChanges(std::uint32_t sourceCrc, std::uint64_t size,
                                const std::vector<Change>& changes);

// The BPS patch that turns the file of `size` bytes whose CRC32 is
// `sourceCrc` into the same file with `changes` (sorted by offset, one for
// each byte, each below `size`).
std::vector<std::uint8_t> EncodeBps(std::uint64_t size, std::uint32_t sourceCrc,
                                    const std::vector<Change>& changes);

}  // namespace put

#endif  // RURAZA_PUT_BPS_H_
