/*
 * Builds expected byte strings and reads back files and folder listings in a form that tests can
 * compare directly.
 */
#include "tests/test_support.h"

#include <algorithm>
#include <fstream>
#include <ios>
#include <iterator>
#include <stdexcept>

namespace d88test {

Bytes Concat(const std::vector<Bytes>& parts) {
  Bytes all;
  for (const Bytes& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

Bytes Slice(const Bytes& bytes, std::size_t offset, std::size_t length) {
  // Iterators past the end would be undefined behaviour, so an overrunning slice throws; one that
  // stops exactly at the end passes.
  if (offset + length > bytes.size()) {
    throw std::out_of_range("slice beyond the bytes");
  }
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
               bytes.begin() + static_cast<std::ptrdiff_t>(offset + length));
}

std::string Utf8(const std::filesystem::path& path) { return path.u8string(); }

Bytes ReadFile(const std::filesystem::path& path) {
  // Binary mode keeps Windows from translating CR LF pairs.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + path.string());
  }
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> ListDir(const std::filesystem::path& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    names.push_back(entry.path().filename().u8string());
  }
  // The iterator's order is unspecified, so two listings compare equal only once sorted; uppercase
  // KUV05.BIN comes before disk.d88.
  std::sort(names.begin(), names.end());
  return names;
}

std::string Unwrapped(std::string text) {
  for (std::size_t at = text.find("\n    "); at != std::string::npos;
       at = text.find("\n    ", at)) {
    // Five characters, the break and its four spaces, become one: "a\n    b" turns into "a b".
    text.replace(at, 5, " ");
  }
  return text;
}

}  // namespace d88test
