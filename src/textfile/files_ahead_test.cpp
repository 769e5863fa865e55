#include "textfile/files_ahead.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "test_support.h"

namespace tintgrove {
namespace {

// Files asked for ahead come back in the order asked, each with the reads
// of what was there: more files than the ring holds, some that cannot be
// read ahead (not there, a folder, longer than the limit) among them.
TEST(FilesAheadTest, TakesEachFileInTurnWithItsReads) {
  test::ScratchFolder folder;
  constexpr std::size_t kMost = 20000;
  struct Expected {
    Text path;
    std::optional<std::string> bytes;  // none: not read ahead
  };
  std::vector<Expected> files;
  for (int i = 0; i < 45; ++i) {
    std::string name = std::to_string(i);
    name.insert(0, 1, 'g').append(".json");
    if (i % 9 == 4) {
      files.push_back({folder.text(name), std::nullopt});  // not there
    } else if (i == 20) {
      std::filesystem::create_directory(folder.file(name));
      files.push_back({folder.text(name), std::nullopt});
    } else if (i == 30) {
      test::writeBytes(folder.file(name), test::numberedBytes(kMost + 1));
      files.push_back({folder.text(name), std::nullopt});
    } else {
      const std::string bytes =
          test::numberedBytes(static_cast<std::size_t>(i) * 613 % (kMost + 1));
      test::writeBytes(folder.file(name), bytes);
      files.push_back({folder.text(name), bytes});
    }
  }
  std::unique_ptr<FilesAhead> ahead = FilesAhead::start(kMost);
  ASSERT_NE(ahead, nullptr);
  std::size_t asked = 0;
  for (std::size_t taken = 0; taken < files.size(); ++taken) {
    SCOPED_TRACE(test::shown(files[taken].path));
    // As a batch asks: half the ring at once.
    if (ahead->room() >= FilesAhead::kFiles / 2) {
      while (asked < files.size() && ahead->room() > 0) ahead->ask(files[asked++].path);
    }
    std::optional<ReadsMade> made = ahead->take();
    ASSERT_EQ(made.has_value(), files[taken].bytes.has_value());
    if (!made) continue;
    EXPECT_TRUE(made->identity().sameAs(platform::fileIdentity(files[taken].path)));
    std::string bytes;
    unsigned char into[4096];
    std::size_t reads = 0;
    for (Result<std::size_t> got = made->read(into, sizeof into); got && *got > 0;
         got = made->read(into, sizeof into)) {
      bytes.append(reinterpret_cast<const char*>(into), *got);
      ++reads;
    }
    EXPECT_EQ(bytes, *files[taken].bytes);
    // One read for each 4096 bytes begun.
    EXPECT_EQ(reads, (bytes.size() + 4095) / 4096);
  }
}

// A batch that ends early (or stops reading ahead) leaves files asked for
// and not taken: the thread stops without reading them all.
TEST(FilesAheadTest, StopsWithFilesAskedForAndNotTaken) {
  test::ScratchFolder folder;
  test::writeBytes(folder.file("g.json"), "{}");
  for (const int taken : {0, 3}) {
    std::unique_ptr<FilesAhead> ahead = FilesAhead::start(65536);
    ASSERT_NE(ahead, nullptr);
    while (ahead->room() > 0) ahead->ask(folder.text("g.json"));
    for (int i = 0; i < taken; ++i) EXPECT_TRUE(ahead->take());
    ahead.reset();
  }
}

}  // namespace
}  // namespace tintgrove
