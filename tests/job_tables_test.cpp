// The tables of the five jobs that people read (the READMEs and the man
// pages) say what the extraction table does: each row read back from the
// document and compared with the table's row, so a change to either shows.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "extract/extraction.h"

namespace {

struct Document {
  const char* path;  // under the source tree
  bool zeroColumn;   // a column of the zero bytes written before the slice
};

// One row as a document gives it.
struct Row {
  std::string file;
  std::int32_t image, track, c, h, r, n, sliceFirst, sliceLast, zeroBytes, size;
};

// The rows of the jobs' table in a document: lines that start with a file
// name (man pages) or with a cell holding one (Markdown), numbers after it.
std::vector<Row> RowsOf(const std::string& text, bool zeroColumn) {
  const std::regex row(
      zeroColumn
          ? R"(^\|? *`?(KUV0\d\.BIN)`?[ |]+(\d+)[ |]+(\d+)[ |]+(\d+)[ |]+(\d+)[ |]+(\d+)[ |]+(\d+)[ |]+(\d+)\.\.(\d+)[ |]+(\d+)[ |]+(\d+) *\|?$)"
          : R"(^\|? *`?(KUV0\d\.BIN)`?[ |]+(\d+)[ |]+(\d+)[ |]+(\d+)[ |]+(\d+)[ |]+(\d+)[ |]+(\d+)[ |]+(\d+)\.\.(\d+)[ |]+(\d+) *\|?$)");
  std::vector<Row> rows;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (!std::regex_match(line, m, row)) {
      continue;
    }
    auto number = [&](std::size_t i) { return static_cast<std::int32_t>(std::stol(m[i])); };
    Row parsed{m[1],      number(2), number(3), number(4), number(5), number(6),
               number(7), number(8), number(9), -1,        -1};
    parsed.zeroBytes = zeroColumn ? number(10) : -1;
    parsed.size = number(zeroColumn ? 11 : 10);
    rows.push_back(parsed);
  }
  return rows;
}

TEST(JobTablesTest, DocumentsSayWhatTheTableDoes) {
  const Document documents[] = {
      {"README.md", true},
      {"README.ja.md", false},
      {"man/ruraza.1.in", false},
      {"man/ja/ruraza.1.in", false},
  };
  for (const Document& document : documents) {
    SCOPED_TRACE(document.path);
    std::ifstream in(std::string(RURAZA_SOURCE_DIR) + "/" + document.path);
    ASSERT_TRUE(in) << "cannot read the document";
    std::ostringstream text;
    text << in.rdbuf();
    const std::vector<Row> rows = RowsOf(text.str(), document.zeroColumn);
    ASSERT_EQ(rows.size(), ruraza::JOB_COUNT) << "one row per job";
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const ruraza::ExtractionJob& job = ruraza::EXTRACTION_JOBS[i];
      const Row& row = rows[i];
      SCOPED_TRACE(row.file);
      EXPECT_EQ(row.file, job.fileName);
      EXPECT_EQ(row.image, job.image);
      EXPECT_EQ(row.track, job.first.track);
      EXPECT_EQ(row.c, job.first.c);
      EXPECT_EQ(row.h, job.first.h);
      EXPECT_EQ(row.r, job.first.r);
      EXPECT_EQ(row.n, job.first.n);
      EXPECT_EQ(row.sliceFirst, job.sliceOffset);
      EXPECT_EQ(row.sliceLast, job.sliceOffset + job.sliceLength - 1);
      if (document.zeroColumn) {
        EXPECT_EQ(row.zeroBytes, job.zeroBytes);
      }
      EXPECT_EQ(row.size, job.zeroBytes + job.sliceLength);
    }
  }
}

}  // namespace
