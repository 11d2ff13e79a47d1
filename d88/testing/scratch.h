// A scratch folder and the process's read counters, for the tests and the
// benchmarks (d88/testing/fixture.h says what the room holds).

#ifndef RURAZA_D88_TESTING_SCRATCH_H_
#define RURAZA_D88_TESTING_SCRATCH_H_

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace d88test {

// A fresh temporary folder, removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return folder; }
  std::filesystem::path operator/(const std::string& name) const { return folder / name; }

 private:
  std::filesystem::path folder;
};

// What this process has read through system calls: bytes, and calls made.
struct ReadCounts {
  std::uint64_t bytes = 0;
  std::uint64_t calls = 0;
};

// Reads of this process so far, from /proc/self/io; nullopt where that is
// not available.
std::optional<ReadCounts> ProcessReads();
std::optional<std::uint64_t> ProcessBytesRead();

// Reads made while `work` runs, less what reading the counters costs.
ReadCounts ReadsDuring(const std::function<void()>& work);
std::uint64_t BytesReadDuring(const std::function<void()>& work);

}  // namespace d88test

#endif  // RURAZA_D88_TESTING_SCRATCH_H_
