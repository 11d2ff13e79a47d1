// What the tests share beyond the D88 test disks (d88/testing/fixture.h)
// and the scratch folder and read counters (d88/testing/scratch.h), which
// this header brings too: expected bytes put together and taken apart, and
// files read back and listed.

#ifndef RURAZA_TESTS_TEST_SUPPORT_H_
#define RURAZA_TESTS_TEST_SUPPORT_H_

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "d88/testing/fixture.h"
#include "d88/testing/scratch.h"

namespace d88test {

// Concatenation helper for expected bytes.
Bytes Concat(const std::vector<Bytes>& parts);
Bytes Slice(const Bytes& bytes, std::size_t offset, std::size_t length);

Bytes ReadFile(const std::filesystem::path& path);
// A path as UTF-8, as the reader takes it on every system.
std::string Utf8(const std::filesystem::path& path);
// Names of the entries of a folder, sorted.
std::vector<std::string> ListDir(const std::filesystem::path& path);
// A report wrapped for a terminal with its breaks (at a space, four spaces
// in) joined back, for finding a sentence in it.
std::string Unwrapped(std::string text);

}  // namespace d88test

#endif  // RURAZA_TESTS_TEST_SUPPORT_H_
