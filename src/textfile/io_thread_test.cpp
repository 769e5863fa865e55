#include "textfile/io_thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "test_support.h"

namespace tintgrove {
namespace {

using test::ScratchFolder;

// Bytes that show a slot given twice, skipped or out of turn.
std::string numberedBytes(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t state = 12345;
  for (char& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

TEST(ReadAheadTest, GivesEveryReadInTurnAndThenTheEnd) {
  ScratchFolder folder;
  // Many times the ring, and an odd read size, so that slots are reused at
  // every offset and the last read is short.
  const std::string bytes = numberedBytes(1'000'003);
  test::writeBytes(folder.file("in"), bytes);
  for (const std::size_t readSize : {std::size_t{4096}, std::size_t{7}}) {
    platform::File file = platform::File::openForReading(folder.text("in")).value();
    std::unique_ptr<ReadAhead> ahead = ReadAhead::start(file, readSize, 64);
    ASSERT_NE(ahead, nullptr);
    std::string read;
    for (ReadAhead::Bytes got = ahead->next(); got.size != 0; got = ahead->next()) {
      ASSERT_TRUE(got.size == readSize || read.size() + got.size == bytes.size()) << got.size;
      // The slack behind the bytes is the reader's to write.
      got.data[got.size] = 0;
      read.append(reinterpret_cast<const char*>(got.data), got.size);
    }
    EXPECT_TRUE(read == bytes) << readSize;
    EXPECT_EQ(ahead->next().size, 0u);
    EXPECT_FALSE(ahead->failure());
  }
}

TEST(ReadAheadTest, ALeftReadingEndsItsThread) {
  ScratchFolder folder;
  test::writeBytes(folder.file("in"), numberedBytes(3'000'000));
  for (const int taken : {0, 1, 100}) {
    platform::File file = platform::File::openForReading(folder.text("in")).value();
    std::unique_ptr<ReadAhead> ahead = ReadAhead::start(file, 4096, 64);
    ASSERT_NE(ahead, nullptr);
    for (int i = 0; i < taken; ++i) ASSERT_EQ(ahead->next().size, 4096u);
    ahead.reset();  // must not wait for the rest of the file
  }
}

TEST(WriteBehindTest, WritesEveryBufferInTurn) {
  ScratchFolder folder;
  const std::string bytes = numberedBytes(2'000'000);
  platform::File file = platform::File::createForWriting(folder.text("out")).value();
  std::unique_ptr<WriteBehind> behind = WriteBehind::start(file, 4096);
  ASSERT_NE(behind, nullptr);
  std::size_t at = 0;
  unsigned char* buffer = behind->buffer();
  for (std::size_t round = 0; at < bytes.size(); ++round) {
    // Buffers of every size, and now and then bytes written straight,
    // which must land after everything handed over before them.
    std::size_t size = std::min<std::size_t>(1 + round * 37 % 4096, bytes.size() - at);
    if (round % 50 == 2) {
      size = std::min<std::size_t>(10'000, bytes.size() - at);
      ASSERT_TRUE(behind->write(reinterpret_cast<const unsigned char*>(bytes.data() + at), size));
    } else {
      std::copy_n(bytes.data() + at, size, buffer);
      buffer = behind->handOver(size);
    }
    at += size;
  }
  EXPECT_TRUE(behind->finish());
  EXPECT_FALSE(behind->failed());
  behind.reset();
  ASSERT_TRUE(file.commit());
  EXPECT_TRUE(test::readBytes(folder.file("out")) == bytes);
}

TEST(WriteBehindTest, AnUnfinishedWritingIsDroppedWithItsFile) {
  ScratchFolder folder;
  test::writeBytes(folder.file("out"), "old");
  {
    platform::File file = platform::File::createForWriting(folder.text("out")).value();
    std::unique_ptr<WriteBehind> behind = WriteBehind::start(file, 4096);
    ASSERT_NE(behind, nullptr);
    unsigned char* buffer = behind->buffer();
    for (int i = 0; i < 1000; ++i) {
      std::fill_n(buffer, 4096, 'x');
      buffer = behind->handOver(4096);
    }
    behind.reset();  // must not wait for writes nobody wants
  }
  EXPECT_EQ(test::readBytes(folder.file("out")), "old");
  EXPECT_EQ(test::fileNames(folder.path()), std::vector<std::string>{"out"});
}

}  // namespace
}  // namespace tintgrove
