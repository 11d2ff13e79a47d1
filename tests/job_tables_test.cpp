// The tables of the five jobs that people read (the READMEs and the man
// pages) say what the extraction table does: each row read back from the
// document and compared with the table's row, so a change to either shows.

#include <gtest/gtest.h>

#include <fstream>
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

// The rows of the jobs' table in a document: lines whose first cell is a
// file name (man pages, or Markdown with its bars and backquotes), numbers
// after it and the slice as FIRST..LAST.
std::vector<Row> RowsOf(const std::string& text, bool zeroColumn) {
  std::vector<Row> rows;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    for (char& c : line) {
      if (c == '|' || c == '`') {
        c = ' ';
      }
    }
    std::istringstream cells(line);
    std::vector<std::string> words;
    for (std::string word; cells >> word;) {
      words.push_back(word);
    }
    const std::size_t expected = zeroColumn ? 10 : 9;
    if (words.size() != expected || words[0].size() != 9 || words[0].rfind("KUV0", 0) != 0) {
      continue;
    }
    auto number = [](const std::string& word) {
      return static_cast<std::int32_t>(std::stol(word));
    };
    const std::string& slice = words[7];
    const std::size_t dots = slice.find("..");
    if (dots == std::string::npos) {
      continue;
    }
    Row row{words[0],
            number(words[1]),
            number(words[2]),
            number(words[3]),
            number(words[4]),
            number(words[5]),
            number(words[6]),
            number(slice.substr(0, dots)),
            number(slice.substr(dots + 2)),
            zeroColumn ? number(words[8]) : -1,
            number(words.back())};
    rows.push_back(row);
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
