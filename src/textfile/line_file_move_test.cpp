// A LineFile is the only owner of its file: taking another file's place
// closes the one it held, and a moved file keeps what it knows.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "test_support.h"
#include "textfile/line_file.h"

namespace tintgrove {
namespace {

using test::ScratchFolder;

TEST(LineFileMoveTest, AssigningOverAFileClosesIt) {
  ScratchFolder folder;
  test::writeBytes(folder.file("a.txt"), "a\r\n");
  test::writeBytes(folder.file("old.inc"), "old\r\n");
  LineFile file = LineFile::openForReading(folder.text("a.txt")).value();
  ASSERT_TRUE(file.isOpen());
  file = LineFile::createForWriting(folder.text("old.inc")).value();
  // The reader is released: a.txt can be opened again.
  EXPECT_TRUE(LineFile::openForReading(folder.text("a.txt")).ok());
  file.writeLine(u"half");
  // A file being written that gives its place up unclosed is abandoned.
  file = LineFile::openForReading(folder.text("a.txt")).value();
  EXPECT_EQ(test::readBytes(folder.file("old.inc")), "old\r\n");
  EXPECT_TRUE(LineFile::createForWriting(folder.text("old.inc")).ok());
  EXPECT_EQ(test::fileNames(folder.path()), (std::vector<std::string>{"a.txt", "old.inc"}));
}

TEST(LineFileMoveTest, AMovedFileKeepsWhyItFailed) {
  ScratchFolder folder;
  Result<LineFile> missing = LineFile::openForReading(folder.text("missing.json"));
  const Result<LineFile> moved = std::move(missing);
  ASSERT_FALSE(moved.ok());
  EXPECT_EQ(moved.failure().kind, FileProblem::notFound);
  test::writeBytes(folder.file("a.txt"), "a\r\n");
  Result<LineFile> assigned = LineFile::openForReading(folder.text("a.txt"));
  ASSERT_TRUE(assigned.ok());
  assigned = LineFile::createForWriting(folder.text("no-such-folder/x.inc"));
  ASSERT_FALSE(assigned.ok());
  EXPECT_EQ(assigned.failure().kind, FileProblem::notFound);
}

}  // namespace
}  // namespace tintgrove
