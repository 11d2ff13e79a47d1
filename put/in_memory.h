// A put on bytes in memory, as the page makes one: what `ruraza-put -o NEW
// --patch OUT.rzp --bps OUT.bps DISKFILE` decides and makes, with no file
// read or written. The disk file's bytes, the edited files' bytes or a sector
// patch's text come in; the report (put/report.h), the new disk file's bytes,
// proven as WriteDisk proves a written file (extracted again, every output
// file as planned), and the two patches go out.

#ifndef RURAZA_PUT_IN_MEMORY_H_
#define RURAZA_PUT_IN_MEMORY_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "d88/d88_reader.h"
#include "digest/checksum.h"
#include "put/plan.h"
#include "put/report.h"
#include "put/sector_patch.h"

namespace put {

// The first output file that extracting from `reader` does not give as the
// plan has it after the change (plan.after), or -1 when every one comes out
// so.
std::int32_t FirstFileDiffering(d88::D88Reader& reader, const Plan& plan);

struct InMemoryPut {
  // The report as ruraza-put's: with changes, the new disk file is written
  // (to `output`, the name the caller gives it) once it is verified.
  PutReport report;
  std::vector<std::uint8_t> disk;  // the new disk file, when written
  std::string sectorPatch;         // its sector patch, when written
  std::vector<std::uint8_t> bps;   // its BPS patch, when written
};

// Plans putting `supplied` back into the disk file of `size` bytes at
// `bytes` (called `diskName`), and, when there are changes, makes the new
// disk file and its patches and verifies it.
InMemoryPut PutInMemory(const std::uint8_t* bytes, std::size_t size, const std::string& diskName,
                        const SuppliedFiles& supplied, const std::string& output);

// Applies the sector patch `patch` (read from `patchName`) to the disk file
// at `bytes`, as `ruraza-put --apply` does; the rest as PutInMemory.
InMemoryPut ApplyInMemory(const std::uint8_t* bytes, std::size_t size, const std::string& diskName,
                          const SectorPatch& patch, const std::string& patchName,
                          const std::string& output);

}  // namespace put

#endif  // RURAZA_PUT_IN_MEMORY_H_
