/*
 * Provides a temporary folder that lives as long as its object, and measures what a piece of work
 * reads as the difference between readings of the process's counters. Every reading goes through
 * ProcessReads; the functions that return bytes alone drop its call count.
 */
#include "d88/testing/scratch.h"

#include <chrono>
#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>

namespace d88test {

TempDir::TempDir() {
  // A random name, taken only if no folder has it yet (create_directory
  // says whether it made the folder), on every system.
  static std::mt19937_64 random(static_cast<std::uint64_t>(
      std::chrono::steady_clock::now().time_since_epoch().count() ^ std::random_device()()));
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate = base / ("ruraza-test-" + std::to_string(random()));
    // False means the name is taken, and another is tried; other failures, such as a missing base
    // folder, throw at once.
    if (std::filesystem::create_directory(candidate)) {
      folder = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  // With an error code remove_all reports a failed removal there instead of throwing out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

std::optional<ReadCounts> ProcessReads() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  std::optional<std::uint64_t> bytes;
  std::optional<std::uint64_t> calls;
  // Ends at once when the file could not be opened, which leaves both values empty.
  while (io >> key >> value) {
    if (key == "rchar:") {
      bytes = value;
    } else if (key == "syscr:") {
      calls = value;
    }
  }
  if (!bytes || !calls) {
    return std::nullopt;
  }
  return ReadCounts{*bytes, *calls};
}

std::optional<std::uint64_t> ProcessBytesRead() {
  const std::optional<ReadCounts> reads = ProcessReads();
  return reads ? std::optional<std::uint64_t>(reads->bytes) : std::nullopt;
}

ReadCounts ReadsDuring(const std::function<void()>& work) {
  // Taking a reading is itself a read. The first two readings give its cost: with byte counts
  // 1000, 1100, 1200 and, after the work, 1800, the result is 1800 - 1200 - 100 = 500.
  const ReadCounts probe = ProcessReads().value_or(ReadCounts{});
  const ReadCounts afterProbe = ProcessReads().value_or(ReadCounts{});
  const ReadCounts before = ProcessReads().value_or(ReadCounts{});
  work();
  const ReadCounts after = ProcessReads().value_or(ReadCounts{});
  return {after.bytes - before.bytes - (afterProbe.bytes - probe.bytes),
          after.calls - before.calls - (afterProbe.calls - probe.calls)};
}

std::uint64_t BytesReadDuring(const std::function<void()>& work) { return ReadsDuring(work).bytes; }

}  // namespace d88test
