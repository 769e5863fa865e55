#include "textfile/line_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <type_traits>
#include <string>
#include <vector>

#include "test_support.h"

namespace tintgrove {
namespace {

using test::ScratchFolder;

std::vector<Text> readAllLines(LineFile& file) {
  std::vector<Text> lines;
  while (!file.atEnd().value()) lines.push_back(file.readLine());
  return lines;
}

// A file is its only owner: a copy could close or use it behind the other's
// back.
static_assert(!std::is_copy_constructible_v<LineFile>);
static_assert(!std::is_copy_assignable_v<LineFile>);
static_assert(std::is_nothrow_move_constructible_v<LineFile>);

class BufferSize : public ::testing::TestWithParam<std::size_t> {
 protected:
  LineFile open(const char* name) {
    return LineFile::openForReading(folder_.text(name), GetParam()).value();
  }
  LineFile create(const char* name) {
    return LineFile::createForWriting(folder_.text(name), GetParam()).value();
  }
  ScratchFolder folder_;
};

// The reading rules must not depend on where refills fall, nor on whether the
// file has a buffer at all (0: the unbuffered fallback).
INSTANTIATE_TEST_SUITE_P(Reading, BufferSize,
                         ::testing::Values(LineFile::fileBufferSize, 1, 2, 3, 0));

TEST_P(BufferSize, LineEndsAsTheTableGivesThem) {
  struct Case {
    std::string bytes;
    std::vector<Text> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"A\nB", {u"A", u"B"}},
      {"A\r\n", {u"A"}},
      {"\n", {u""}},
      {"A\rB", {u"A", u"B"}},
      {"A\r\r\nB", {u"A", u"", u"B"}},
      {"A\n\rB", {u"A", u"", u"B"}},
      {"A\n\nB", {u"A", u"", u"B"}},
      {std::string("A\0B\n", 4), {u"A", u"B"}},
      {std::string("\0A\n", 3), {u"", u"A"}},
      {"A\r", {u"A"}},
      {"A\r\r", {u"A", u""}},
      {"\xEF\xBB\xBFkey", {u"\u00EF\u00BB\u00BFkey"}},
  };
  for (const Case& c : cases) {
    test::writeBytes(folder_.file("in.txt"), c.bytes);
    LineFile file = open("in.txt");
    ASSERT_TRUE(file.isOpen());
    EXPECT_EQ(readAllLines(file), c.lines) << "bytes: " << c.bytes;
    EXPECT_EQ(file.readLine(), u"") << "past the end";
    file.close();
  }
}

// Bytes come as they are, however the refills cut them, line by line or all
// at once: high bytes are not decoded, and a CR ending one refill keeps the
// bytes before it intact while the LF starting the next is skipped.
class Gather final : public LineSink {
 public:
  void takeLine(ByteView line) override {
    EXPECT_TRUE(line_.empty()) << "a whole line inside another";
    lines.emplace_back(line.begin(), line.end());
  }
  void takePart(ByteView part, bool last) override {
    EXPECT_FALSE(part.empty() && !last) << "an empty part inside a line";
    line_.append(part.begin(), part.end());
    if (last) {
      lines.push_back(line_);
      line_.clear();
    }
  }
  std::vector<std::string> lines;

 private:
  std::string line_;
};

TEST_P(BufferSize, LineBytesAreTheFileBytes) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {std::string("ab\x80\r\n\xFF\0cd\re\r\n\r\nf\x9D\n", 18),
       {"ab\x80", "\xFF", "cd", "e", "", "f\x9D"}},
      {"A\r\r\nB\r", {"A", "", "B"}},
      {"A\n\rB\r\r", {"A", "", "B", ""}},
      {std::string("\0\0A", 3), {"", "", "A"}},
      {std::string(4095, 'x') + "\r\nyz\r\n", {std::string(4095, 'x'), "yz"}},
      {std::string(4094, 'x') + "\r\r\n", {std::string(4094, 'x'), ""}},
      {std::string(5000, 'x') + "\n" + std::string(3, 'y'), {std::string(5000, 'x'), "yyy"}},
  };
  for (const Case& c : cases) {
    test::writeBytes(folder_.file("in.txt"), c.bytes);
    LineFile file = open("in.txt");
    std::vector<std::string> lines;
    ByteView part;
    while (!file.atEnd().value()) {
      std::string line;
      bool last = false;
      while (!last) {
        last = file.readLineBytes(part);
        line.append(part.begin(), part.end());
      }
      lines.push_back(line);
    }
    EXPECT_EQ(lines, c.lines) << "line by line: " << c.bytes.substr(0, 40);
    file.close();

    LineFile again = open("in.txt");
    Gather all;
    again.readAllLineBytes(all);
    EXPECT_EQ(all.lines, c.lines) << "all at once: " << c.bytes.substr(0, 40);
    EXPECT_TRUE(again.atEnd().value());
  }
}

TEST_P(BufferSize, LongLinesComeBackWhole) {
  const std::string longLine(10000, 'x');
  test::writeBytes(folder_.file("in.txt"), longLine + "\r\n" + longLine);
  LineFile file = open("in.txt");
  const auto lines = readAllLines(file);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], Text(10000, u'x'));
  EXPECT_EQ(lines[1], Text(10000, u'x'));
}

// Lines are searched for several bytes at a time: a terminator at every
// offset, with control bytes that are not terminators (tab, 01, 0B, 0C, 0E)
// right beside it, must end the line exactly there.
TEST_P(BufferSize, TerminatorsAtEveryOffsetAmongControlBytes) {
  const std::string fillers = "a\t\x01\x0B\x0C\x0E\x7F\x80\xFF";
  const std::string terminators[] = {"\n", "\r\n", "\r", std::string(1, '\0')};
  std::string bytes;
  std::vector<Text> expected;
  for (std::size_t length = 0; length < 20; ++length) {
    for (const std::string& terminator : terminators) {
      std::string line;
      for (std::size_t i = 0; i < length; ++i) line += fillers[(i + length) % fillers.size()];
      bytes += line + terminator;
      Text text;
      for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        text += byte == 0x80 ? u'\u20AC' : static_cast<char16_t>(byte);
      }
      expected.push_back(text);
    }
  }
  test::writeBytes(folder_.file("in.txt"), bytes);
  LineFile file = open("in.txt");
  EXPECT_EQ(readAllLines(file), expected);
}

// All lines at once are searched for 64 bytes at a time, 16 and eight of
// them loaded and weighed together: lines of every length up to past two
// such steps, each with every kind of terminator, put each terminator at
// every offset of a step and of a word, a CR LF across two words and two
// steps among them, and refills cut the file at many more places.
TEST_P(BufferSize, AllLinesAtOnceEndAtEveryOffset) {
  const std::string fillers = "a\t\x01\x0B\x0C\x0E\x7F\x80\xFF b";
  struct Ending {
    std::string bytes;
    std::size_t emptyLinesAfter;  // lines the terminator's bytes end besides the first
  };
  // In this order an ending with a CR is never followed by an empty line's
  // LF, which would make a CR LF of the two.
  const Ending endings[] = {{"\n", 0},   {"\n\n", 1}, {"\n\r", 1}, {std::string(1, '\0'), 0},
                            {"\r\r", 1}, {"\r\n", 0}, {"\r", 0},   {"\r\r\n", 1}};
  std::string bytes;
  std::vector<std::string> expected;
  for (std::size_t round = 0; round < 3; ++round) {
    for (std::size_t length = 0; length < 140; ++length) {
      for (const Ending& ending : endings) {
        std::string line;
        for (std::size_t i = 0; i < length; ++i) {
          line += fillers[(i + length + round) % fillers.size()];
        }
        bytes += line + ending.bytes;
        expected.push_back(line);
        expected.insert(expected.end(), ending.emptyLinesAfter, "");
      }
    }
  }
  bytes += "last";
  expected.push_back("last");
  ASSERT_GT(bytes.size(), 3 * LineFile::fileBufferSize);
  test::writeBytes(folder_.file("in.txt"), bytes);
  LineFile file = open("in.txt");
  Gather all;
  file.readAllLineBytes(all);
  ASSERT_EQ(all.lines.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(all.lines[i], expected[i]) << "line " << i;
  }
}

TEST_P(BufferSize, WritesLinesWithCrLf) {
  LineFile file = create("out.txt");
  file.writeLine(u"");
  file.writeLine(u"AB");
  file.writeLine(Text(5000, u'z'));
  EXPECT_TRUE(file.close());
  EXPECT_EQ(test::readBytes(folder_.file("out.txt")),
            "\r\nAB\r\n" + std::string(5000, 'z') + "\r\n");
}

TEST(LineFileTest, CrLfSplitAcrossTwoRefillsIsOneTerminator) {
  ScratchFolder folder;
  // The CR is the last byte of the first 4096, the LF the first of the next.
  const std::string first(LineFile::fileBufferSize - 1, 'a');
  test::writeBytes(folder.file("in.txt"), first + "\r\nB");
  LineFile file = LineFile::openForReading(folder.text("in.txt")).value();
  EXPECT_EQ(readAllLines(file), (std::vector<Text>{Text(first.size(), u'a'), u"B"}));
  file.close();
}

TEST(LineFileTest, PendingBytesWaitUntil4096WouldBeReached) {
  ScratchFolder folder;
  const auto out = folder.file("out.txt");
  LineFile file = LineFile::createForWriting(test::pathText(out)).value();
  // Until the close, the bytes go to the one new file in the folder.
  const auto written = [&] { return test::sizeBeingWritten(out); };
  file.writeLine(Text(4093, u'a'));  // 4093 + CR LF: 4095 pending
  EXPECT_EQ(written(), 0u);
  file.writeLine(u"b");  // would make 4096: the 4095 go first
  EXPECT_EQ(written(), 4095u);
  file.writeLine(Text(4096, u'c'));  // a piece this large goes straight out
  EXPECT_EQ(written(), 4095u + 3 + 4096);
  EXPECT_TRUE(file.close());
  EXPECT_EQ(std::filesystem::file_size(out), 4095u + 3 + 4096 + 2);
  EXPECT_EQ(test::fileNames(folder.path()), std::vector<std::string>{"out.txt"});
}

// Lines put together in place are taken only where writeLineBytes would
// pass nothing on for them: the room ends where 4096 bytes would be
// pending, and lines that fill it exactly stay pending.
TEST(LineFileTest, RoomForLinesInPlaceEndsBelow4096Pending) {
  ScratchFolder folder;
  const auto out = folder.file("out.txt");
  const auto written = [&] { return test::sizeBeingWritten(out); };
  for (const std::size_t pending : {2u, 3u, 2000u, 4091u, 4093u, 4095u}) {
    LineFile file = LineFile::createForWriting(test::pathText(out)).value();
    const std::string first(pending - 2, 'a');
    file.writeLineBytes(
        ByteView(reinterpret_cast<const unsigned char*>(first.data()), first.size()));
    const std::span<unsigned char> room = file.lineRoom();
    ASSERT_EQ(room.size(), 4095 - pending) << pending;
    // Lines of four bytes, then one that takes what is left.
    std::string lines;
    while (room.size() - lines.size() >= 6) lines += "xy\r\n";
    if (room.size() - lines.size() >= 2) {
      lines += std::string(room.size() - lines.size() - 2, 'z') + "\r\n";
    }
    std::memcpy(room.data(), lines.data(), lines.size());
    file.tookLines(lines.size());
    EXPECT_EQ(written(), 0u) << "all pending still, " << pending;
    EXPECT_EQ(file.lineRoom().size(), 4095 - pending - lines.size());
    const unsigned char last[] = {'e', 'n', 'd'};
    file.writeLineBytes(last);
    EXPECT_TRUE(file.close());
    EXPECT_EQ(test::readBytes(out), first + "\r\n" + lines + "end\r\n");
  }
  // Nor is there room in a file that is read, or that has no buffer.
  test::writeBytes(out, "x");
  EXPECT_TRUE(LineFile::openForReading(test::pathText(out)).value().lineRoom().empty());
  EXPECT_TRUE(LineFile::createForWriting(test::pathText(out), 0).value().lineRoom().empty());
}

TEST(LineFileTest, CreatingEmptiesAnExistingFile) {
  ScratchFolder folder;
  test::writeBytes(folder.file("out.txt"), "old content");
  LineFile file = LineFile::createForWriting(folder.text("out.txt")).value();
  ASSERT_TRUE(file.isOpen());
  EXPECT_TRUE(file.close());
  EXPECT_EQ(test::readBytes(folder.file("out.txt")), "");
}

// Only an explicit close puts a new file in place: one that goes out of
// scope unclosed, as when a write stops half way, leaves the old file.
TEST(LineFileTest, AFileWrittenButNotClosedLeavesTheOldOne) {
  ScratchFolder folder;
  test::writeBytes(folder.file("out.txt"), "old\r\n");
  {
    LineFile file = LineFile::createForWriting(folder.text("out.txt")).value();
    file.writeLine(u"new");
    LineFile moved = std::move(file);
    EXPECT_FALSE(file.isOpen());
    moved.writeLine(u"more");
  }
  EXPECT_EQ(test::readBytes(folder.file("out.txt")), "old\r\n");
  EXPECT_EQ(test::fileNames(folder.path()), std::vector<std::string>{"out.txt"});
  {
    LineFile reader = LineFile::openForReading(folder.text("out.txt")).value();
    ASSERT_TRUE(reader.isOpen());
  }
  // The reader went out of scope: the file is free again.
  LineFile again = LineFile::openForReading(folder.text("out.txt")).value();
  EXPECT_TRUE(again.isOpen());
}

// A line comes in parts of at most one refill each, which put together give
// the line; the last part says so.
TEST_P(BufferSize, LinesComeInPartsOfOneRefillAtMost) {
  const std::string longLine(10000, 'x');
  test::writeBytes(folder_.file("in.txt"), "ab\r\n" + longLine + "\r\n\r\nz");
  LineFile file = open("in.txt");
  std::vector<Text> lines;
  Text part;
  while (!file.atEnd().value()) {
    Text line;
    bool last = false;
    while (!last) {
      last = file.readLinePart(part);
      EXPECT_LE(part.size(), std::max<std::size_t>(GetParam(), 1));
      line += part;
    }
    lines.push_back(line);
  }
  EXPECT_EQ(lines, (std::vector<Text>{u"ab", Text(10000, u'x'), u"", u"z"}));
}

// Readers share a file, with each other and with other programs; a file
// being written shows under its name only once it is complete.
TEST(LineFileTest, ReadersShareAFile) {
  ScratchFolder folder;
  test::writeBytes(folder.file("table.txt"), "precious\r\n");
  LineFile held = LineFile::openForReading(folder.text("table.txt")).value();
  ASSERT_TRUE(held.isOpen());
  LineFile second = LineFile::openForReading(folder.text("table.txt")).value();
  ASSERT_TRUE(second.isOpen());
  EXPECT_EQ(second.readLine(), u"precious");
  EXPECT_EQ(held.readLine(), u"precious");
  held.close();
  second.close();

  LineFile writing = LineFile::createForWriting(folder.text("out.txt")).value();
  writing.writeLine(u"new");
  const Result<LineFile> notYet = LineFile::openForReading(folder.text("out.txt"));
  ASSERT_FALSE(notYet.ok());
  EXPECT_EQ(notYet.failure().kind, FileProblem::notFound);
  EXPECT_TRUE(writing.close());
  EXPECT_EQ(test::readBytes(folder.file("out.txt")), "new\r\n");
}

// An open that fails gives no file but its failure, naming the file; a file
// no longer open (closed, moved from) reads as empty and swallows writes.
TEST(LineFileTest, NoFileReadsAsEmptyAndSwallowsWrites) {
  ScratchFolder folder;
  const Result<LineFile> missing = LineFile::openForReading(folder.text("missing.txt"));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.failure().kind, FileProblem::notFound);
  EXPECT_EQ(missing.failure().step, Step::open);
  EXPECT_EQ(missing.failure().file, folder.text("missing.txt"));
  const Result<LineFile> uncreatable =
      LineFile::createForWriting(folder.text("no-such-folder/out.txt"));
  ASSERT_FALSE(uncreatable.ok());
  EXPECT_EQ(uncreatable.failure().kind, FileProblem::notFound);
  EXPECT_EQ(uncreatable.failure().file, folder.text("no-such-folder/out.txt"));

  test::writeBytes(folder.file("in.txt"), "a\r\n");
  LineFile closed = LineFile::openForReading(folder.text("in.txt")).value();
  EXPECT_TRUE(closed.close());
  EXPECT_FALSE(closed.isOpen());
  EXPECT_TRUE(closed.atEnd().value());
  EXPECT_EQ(closed.readLine(), u"");
  EXPECT_FALSE(closed.close());

  LineFile writing = LineFile::createForWriting(folder.text("out.txt")).value();
  const LineFile moved = std::move(writing);
  EXPECT_FALSE(writing.isOpen());
  writing.writeLine(u"lost");
  EXPECT_FALSE(writing.writesSucceeded());
  EXPECT_FALSE(writing.close());
}

TEST(LineFileTest, EveryByteSurvivesTheCodePage) {
  ScratchFolder folder;
  std::string all;
  for (int b = 1; b < 256; ++b) {
    if (b != 10 && b != 13) all.push_back(static_cast<char>(b));
  }
  test::writeBytes(folder.file("in.txt"), all);
  LineFile in = LineFile::openForReading(folder.text("in.txt")).value();
  const Text line = in.readLine();
  in.close();
  EXPECT_EQ(line.size(), all.size());
  EXPECT_EQ(line[0x80 - 3], u'\u20AC');  // euro sign
  EXPECT_EQ(line[0xE9 - 3], u'\u00E9');
  LineFile out = LineFile::createForWriting(folder.text("out.txt")).value();
  out.writeLine(line);
  out.close();
  EXPECT_EQ(test::readBytes(folder.file("out.txt")), all + "\r\n");
}

TEST(LineFileTest, CharactersOutsideTheCodePageBecomeQuestionMarks) {
  ScratchFolder folder;
  LineFile out = LineFile::createForWriting(folder.text("out.txt")).value();
  out.writeLine(u"a\u4E2Db");
  out.close();
  EXPECT_EQ(test::readBytes(folder.file("out.txt")), "a?b\r\n");
}

}  // namespace
}  // namespace tintgrove
