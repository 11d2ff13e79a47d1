// What the reader tests share: small named images, and fixtures that open the
// bytes of a D88 file with a fresh reader, from a file or from memory, so that
// one table of cases runs over both.

#ifndef RURAZA_TESTS_READER_TEST_H_
#define RURAZA_TESTS_READER_TEST_H_

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <list>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "d88/d88_reader.h"
#include "tests/test_support.h"

namespace d88test {

// A small image of two uniform tracks with this name and media type.
inline ImageSpec Named(const std::string& name, std::uint8_t mediaType = 0) {
  ImageSpec image = UniformImage(1, 2, name);
  image.mediaType = mediaType;
  return image;
}

// Where the reader under test reads a D88 file's bytes from.
enum class Source { FILE, MEMORY };

inline std::string SourceName(Source source) { return source == Source::FILE ? "File" : "Memory"; }

inline void PrintTo(Source source, std::ostream* os) { *os << SourceName(source); }

class ReaderTest : public ::testing::Test {
 protected:
  explicit ReaderTest(Source source = Source::FILE) : source(source) {}

  // Opens `bytes` as a D88 file: written to the file `name` in the test's
  // folder and opened by its path, or held by the test (until its end) and
  // opened from memory.
  bool OpenBytes(const Bytes& bytes, const std::string& name = "disk.d88") {
    if (source == Source::MEMORY) {
      const Bytes& held = memory.emplace_back(bytes);
      return reader.Open(held.data(), held.size());
    }
    const std::filesystem::path path = dir.Path() / std::filesystem::u8path(name);
    WriteFile(path, bytes);
    return reader.Open(d88test::Utf8(path).c_str());
  }

  // Opens the file of these images and selects image `select`.
  void Load(const std::vector<ImageSpec>& images, std::int32_t select = 0) {
    ASSERT_TRUE(OpenBytes(BuildD88(images)));
    ASSERT_TRUE(reader.SelectImage(select));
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

  const Source source;
  TempDir dir;
  // Every file opened from memory, kept alive while the reader may use it.
  std::list<Bytes> memory;
  d88::D88Reader reader;
};

// A ReaderTest run once over each source: TEST_P on a fixture derived from
// it, instantiated with BothSources() and named by SourceTestName.
class EitherSourceTest : public ReaderTest, public ::testing::WithParamInterface<Source> {
 protected:
  EitherSourceTest() : ReaderTest(GetParam()) {}
};

inline auto BothSources() { return ::testing::Values(Source::FILE, Source::MEMORY); }

struct SourceTestName {
  template <typename Info>
  std::string operator()(const Info& info) const {
    return SourceName(info.param);
  }
};

// A table of cases run over each source: TEST_P on a fixture derived from
// it, instantiated with OnBothSources(CASES) and named by CaseTestName. Each
// case has a `label`.
template <typename Case>
class CaseTest : public ReaderTest, public ::testing::WithParamInterface<std::tuple<Case, Source>> {
 protected:
  CaseTest() : ReaderTest(std::get<1>(CaseTest::GetParam())) {}
  static const Case& TestCase() { return std::get<0>(CaseTest::GetParam()); }
};

template <typename Case, std::size_t N>
auto OnBothSources(const Case (&cases)[N]) {
  return ::testing::Combine(::testing::ValuesIn(cases), BothSources());
}

struct CaseTestName {
  template <typename Info>
  std::string operator()(const Info& info) const {
    return std::string(std::get<0>(info.param).label) + "_" + SourceName(std::get<1>(info.param));
  }
};

}  // namespace d88test

#endif  // RURAZA_TESTS_READER_TEST_H_
