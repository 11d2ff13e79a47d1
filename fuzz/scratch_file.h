// The reader reads files only, so the fuzz targets write each input to one
// scratch file of their process.

#ifndef RURAZA_FUZZ_SCRATCH_FILE_H_
#define RURAZA_FUZZ_SCRATCH_FILE_H_

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

namespace fuzz {

inline const std::string& ScratchPath() {
  static const std::string path = [] {
    std::string pattern = "/tmp/d88-fuzz-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
      abort();
    }
    close(fd);
    return pattern;
  }();
  return path;
}

inline void WriteScratch(const std::uint8_t* data, std::size_t size) {
  std::ofstream out(ScratchPath(), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  if (!out) {
    abort();
  }
}

}  // namespace fuzz

#endif  // RURAZA_FUZZ_SCRATCH_FILE_H_
