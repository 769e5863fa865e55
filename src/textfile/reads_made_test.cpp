#include "textfile/reads_made.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "test_support.h"
#include "textfile/io_thread.h"
#include "textfile/line_file.h"

namespace tintgrove {
namespace {

// A file whose reads give what a script says: so many bytes, or a failure
// (none), and nothing after the script. Counts its reads.
class ScriptedSource final : public ReadSource {
 public:
  ScriptedSource(std::vector<std::optional<std::size_t>> script, std::optional<std::uint64_t> size)
      : script_(std::move(script)), size_(size) {
    std::size_t total = 0;
    for (const auto& step : script_) total += step.value_or(0);
    bytes_ = test::numberedBytes(total);
  }
  int reads = 0;
  const std::string& bytes() const { return bytes_; }

  Result<std::size_t> read(unsigned char* into, std::size_t size) override {
    const std::size_t step = static_cast<std::size_t>(reads++);
    if (step >= script_.size()) return std::size_t{0};
    if (!script_[step]) return Failure{FileProblem::other, Step::read, {}};
    const std::size_t count = *script_[step];
    EXPECT_LE(count, size);
    std::copy_n(bytes_.data() + position_, count, into);
    position_ += count;
    return count;
  }
  Result<std::size_t> readAt(std::uint64_t, unsigned char*, std::size_t) override {
    ADD_FAILURE() << "read at an offset";
    return std::size_t{0};
  }
  std::optional<std::uint64_t> sizeAtOpening() const override { return size_; }

 private:
  std::vector<std::optional<std::size_t>> script_;
  std::optional<std::uint64_t> size_;
  std::string bytes_;
  std::size_t position_ = 0;
};

constexpr std::optional<std::size_t> kFails = std::nullopt;

// The reads are given back as the file gave them, a failure too, whatever
// the reader asks for at a time; a file longer than the limit, by its size
// or as it is read, is not kept.
TEST(ReadsMadeTest, GivesTheReadsAsTheFileGaveThem) {
  const std::vector<std::optional<std::size_t>> sixteen(16, 4096);
  auto withEnd = [](std::vector<std::optional<std::size_t>> reads, std::size_t last) {
    reads.push_back(last);
    return reads;
  };
  struct Case {
    const char* name;
    std::vector<std::optional<std::size_t>> script;
    std::optional<std::uint64_t> size;
    std::size_t mostBytes;
    std::size_t asked;  // a read at a time
    bool kept;
    std::vector<std::optional<std::size_t>> given;  // then 0 again, or the failure again
  };
  const Case cases[] = {
      {"empty", {0}, 0, 65536, 4096, true, {0}},
      {"one short read", {995, 0}, 995, 65536, 4096, true, {995, 0}},
      {"whole reads", {4096, 4096, 0}, 8192, 65536, 4096, true, {4096, 4096, 0}},
      {"a short read between", {4096, 100, 4096, 0}, 8292, 65536, 4096, true, {4096, 100, 4096, 0}},
      {"fails after two", {4096, 4096, kFails}, 12000, 65536, 4096, true, {4096, 4096, kFails}},
      {"fails at once", {kFails}, 10, 65536, 4096, true, {kFails}},
      {"asked for less",
       {4096, 50, 0},
       4146,
       65536,
       1000,
       true,
       {1000, 1000, 1000, 1000, 96, 50, 0}},
      {"grew", {4096, 4096, 0}, 100, 65536, 4096, true, {4096, 4096, 0}},
      {"the limit exactly", withEnd(sixteen, 0), 65536, 65536, 4096, true, withEnd(sixteen, 0)},
      {"no size", {300, 0}, std::nullopt, 65536, 4096, true, {300, 0}},
      {"past the limit by its size", {4096, 0}, 65537, 65536, 4096, false, {}},
      {"grew past the limit", withEnd(sixteen, 4096), 100, 65536, 4096, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedSource source(c.script, c.size);
    const platform::FileIdentity identity{true, 3, 77};
    std::optional<ReadsMade> made = ReadsMade::of(source, identity, c.mostBytes);
    ASSERT_EQ(made.has_value(), c.kept);
    if (!made) {
      // A size past the limit is told before any read.
      if (c.size && *c.size > c.mostBytes) {
        EXPECT_EQ(source.reads, 0);
      }
      continue;
    }
    EXPECT_TRUE(made->identity().sameAs(identity));
    std::string bytes;
    std::vector<unsigned char> into(c.asked);
    std::vector<std::optional<std::size_t>> given;
    for (;;) {
      Result<std::size_t> got = made->read(into.data(), into.size());
      given.push_back(got ? std::optional<std::size_t>(*got) : std::nullopt);
      if (!got || *got == 0) break;
      bytes.append(reinterpret_cast<const char*>(into.data()), *got);
    }
    EXPECT_EQ(given, c.given);
    EXPECT_EQ(bytes, source.bytes());
    // The end, or the failure, stays.
    const Result<std::size_t> again = made->read(into.data(), into.size());
    EXPECT_EQ(again.ok(), c.given.back().has_value());
    if (again) {
      EXPECT_EQ(*again, 0u);
    }
  }
}

// A LineFile over reads made ahead gives the lines the file holds, and a
// failed read ends them with the failure, naming the path.
TEST(ReadsMadeTest, LinesOfReadsMadeAhead) {
  class Lines final : public ReadSource {
   public:
    explicit Lines(bool fails) : fails_(fails) {}
    Result<std::size_t> read(unsigned char* into, std::size_t) override {
      static const char kBytes[] = "first\r\nsecond\nthi";
      if (reads_++ == 0) {
        std::copy_n(kBytes, sizeof kBytes - 1, into);
        return sizeof kBytes - 1;
      }
      if (fails_) return Failure{FileProblem::other, Step::read, {}};
      return std::size_t{0};
    }
    Result<std::size_t> readAt(std::uint64_t, unsigned char*, std::size_t) override {
      return std::size_t{0};
    }
    std::optional<std::uint64_t> sizeAtOpening() const override { return 17; }

   private:
    bool fails_;
    int reads_ = 0;
  };
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "fails" : "ends");
    Lines source(fails);
    std::optional<ReadsMade> made = ReadsMade::of(source, {true, 1, 2}, 65536);
    ASSERT_TRUE(made);
    Result<LineFile> file = LineFile::openForReading(u"/there/g.json", std::move(*made));
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->identity().sameAs({true, 1, 2}));
    std::vector<Text> lines;
    Result<bool> end = file->atEnd();
    while (end.ok() && !*end) {
      lines.push_back(file->readLine());
      end = file->atEnd();
    }
    EXPECT_EQ(lines, (std::vector<Text>{u"first", u"second", u"thi"}));
    EXPECT_EQ(end.ok(), !fails);
    if (!end.ok()) {
      EXPECT_EQ(end.failure().file, u"/there/g.json");
      EXPECT_EQ(end.failure().step, Step::read);
    }
    EXPECT_EQ(file->close().ok(), !fails);
  }
}

}  // namespace
}  // namespace tintgrove
