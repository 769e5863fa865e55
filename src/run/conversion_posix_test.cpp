// A long batch, whose next files are read ahead on a second thread, gives
// what converting its files one at a time gives, links between its files
// too.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "run/conversion.h"
#include "test_support.h"

namespace tintgrove {
namespace {

using test::FakeDialogs;

// An editor-layout gradient of `stops` stops, its colours from `seed`.
std::string gradient(const std::string& name, int stops, int seed) {
  std::string text = "{\r\n    \"name\": \"" + name + "\",\r\n    \"stops\": [\r\n";
  for (int i = 0; i < stops; ++i) {
    char stop[160];
    const unsigned colour = static_cast<unsigned>(seed * 2654435761u + i * 40503u) & 0xFFFFFFu;
    std::snprintf(stop, sizeof stop,
                  "    {\r\n    \"position\": %.6f,\r\n    \"color\": \"#%06X\",\r\n"
                  "    \"opacity\": 1.000000\r\n    }%s\r\n",
                  stops > 1 ? static_cast<double>(i) / (stops - 1) : 0.0, colour,
                  i + 1 < stops ? "," : "");
    text += stop;
  }
  return text + "    ]\r\n}\r\n";
}

int convertList(Dialogs& dialogs, const std::vector<Text>& files, const TableFolders& folders) {
  auto next = files.begin();
  return convertFiles(
      dialogs,
      [&](Text& file) {
        if (next == files.end()) return false;
        file = *next++;
        return true;
      },
      false, folders);
}

// Each notice with the folder's own path taken out.
std::vector<Text> withoutFolder(std::vector<Text> notices, const Text& folder) {
  for (Text& notice : notices) {
    for (std::size_t at; (at = notice.find(folder)) != Text::npos;) notice.erase(at, folder.size());
  }
  return notices;
}

// Files of every kind, more than the thread is started for and than it
// holds: the notices, the exit code and every include are those of the
// same files converted one call each (which reads each at its turn).
TEST(BatchReadAheadTest, ALongBatchGivesWhatOneFileAtATimeGives) {
  test::ScratchFolder together, alone;
  std::vector<std::string> names;
  for (const test::ScratchFolder* folder : {&together, &alone}) {
    test::writeBytes(folder->file("hex-bin.txt"), test::standardTable());
    names.clear();
    for (int i = 0; i < 40; ++i) {
      std::string name = std::to_string(100 + i);
      name.insert(0, 1, 'g').append(".json");
      names.push_back(name);
      if (i == 11) continue;  // not there
      if (i == 14) {
        std::filesystem::create_directory(folder->file(name));
      } else if (i == 17) {
        test::writeBytes(folder->file(name), "");
      } else if (i == 19) {
        test::writeBytes(folder->file(name), "no gradient here\r\n");
      } else if (i == 23) {
        // Longer than what is read ahead: read at its turn.
        test::writeBytes(folder->file(name), gradient("long", 1200, i));
      } else if (i == 29) {
        // Another layout: read again as JSON at its turn.
        test::writeBytes(folder->file(name),
                         "{\"name\":\"one\",\"stops\":[{\"position\":0,"
                         "\"color\":\"#102030\"},{\"position\":1,"
                         "\"color\":\"#405060\"}]}");
      } else {
        test::writeBytes(folder->file(name), gradient(name.substr(0, 4), 2 + i % 7, i));
      }
    }
  }
  ASSERT_GT(std::filesystem::file_size(together.file("g123.json")), 65536u);

  std::vector<Text> files;
  for (const std::string& name : names) files.push_back(together.text(name));
  FakeDialogs batch(u"not asked");
  EXPECT_EQ(convertList(batch, files, {test::pathText(together.path()), {}}), 1);

  std::vector<Text> notices;
  for (const std::string& name : names) {
    FakeDialogs one(u"not asked");
    convertList(one, {alone.text(name)}, {test::pathText(alone.path()), {}});
    ASSERT_EQ(one.notices.size(), 1u);
    notices.push_back(one.notices[0]);
  }
  EXPECT_EQ(withoutFolder(batch.notices, test::pathText(together.path())),
            withoutFolder(notices, test::pathText(alone.path())));
  EXPECT_EQ(test::fileNames(together.path()), test::fileNames(alone.path()));
  for (const std::string& name : test::fileNames(alone.path())) {
    if (name.ends_with(".inc")) {
      EXPECT_EQ(test::readBytes(together.file(name)), test::readBytes(alone.file(name))) << name;
    }
  }
}

// A gradient that is, through a link, an include the batch writes before
// it is read as that include is by then: the new one, not the one there
// before it was replaced, nor nothing before it was made. Each include
// here is POV-Ray's, no gradient: neither link is converted.
TEST(BatchReadAheadTest, AGradientThatIsAnIncludeOfTheBatchIsReadAfterIt) {
  test::ScratchFolder folder;
  test::writeBytes(folder.file("hex-bin.txt"), test::standardTable());
  // made.json names g9.inc, which g9.json makes; replaced.json names
  // g10.inc, which is there before (a gradient itself) and which g10.json
  // replaces. Both come after the thread has started.
  test::writeBytes(folder.file("g10.inc"), gradient("old", 2, 99));
  std::filesystem::create_symlink("g9.inc", folder.file("made.json"));
  std::filesystem::create_symlink("g10.inc", folder.file("replaced.json"));
  std::vector<Text> files;
  for (int i = 0; i < 12; ++i) {
    std::string name = std::to_string(i);
    name.insert(0, 1, 'g');
    test::writeBytes(folder.file(name + ".json"), gradient(name, 3, i));
    files.push_back(folder.text(name + ".json"));
    if (i == 9) files.push_back(folder.text("made.json"));
    if (i == 10) files.push_back(folder.text("replaced.json"));
  }

  FakeDialogs dialogs(u"not asked");
  EXPECT_EQ(convertList(dialogs, files, {test::pathText(folder.path()), {}}), 1);
  ASSERT_EQ(dialogs.notices.size(), 14u);
  for (const std::size_t i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 13}) {
    EXPECT_NE(dialogs.notices[i].find(u".inc created"), Text::npos) << i;
  }
  EXPECT_NE(dialogs.notices[10].find(u"made.inc not created"), Text::npos);
  EXPECT_NE(dialogs.notices[12].find(u"replaced.inc not created"), Text::npos);
  for (const std::size_t i : {10, 12}) {
    // Read, and found to be no gradient: not missing, not a failed read.
    EXPECT_NE(dialogs.notices[i].find(u"not JSON"), Text::npos) << test::shown(dialogs.notices[i]);
    EXPECT_EQ(dialogs.notices[i].find(u"cannot "), Text::npos) << test::shown(dialogs.notices[i]);
  }
  EXPECT_FALSE(std::filesystem::exists(folder.file("replaced.inc")));
  EXPECT_FALSE(std::filesystem::exists(folder.file("made.inc")));
}

}  // namespace
}  // namespace tintgrove
