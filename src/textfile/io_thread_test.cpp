#include "textfile/io_thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include "test_support.h"

namespace tintgrove {
namespace {

using test::ScratchFolder;

TEST(ReadAheadTest, GivesEveryReadInTurnAndThenTheEnd) {
  ScratchFolder folder;
  // Many times the ring, and an odd read size, so that slots are reused at
  // every offset and the last read is short.
  const std::string bytes = test::numberedBytes(1'000'003);
  test::writeBytes(folder.file("in"), bytes);
  for (const std::size_t readSize : {std::size_t{4096}, std::size_t{7}}) {
    platform::File file = platform::File::openForReading(folder.text("in")).value();
    std::unique_ptr<ReadAhead> ahead = ReadAhead::start(file, readSize, 64, 0);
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
  test::writeBytes(folder.file("in"), test::numberedBytes(3'000'000));
  for (const int taken : {0, 1, 100}) {
    platform::File file = platform::File::openForReading(folder.text("in")).value();
    std::unique_ptr<ReadAhead> ahead = ReadAhead::start(file, 4096, 64, 0);
    ASSERT_NE(ahead, nullptr);
    for (int i = 0; i < taken; ++i) ASSERT_EQ(ahead->next().size, 4096u);
    ahead.reset();  // must not wait for the rest of the file
  }
}

// A file for ReadAhead, read from two threads at once, that can differ
// from its size at opening, give less than asked at one offset, or fail
// there. Counts its reads.
class FakeSource final : public ReadSource {
 public:
  FakeSource(std::string bytes, std::optional<std::uint64_t> sizeAtOpening, std::uint64_t start)
      : bytes_(std::move(bytes)), sizeAtOpening_(sizeAtOpening), position_(start) {}
  std::optional<std::uint64_t> shortAt, failAt;
  std::size_t shortSize = 0;
  std::atomic<int> plainReads{0}, readsAtOffsets{0}, emptyReads{0};

  Result<std::size_t> read(unsigned char* into, std::size_t size) override {
    ++plainReads;
    Result<std::size_t> got = give(position_, into, size);
    if (got) position_ += *got;
    return got;
  }
  Result<std::size_t> readAt(std::uint64_t offset, unsigned char* into, std::size_t size) override {
    ++readsAtOffsets;
    // Now and then slow, so that either side may make any read; and slow
    // where it goes wrong and just after, so that a read past that one is
    // under way on the other side when it ends.
    if (offset % 7 == 3) std::this_thread::sleep_for(std::chrono::microseconds(20));
    for (const std::optional<std::uint64_t>& wrong : {shortAt, failAt}) {
      if (wrong && offset - *wrong <= 16) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return give(offset, into, size);
  }
  std::optional<std::uint64_t> sizeAtOpening() const override { return sizeAtOpening_; }

 private:
  Result<std::size_t> give(std::uint64_t offset, unsigned char* into, std::size_t size) {
    if (failAt && offset == *failAt) return Failure{FileProblem::other, Step::read, {}};
    if (offset >= bytes_.size()) {
      ++emptyReads;
      return std::size_t{0};
    }
    std::size_t count = std::min<std::size_t>(size, bytes_.size() - offset);
    if (shortAt && offset == *shortAt) count = std::min(count, shortSize);
    std::copy_n(bytes_.data() + offset, count, into);
    return count;
  }

  const std::string bytes_;
  const std::optional<std::uint64_t> sizeAtOpening_;
  std::uint64_t position_;
};

// Whatever the file does while it is read, the bytes given are those plain
// reads in turn would give, and so is the end.
TEST(ReadAheadTest, SharedReadsGiveWhatReadsInTurnWould) {
  constexpr std::size_t kRead = 16;
  const std::string bytes = test::numberedBytes(40'000 + 5);
  const std::uint64_t size = bytes.size();
  struct Case {
    const char* what;
    std::uint64_t start;  // read before the read-ahead
    std::optional<std::uint64_t> sizeAtOpening;
    std::optional<std::uint64_t> shortAt, failAt;
    std::size_t shortSize;
  };
  const Case cases[] = {
      {"the size holds", 0, size, {}, {}, 0},
      {"some read before", 64 * kRead, size, {}, {}, 0},
      {"the size at opening whole reads", 0, size - 5, {}, {}, 0},
      {"the file grew", 0, size / 2, {}, {}, 0},
      {"the file shrank", 0, size * 2, {}, {}, 0},
      {"no size", 0, {}, {}, {}, 0},
      {"one shared read gives less", 0, size, kRead * 1000, {}, 5},
      {"the last shared read gives less", 0, size, size / kRead * kRead - kRead, {}, 1},
      {"a shared read fails", 0, size, {}, kRead * 1234, 0},
      {"the first read fails", 64 * kRead, size, {}, 64 * kRead, 0},
      {"a read after the shared ones fails", 0, size / 2, {}, size / kRead * kRead, 0},
  };
  for (const Case& c : cases) {
    // A reader that keeps up, which then makes many reads itself, and one
    // that lags, which leaves them to the thread.
    for (const bool lagging : {false, true}) {
      FakeSource source(bytes, c.sizeAtOpening, c.start);
      source.shortAt = c.shortAt;
      source.shortSize = c.shortSize;
      source.failAt = c.failAt;
      std::unique_ptr<ReadAhead> ahead = ReadAhead::start(source, kRead, 8, c.start);
      ASSERT_NE(ahead, nullptr);
      std::string read;
      int count = 0;
      for (ReadAhead::Bytes got = ahead->next(); got.size != 0; got = ahead->next()) {
        got.data[got.size] = 0;  // the slack is the reader's
        read.append(reinterpret_cast<const char*>(got.data), got.size);
        if (lagging && ++count % 50 == 0) {
          std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
      }
      const std::uint64_t end = c.failAt ? *c.failAt : size;
      EXPECT_TRUE(read == bytes.substr(c.start, end - c.start)) << c.what << ", " << read.size();
      EXPECT_EQ(ahead->failure().has_value(), c.failAt.has_value()) << c.what;
      EXPECT_EQ(ahead->next().size, 0u) << c.what;
      ahead.reset();
      const int reads = source.plainReads + source.readsAtOffsets;
      if (!c.failAt && !c.shortAt && c.sizeAtOpening && *c.sizeAtOpening <= size) {
        // One read for each kRead bytes, and one more that finds the end.
        EXPECT_EQ(reads, static_cast<int>((size - c.start + kRead - 1) / kRead + 1)) << c.what;
        EXPECT_EQ(source.emptyReads, 1) << c.what;
      }
      if (!c.sizeAtOpening) {
        EXPECT_EQ(source.readsAtOffsets, 0) << c.what;
      }
      if (c.sizeAtOpening && *c.sizeAtOpening > c.start + kRead) {
        EXPECT_EQ(source.plainReads, 0) << c.what;
      }
    }
  }
}

TEST(WriteBehindTest, WritesEveryBufferInTurn) {
  ScratchFolder folder;
  const std::string bytes = test::numberedBytes(2'000'000);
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
