// What the reader tests share: small named images and a fixture that opens
// the bytes of a D88 file with a fresh reader.

#ifndef RURAZA_TESTS_READER_TEST_H_
#define RURAZA_TESTS_READER_TEST_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "d88/d88_reader.h"
#include "tests/d88_fixture.h"

namespace d88test {

// A small image of two uniform tracks with this name and media type.
inline ImageSpec Named(const std::string& name, std::uint8_t mediaType = 0) {
  ImageSpec image = UniformImage(1, 2, name);
  image.mediaType = mediaType;
  return image;
}

class ReaderTest : public ::testing::Test {
 protected:
  bool OpenBytes(const Bytes& bytes, const std::string& name = "disk.d88") {
    const std::filesystem::path path = dir.Path() / std::filesystem::u8path(name);
    WriteFile(path, bytes);
    return reader.Open(d88test::Utf8(path).c_str());
  }

  // The name of every indexed image, found by selecting each in turn.
  std::vector<std::string> IndexedNames() {
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < reader.GetImageCount(); ++i) {
      EXPECT_TRUE(reader.SelectImage(i)) << "image " << i;
      names.push_back(reader.GetImageName());
    }
    return names;
  }

  TempDir dir;
  d88::D88Reader reader;
};

}  // namespace d88test

#endif  // RURAZA_TESTS_READER_TEST_H_
