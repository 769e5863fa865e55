#include "run/conversion.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <filesystem>
#include <vector>

#include "test_support.h"
#include "gradient/gradient_scanner.h"
#include "textfile/line_file.h"

namespace tintgrove {
namespace {

// The files of a list, as the command line's walk would give them.
int convertFiles(Dialogs& dialogs, const std::vector<Text>& files, bool oneNotice,
                 const TableFolders& tableFolders, ColorMode mode = {}) {
  auto next = files.begin();
  return tintgrove::convertFiles(
      dialogs,
      [&](Text& file) {
        if (next == files.end()) return false;
        file = *next++;
        return true;
      },
      oneNotice, tableFolders, mode);
}

using test::FakeDialogs;

const char kSunset[] =
    "{\r\n    \"name\": \"sunset\",\r\n    \"stops\": [\r\n"
    "    \"position\": 0.0,\r\n    \"color\": \"#000000\",\r\n"
    "    \"position\": 1.0,\r\n    \"color\": \"#FF8000\"\r\n    ]\r\n}\r\n";

class ConversionRunTest : public ::testing::Test {
 protected:
  void SetUp() override { test::writeBytes(folder_.file("hex-bin.txt"), test::standardTable()); }
  // Runs once with the dialog answering `answer`; the one notice it showed.
  Text runWith(const Text& answer) {
    FakeDialogs dialogs(answer);
    exitCode_ = askAndConvert(dialogs, here_);
    EXPECT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.notices.size(), 1u);
    EXPECT_EQ(dialogs.titles.at(0), u"Info:");
    return dialogs.notices.at(0);
  }
  static Text summary(std::initializer_list<const char16_t*> lines) {
    Text text = u"Tintgrove 0.2  orlavex 03.20.2026\r";
    for (const char16_t* line : lines) (text += line) += u'\r';
    return text;
  }

  test::ScratchFolder folder_;
  // The scratch folder as the working folder.
  const TableFolders here_{test::pathText(folder_.path()), {}};
  int exitCode_ = -1;
};

TEST_F(ConversionRunTest, AsksWithTheFixedRequest) {
  FakeDialogs dialogs(u"");
  askAndConvert(dialogs, here_);
  ASSERT_EQ(dialogs.requests.size(), 1u);
  EXPECT_EQ(dialogs.requests[0].title, u"Open .json file - v.02");
  EXPECT_EQ(dialogs.requests[0].filter, u"json (*.json)|*.json");
  EXPECT_EQ(dialogs.requests[0].defaultPath, u"C:\\file.json");

  // The srgb mode says in the title what it converts for; opacity alone
  // keeps the default title.
  struct Mode {
    ColorMode mode;
    const char16_t* title;
  };
  for (const Mode& m : {Mode{{true, false}, u"Open .json file - v.02 (for assumed_gamma 1.0)"},
                        Mode{{true, true}, u"Open .json file - v.02 (for assumed_gamma 1.0)"},
                        Mode{{false, true}, u"Open .json file - v.02"}}) {
    FakeDialogs asked(u"");
    askAndConvert(asked, here_, m.mode);
    ASSERT_EQ(asked.requests.size(), 1u);
    EXPECT_EQ(asked.requests[0].title, m.title);
    EXPECT_EQ(asked.requests[0].filter, u"json (*.json)|*.json");
    EXPECT_EQ(asked.kinds, std::vector<NoticeKind>{NoticeKind::plain});
  }
}

TEST_F(ConversionRunTest, ConvertsAndSummarises) {
  test::writeBytes(folder_.file("sunset.json"), kSunset);
  EXPECT_EQ(runWith(folder_.text("sunset.json")),
            summary({u"sunset.inc created ", u"2 colors in gradient"}));
  EXPECT_EQ(exitCode_, 0);
  const std::string inc = test::readBytes(folder_.file("sunset.inc"));
  EXPECT_NE(inc.find("    [1.000   rgb <0.998, 0.503, 0.004>]\r\n   }\r\n"), std::string::npos);
  // Every file was released at the end.
  LineFile table = LineFile::openForReading(folder_.text("hex-bin.txt")).value();
  EXPECT_TRUE(table.isOpen());
  table.close();
}

TEST_F(ConversionRunTest, CancelLoadsTheTableFirstAndWritesNothing) {
  EXPECT_EQ(runWith(u""), u"canceled");
  EXPECT_EQ(exitCode_, 0);
  EXPECT_FALSE(std::filesystem::exists(folder_.file(".inc")));
}

// Even on cancel the table is loaded first; while the notice is up, other
// runs may read it too.
TEST_F(ConversionRunTest, CancelStillLoadsAndSharesTheTable) {
  struct Watching : FakeDialogs {
    explicit Watching(Text table) : FakeDialogs(u""), table(std::move(table)) {}
    bool showNotice(TextView title, TextView text, NoticeKind kind) override {
      tableShared = LineFile::openForReading(table).ok();
      return FakeDialogs::showNotice(title, text, kind);
    }
    Text table;
    bool tableShared = false;
  } dialogs(folder_.text("hex-bin.txt"));
  EXPECT_EQ(askAndConvert(dialogs, here_), 0);
  EXPECT_EQ(dialogs.notices, std::vector<Text>{u"canceled"});
  EXPECT_TRUE(dialogs.tableShared);
  // Released at the end.
  LineFile table = LineFile::openForReading(folder_.text("hex-bin.txt")).value();
  EXPECT_TRUE(table.isOpen());
  table.close();
}

TEST_F(ConversionRunTest, SummaryLinesForWhatWentWrong) {
  test::writeBytes(folder_.file("empty.json"), "{}\r\n");
  test::writeBytes(folder_.file("bad.json"), "    \"color\": \"#GG0000\",\r\n");
  test::writeBytes(folder_.file("lower.json"), "    \"color\": \"#ff8000\",\r\n");
  auto stops = [](int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "    \"color\": \"#FFFFFF\",\r\n";
    return text;
  };
  test::writeBytes(folder_.file("most.json"), stops(256));
  test::writeBytes(folder_.file("many.json"), stops(257));
  std::filesystem::create_directory(folder_.file("taken.inc"));
  test::writeBytes(folder_.file("taken.json"), kSunset);
  test::writeBytes(folder_.file("sunset-2 v.1.json"), kSunset);
  std::filesystem::create_directory(folder_.file("bad taken.inc"));
  test::writeBytes(folder_.file("bad taken.json"), "    \"color\": \"#GG0000\",\r\n");

  struct Case {
    const char* file;
    Text expected;
    int exitCode;
  };
  const Case cases[] = {
      {"empty.json",
       summary({u"empty.inc not created ", u"0 colors in gradient",
                u"no color stops found in empty.json"}),
       1},
      {"missing.json",
       summary({u"missing.inc not created ", u"0 colors in gradient",
                (u"cannot open " + folder_.text("missing.json") + u": not found").c_str()}),
       1},
      {"bad.json",
       summary({u"bad.inc created ", u"1 colors in gradient",
                u"1 color codes not found in hex-bin.txt (first in stop 1: #GG0000)",
                u"0 positions but 1 colors; stops paired in file order"}),
       0},
      // A code in another case is found: nothing to report.
      {"lower.json",
       summary({u"lower.inc created ", u"1 colors in gradient",
                u"0 positions but 1 colors; stops paired in file order"}),
       0},
      {"most.json",
       summary({u"most.inc created ", u"256 colors in gradient",
                u"0 positions but 256 colors; stops paired in file order"}),
       0},
      {"many.json",
       summary({u"many.inc created ", u"257 colors in gradient",
                u"0 positions but 257 colors; stops paired in file order",
                u"POV-Ray accepts at most 256 colors per color_map"}),
       0},
      {"taken.json",
       summary({u"taken.inc not created ", u"2 colors in gradient",
                (u"cannot write " + folder_.text("taken.inc") + u": not a regular file").c_str()}),
       1},
      // A failed write shows no warnings about what it would have held.
      {"bad taken.json",
       summary(
           {u"bad taken.inc not created ", u"1 colors in gradient",
            (u"cannot write " + folder_.text("bad taken.inc") + u": not a regular file").c_str()}),
       1},
      {"sunset-2 v.1.json",
       summary(
           {u"sunset-2 v.1.inc created ", u"2 colors in gradient", u"declared as sunset_2_v_1"}),
       0},
      {"a.js",
       summary({u"a.inc not created ", u"0 colors in gradient",
                (u"cannot open " + folder_.text("a.js") + u": not found").c_str()}),
       1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(runWith(folder_.text(c.file)), c.expected) << c.file;
    EXPECT_EQ(exitCode_, c.exitCode) << c.file;
  }
  EXPECT_NE(test::readBytes(folder_.file("lower.inc")).find("rgb <0.998, 0.503, 0.004>"),
            std::string::npos);
}

// Where the fixed columns find no colour, the file is read as JSON; where
// they find one, the file is converted by them alone, as it always was.
TEST_F(ConversionRunTest, JsonInAnyLayoutWhereTheColumnsFindNoColour) {
  test::writeBytes(folder_.file("sunset.json"), kSunset);
  test::writeBytes(folder_.file("two.json"),
                   "{\"stops\": [{\"position\": 0, \"color\": \"#000000\"},\n"
                   "  {\"color\": \"#ff8000\", \"position\": 1E0, \"opacity\": 1}]}\n");
  test::writeBytes(folder_.file("bad.json"), "{\n  \"a\": 1\n  \"b\": 2\n}\n");
  test::writeBytes(folder_.file("none.json"), "{\"stops\": [{\"position\": 0.5}]}");
  // One colour line in the editor's layout, the rest no JSON at all.
  test::writeBytes(folder_.file("one.json"),
                   "[{ garbage\r\n    \"color\": \"#102030\",\r\n{\"position\": 0.5, "
                   "\"color\": \"#FFFFFF\"}\r\n");
  struct Case {
    const char* file;
    Text expected;
    int exitCode;
  };
  const Case cases[] = {
      {"two.json", summary({u"two.inc created ", u"2 colors in gradient", u"read as JSON"}), 0},
      {"bad.json",
       summary({u"bad.inc not created ", u"0 colors in gradient",
                u"no color stops found in bad.json: not JSON (line 3, column 3: missing comma "
                u"or })"}),
       1},
      {"none.json",
       summary({u"none.inc not created ", u"0 colors in gradient",
                u"no color stops found in none.json"}),
       1},
      {"one.json",
       summary({u"one.inc created ", u"1 colors in gradient",
                u"0 positions but 1 colors; stops paired in file order"}),
       0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(runWith(folder_.text(c.file)), c.expected) << c.file;
    EXPECT_EQ(exitCode_, c.exitCode) << c.file;
  }
  // The stops as the editor's layout gives them.
  EXPECT_EQ(runWith(folder_.text("sunset.json")),
            summary({u"sunset.inc created ", u"2 colors in gradient"}));
  std::string expected = test::readBytes(folder_.file("sunset.inc"));
  expected.replace(expected.find("sunset.json"), 6, "two");
  expected.replace(expected.find("sunset ="), 6, "two");
  EXPECT_EQ(test::readBytes(folder_.file("two.inc")), expected);
  // The colour line alone: the position line is in no column it looks at.
  EXPECT_EQ(test::readBytes(folder_.file("one.inc")).substr(0, 52),
            "//   converted to POV color_map from one.json\r\n//   ");
  EXPECT_NE(test::readBytes(folder_.file("one.inc")).find("    [00   rgb <0.066, 0.129, 0.191>]"),
            std::string::npos);
}

// A line longer than any of the editor's layout starts the JSON reading
// beside the scan; what the run makes of the file is what it would make
// reading it after the scan: the same include, the same refusal, and the
// scan's stops where it finds some after all.
TEST_F(ConversionRunTest, OneLongLineOfJsonIsReadBesideTheScan) {
  std::string editor = "{\r\n    \"name\": \"big\",\r\n    \"stops\": [\r\n";
  std::string minified = "{\"stops\":[";
  const int stops = 12'000;
  for (int i = 0; i < stops; ++i) {
    char position[16], color[8];
    std::snprintf(position, sizeof position, "%.6f", i / (stops - 1.0));
    std::snprintf(color, sizeof color, "%02X%02X%02X", i % 256, i / 256 % 256, (i * 7) % 256);
    editor += std::string("    {\r\n    \"position\": ") + position + ",\r\n    \"color\": \"#" +
              color + "\",\r\n    \"opacity\": 1.000000\r\n    }" + (i + 1 < stops ? "," : "") +
              "\r\n";
    minified += std::string(i > 0 ? "," : "") + "{\"color\":\"#" + color +
                "\",\"position\":" + position + "}";
  }
  editor += "    ]\r\n}\r\n";
  minified += "]}";
  ASSERT_GT(minified.size(), gradient::kLongestLayoutLine);
  test::writeBytes(folder_.file("big.json"), editor);
  test::writeBytes(folder_.file("flat.json"), minified);
  test::writeBytes(folder_.file("broken.json"), minified + " x");
  // One long line, then the editor's stops.
  test::writeBytes(folder_.file("late.json"), std::string(400'000, ' ') + "\r\n" + kSunset);

  EXPECT_EQ(runWith(folder_.text("big.json")),
            summary({u"big.inc created ", u"12000 colors in gradient",
                     u"POV-Ray accepts at most 256 colors per color_map"}));
  EXPECT_EQ(runWith(folder_.text("flat.json")),
            summary({u"flat.inc created ", u"12000 colors in gradient", u"read as JSON",
                     u"POV-Ray accepts at most 256 colors per color_map"}));
  EXPECT_EQ(exitCode_, 0);
  std::string expected = test::readBytes(folder_.file("big.inc"));
  expected.replace(expected.find("big.json"), 3, "flat");
  expected.replace(expected.find("big ="), 3, "flat");
  EXPECT_TRUE(test::readBytes(folder_.file("flat.inc")) == expected);

  const std::string column = std::to_string(minified.size() + 2);
  EXPECT_EQ(runWith(folder_.text("broken.json")),
            summary({u"broken.inc not created ", u"0 colors in gradient",
                     (u"no color stops found in broken.json: not JSON (line 1, column " +
                      Text(column.begin(), column.end()) + u": more after the end)")
                         .c_str()}));
  EXPECT_EQ(exitCode_, 1);

  EXPECT_EQ(runWith(folder_.text("late.json")),
            summary({u"late.inc created ", u"2 colors in gradient"}));
  EXPECT_EQ(exitCode_, 0);
}

// Files that are not plainly one gradient in the editor's terms are read
// for what they hold: several gradients give a map each, under their own
// names; a palette is refused with its reason.
TEST_F(ConversionRunTest, SeveralGradientsAndOtherLayouts) {
  test::writeBytes(folder_.file("two maps.json"),
                   "[{\"name\": \"Warm Flame\", \"stops\": [{\"position\": 0, \"color\": "
                   "\"#000000\"}, {\"position\": 100, \"color\": \"#FF8000\"}]},\n"
                   " {\"name\": \"Warm Flame\", \"stops\": [{\"position\": 50, \"color\": "
                   "\"#FFFFFF\"}]}]\n");
  test::writeBytes(folder_.file("theme.json"),
                   "{\"background\": \"#ffffff\", \"foreground\": \"#000000\"}\n");
  // One stop whose colour is a name: the JSON reading would leave it out.
  test::writeBytes(folder_.file("named.json"),
                   "{\"stops\": [{\"position\": 0, \"color\": \"black\"},\n"
                   "  {\"position\": 1, \"color\": \"#FF8000\"}]}\n");
  EXPECT_EQ(runWith(folder_.text("two maps.json")),
            summary({u"two maps.inc created ", u"3 colors in gradient",
                     u"read as JSON (positions 0 to 100)", u"2 color maps declared"}));
  EXPECT_EQ(exitCode_, 0);
  EXPECT_EQ(test::readBytes(folder_.file("two maps.inc")),
            "//   converted to POV color_map from two maps.json\r\n"
            "//   position counts: 3\r\n"
            "//   orlavex 03.20.26\r\n"
            "//  Using Huebrook for the .json file - Nice Gradient Editor \r\n"
            "\r\n"
            "#declare Warm_Flame = \r\n"
            "   color_map {\r\n"
            "    [0.000   rgb <0.004, 0.004, 0.004>]\r\n"
            "    [1.000   rgb <0.998, 0.503, 0.004>]\r\n"
            "   }\r\n"
            "\r\n"
            "#declare Warm_Flame_2 = \r\n"
            "   color_map {\r\n"
            "    [0.500   rgb <0.998, 0.998, 0.998>]\r\n"
            "   }\r\n");
  EXPECT_EQ(runWith(folder_.text("theme.json")),
            summary({u"theme.inc not created ", u"0 colors in gradient",
                     u"no color stops found in theme.json: colors but no gradient (a palette "
                     u"or a theme)"}));
  EXPECT_EQ(exitCode_, 1);
  // One gradient: the include as the editor's layout of the same stops.
  test::writeBytes(folder_.file("sunset.json"), kSunset);
  runWith(folder_.text("sunset.json"));
  EXPECT_EQ(runWith(folder_.text("named.json")),
            summary({u"named.inc created ", u"2 colors in gradient", u"read as JSON"}));
  std::string expected = test::readBytes(folder_.file("sunset.inc"));
  expected.replace(expected.find("sunset.json"), 6, "named");
  expected.replace(expected.find("sunset ="), 6, "named");
  EXPECT_EQ(test::readBytes(folder_.file("named.inc")), expected);
}

// In a file of several gradients the fitted line speaks for the whole
// include: every map's entries counted, as the file holds them.
TEST_F(ConversionRunTest, FittedLineCountsTheEntriesOfEveryMap) {
  std::string json = "[{\"name\": \"ramp\", \"stops\": [";
  const char* digits = "0123456789ABCDEF";
  for (int i = 0; i < 200; ++i) {
    const int level = i * 255 / 199;
    std::string hex = {digits[level / 16], digits[level % 16]};
    json += std::string(i ? ", " : "") + "{\"position\": " + std::to_string(i / 199.0) +
            ", \"color\": \"#" + hex + hex + hex + "\"}";
  }
  json +=
      "]},\n {\"name\": \"edge\", \"stops\": [{\"position\": 0, \"color\": \"#000000\"}, "
      "{\"position\": 1, \"color\": \"#FFFFFF\"}]}]\n";
  test::writeBytes(folder_.file("two ramps.json"), json);
  FakeDialogs dialogs(folder_.text("two ramps.json"));
  askAndConvert(dialogs, here_, {.srgb = true});
  ASSERT_EQ(dialogs.notices.size(), 1u);
  const std::string include = test::readBytes(folder_.file("two ramps.inc"));
  std::size_t entries = 0;
  for (std::size_t at = 0; (at = include.find("    [", at)) != std::string::npos; ++at) ++entries;
  // The black-to-white map alone needs entries between its two stops.
  EXPECT_GT(entries, 200u / 10 + 2);
  const std::string notice = test::shown(dialogs.notices[0]);
  EXPECT_NE(notice.find("202 stops fitted into " + std::to_string(entries) + " entries, within 0."),
            std::string::npos)
      << notice;
}

TEST_F(ConversionRunTest, WithoutTheTableNothingIsWritten) {
  std::filesystem::remove(folder_.file("hex-bin.txt"));
  test::writeBytes(folder_.file("sunset.json"), kSunset);
  EXPECT_EQ(runWith(folder_.text("sunset.json")),
            summary({u"sunset.inc not created ", u"2 colors in gradient",
                     u"cannot open hex-bin.txt: not found in the working folder"}));
  EXPECT_EQ(exitCode_, 1);
  EXPECT_FALSE(std::filesystem::exists(folder_.file("sunset.inc")));
  EXPECT_EQ(runWith(u""), u"canceled");
  EXPECT_EQ(exitCode_, 0);
}

// The table that was loaded is no gradient, by whatever name it is chosen:
// told by the file's identity, not by a name or a lock.
TEST_F(ConversionRunTest, TheLoadedTableIsNeverTheGradient) {
  // A table that holds colour lines would convert if it were scanned.
  const std::string table = test::standardTable() + "    \"color\": \"#000000\",\r\n";
  test::writeBytes(folder_.file("hex-bin.txt"), table);
  std::filesystem::create_hard_link(folder_.file("hex-bin.txt"), folder_.file("linked.json"));
  for (const char* chosen : {"hex-bin.txt", "linked.json"}) {
    const Text base = chosen[0] == 'h' ? u"hex-bin" : u"linked";
    EXPECT_EQ(
        runWith(folder_.text(chosen)),
        summary({(base + u".inc not created ").c_str(), u"0 colors in gradient",
                 (u"cannot open " + folder_.text(chosen) + u": same file as hex-bin.txt").c_str()}))
        << chosen;
    EXPECT_EQ(exitCode_, 1);
  }
  EXPECT_EQ(test::fileNames(folder_.path()),
            (std::vector<std::string>{"hex-bin.txt", "linked.json"}));
  EXPECT_EQ(test::readBytes(folder_.file("hex-bin.txt")), table);
  // Another folder's table is a gradient like any other when the working
  // folder's was loaded.
  test::ScratchFolder other;
  test::writeBytes(other.file("hex-bin.txt"), table);
  EXPECT_EQ(runWith(other.text("hex-bin.txt")),
            summary({u"hex-bin.inc created ", u"1 colors in gradient", u"declared as hex_bin",
                     u"0 positions but 1 colors; stops paired in file order"}));
  EXPECT_EQ(exitCode_, 0);
}

// The table is told apart by the open that reads the gradient; a table
// that is no file to read (here a folder) is told apart all the same, and
// named so, not only as a file that cannot be opened.
TEST_F(ConversionRunTest, ATableThatCannotBeReadIsStillNoGradient) {
  std::filesystem::remove(folder_.file("hex-bin.txt"));
  std::filesystem::create_directory(folder_.file("hex-bin.txt"));
  EXPECT_EQ(
      runWith(folder_.text("hex-bin.txt")),
      summary(
          {u"hex-bin.inc not created ", u"0 colors in gradient",
           (u"cannot open " + folder_.text("hex-bin.txt") + u": same file as hex-bin.txt").c_str(),
           u"cannot open hex-bin.txt: not a regular file"}));
  EXPECT_EQ(exitCode_, 1);
}

// The include may never take the place of the files it is made from,
// whatever the links between them.
TEST_F(ConversionRunTest, TheIncludeNeverReplacesItsSources) {
  // Symbolic links need privileges on Windows: where none can be made, the
  // cases that need one are left out.
  std::error_code noLinks;
  test::writeBytes(folder_.file("soft.json"), kSunset);
  std::filesystem::create_symlink("soft.json", folder_.file("soft.inc"), noLinks);
  test::writeBytes(folder_.file("hard.json"), kSunset);
  std::filesystem::create_hard_link(folder_.file("hard.json"), folder_.file("hard.inc"));
  test::writeBytes(folder_.file("self.inc"), kSunset);
  test::writeBytes(folder_.file("table.json"), kSunset);
  if (!noLinks) std::filesystem::create_symlink("hex-bin.txt", folder_.file("table.inc"));
  struct Case {
    const char* file;
    const char* include;
    const char16_t* reason;
    bool link;
  };
  const Case cases[] = {
      {"soft.json", "soft.inc", u": same file as the gradient", true},
      {"hard.json", "hard.inc", u": same file as the gradient", false},
      {"self.inc", "self.inc", u": same file as the gradient", false},
      {"table.json", "table.inc", u": same file as hex-bin.txt", true},
  };
  for (const Case& c : cases) {
    if (c.link && noLinks) continue;
    const Text base = Text(c.include, c.include + std::strlen(c.include) - 4);
    EXPECT_EQ(runWith(folder_.text(c.file)),
              summary({(base + u".inc not created ").c_str(), u"2 colors in gradient",
                       (u"cannot write " + folder_.text(c.include) + c.reason).c_str()}))
        << c.file;
    EXPECT_EQ(exitCode_, 1);
  }
  EXPECT_EQ(test::readBytes(folder_.file("soft.json")), kSunset);
  EXPECT_EQ(test::readBytes(folder_.file("hard.json")), kSunset);
  EXPECT_EQ(test::readBytes(folder_.file("self.inc")), kSunset);
  EXPECT_EQ(test::readBytes(folder_.file("hex-bin.txt")), test::standardTable());
}

// A notice that cannot be shown must not leave the run looking successful,
// whatever the notice said; what was written stays written.
TEST_F(ConversionRunTest, ANoticeThatCannotBeShownEndsWithExitCodeOne) {
  test::writeBytes(folder_.file("sunset.json"), kSunset);
  struct Case {
    const char* name;
    Text answer;
    bool shown;
    int exitCode;
    bool includeWritten;
  };
  const Case cases[] = {
      {"cancel, shown", u"", true, 0, false},
      {"cancel, lost", u"", false, 1, false},
      {"converted, shown", folder_.text("sunset.json"), true, 0, true},
      {"converted, lost", folder_.text("sunset.json"), false, 1, true},
      {"cannot open, lost", folder_.text("missing.json"), false, 1, false},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(folder_.file("sunset.inc"));
    FakeDialogs dialogs(c.answer);
    dialogs.noticeReachesUser = c.shown;
    EXPECT_EQ(askAndConvert(dialogs, here_), c.exitCode) << c.name;
    EXPECT_EQ(dialogs.notices.size(), 1u) << c.name;
    EXPECT_EQ(std::filesystem::exists(folder_.file("sunset.inc")), c.includeWritten) << c.name;
  }
}

// Files given as arguments: each converted as if chosen, nothing asked; the
// summaries one notice each or all in one, a failure among them shown as one.
TEST_F(ConversionRunTest, FilesAreConvertedInOrderWithoutAsking) {
  test::writeBytes(folder_.file("sunset.json"), kSunset);
  const std::vector<Text> files = {folder_.text("sunset.json"), folder_.text("missing.json")};
  const Text sunset = summary({u"sunset.inc created ", u"2 colors in gradient"});
  const Text missing =
      summary({u"missing.inc not created ", u"0 colors in gradient",
               (u"cannot open " + folder_.text("missing.json") + u": not found").c_str()});

  FakeDialogs each(u"not asked");
  EXPECT_EQ(convertFiles(each, files, false, here_), 1);
  EXPECT_TRUE(each.requests.empty());
  EXPECT_EQ(each.notices, (std::vector<Text>{sunset, missing}));
  EXPECT_EQ(each.warnings, (std::vector<bool>{false, true}));
  EXPECT_EQ(each.kinds, (std::vector<NoticeKind>{NoticeKind::plain, NoticeKind::error}));
  EXPECT_NE(test::readBytes(folder_.file("sunset.inc")).find("#declare sunset = "),
            std::string::npos);

  FakeDialogs one(u"not asked");
  EXPECT_EQ(convertFiles(one, files, true, here_), 1);
  const Text banner = u"Tintgrove 0.2  orlavex 03.20.2026\r";
  EXPECT_EQ(one.notices, std::vector<Text>{sunset + u"\r" + missing.substr(banner.size())});
  EXPECT_EQ(one.warnings, std::vector<bool>{true});
  EXPECT_EQ(one.kinds, std::vector<NoticeKind>{NoticeKind::error});

  FakeDialogs good(u"not asked");
  EXPECT_EQ(convertFiles(good, {files[0]}, true, here_), 0);
  EXPECT_EQ(good.warnings, std::vector<bool>{false});
  EXPECT_EQ(good.kinds, std::vector<NoticeKind>{NoticeKind::plain});
}

// Files that come one at a time, as the arguments are walked: each is
// converted and its notice shown before the next is asked for, so that
// nothing of a long list is held; one box shows only once all are done.
TEST_F(ConversionRunTest, EachFileIsDoneBeforeTheNextIsTaken) {
  test::writeBytes(folder_.file("sunset.json"), kSunset);
  const std::vector<Text> files = {folder_.text("sunset.json"), folder_.text("missing.json"),
                                   folder_.text("sunset.json")};
  for (const bool oneNotice : {false, true}) {
    FakeDialogs dialogs(u"not asked");
    std::size_t taken = 0;
    std::vector<std::size_t> noticesWhenAsked;
    const auto nextFile = [&](Text& file) {
      noticesWhenAsked.push_back(dialogs.notices.size());
      if (taken == files.size()) return false;
      file = files[taken++];
      return true;
    };
    EXPECT_EQ(convertFiles(dialogs, nextFile, oneNotice, here_), 1);
    EXPECT_TRUE(dialogs.requests.empty());
    if (oneNotice) {
      EXPECT_EQ(noticesWhenAsked, (std::vector<std::size_t>{0, 0, 0, 0}));
      EXPECT_EQ(dialogs.notices.size(), 1u);
    } else {
      EXPECT_EQ(noticesWhenAsked, (std::vector<std::size_t>{0, 1, 2, 3}));
      EXPECT_EQ(dialogs.warnings, (std::vector<bool>{false, true, false}));
    }
  }
}

// A written include with a warning line shows the warning icon, in a box of
// its own and in one for several files; the run still exits 0. A failure
// shows the error icon, also in one box with warnings, and a chosen file
// that is not converted too.
TEST_F(ConversionRunTest, WarningLinesShowTheWarningIconAndFailuresTheErrorIcon) {
  using enum NoticeKind;
  test::writeBytes(folder_.file("sunset.json"), kSunset);
  test::writeBytes(folder_.file("bad.json"), "    \"color\": \"#GG0000\",\r\n");
  FakeDialogs chosen(folder_.text("bad.json"));
  EXPECT_EQ(askAndConvert(chosen, here_), 0);
  EXPECT_EQ(chosen.warnings, std::vector<bool>{true});
  EXPECT_EQ(chosen.kinds, std::vector<NoticeKind>{warning});
  FakeDialogs missing(folder_.text("missing.json"));
  EXPECT_EQ(askAndConvert(missing, here_), 1);
  EXPECT_EQ(missing.kinds, std::vector<NoticeKind>{error});
  const std::vector<Text> mixed = {folder_.text("bad.json"), folder_.text("missing.json")};
  FakeDialogs mixedOne(u"not asked");
  EXPECT_EQ(convertFiles(mixedOne, mixed, true, here_), 1);
  EXPECT_EQ(mixedOne.kinds, std::vector<NoticeKind>{error});
  FakeDialogs mixedEach(u"not asked");
  EXPECT_EQ(convertFiles(mixedEach, mixed, false, here_), 1);
  EXPECT_EQ(mixedEach.kinds, (std::vector<NoticeKind>{warning, error}));
  FakeDialogs good(folder_.text("sunset.json"));
  EXPECT_EQ(askAndConvert(good, here_), 0);
  EXPECT_EQ(good.warnings, std::vector<bool>{false});

  const std::vector<Text> files = {folder_.text("sunset.json"), folder_.text("bad.json")};
  FakeDialogs each(u"not asked");
  EXPECT_EQ(convertFiles(each, files, false, here_), 0);
  EXPECT_EQ(each.warnings, (std::vector<bool>{false, true}));
  EXPECT_EQ(each.kinds, (std::vector<NoticeKind>{plain, warning}));
  FakeDialogs one(u"not asked");
  EXPECT_EQ(convertFiles(one, files, true, here_), 0);
  EXPECT_EQ(one.warnings, std::vector<bool>{true});
  EXPECT_EQ(one.kinds, std::vector<NoticeKind>{warning});
}

// hex-bin.txt is looked for in the working folder, then in each other folder
// in turn. The first place that has one is used, even when it cannot be read
// there, and an include that is that table is refused; the notice names
// every place looked in when there is none.
TEST_F(ConversionRunTest, TheTableIsLookedForInEachFolderInTurn) {
  std::filesystem::remove(folder_.file("hex-bin.txt"));
  std::filesystem::create_directories(folder_.file("program"));
  std::filesystem::create_directories(folder_.file("data"));
  const TableFolders folders{test::pathText(folder_.path()),
                             {folder_.text("program"), folder_.text("data")}};
  test::writeBytes(folder_.file("sunset.json"), kSunset);
  test::writeBytes(folder_.file("table.json"), kSunset);
  const auto noticeFor = [&](const char* file) {
    FakeDialogs dialogs(u"not asked");
    exitCode_ = convertFiles(dialogs, {folder_.text(file)}, false, folders);
    EXPECT_EQ(dialogs.notices.size(), 1u);
    return dialogs.notices.empty() ? Text() : dialogs.notices[0];
  };

  EXPECT_EQ(noticeFor("sunset.json"),
            summary({u"sunset.inc not created ", u"2 colors in gradient",
                     (u"cannot open hex-bin.txt: not found in the working folder, " +
                      folders.other[0] + u", " + folders.other[1])
                         .c_str()}));
  EXPECT_EQ(exitCode_, 1);

  // Only in the last folder.
  test::writeBytes(folder_.file("data/hex-bin.txt"), test::standardTable());
  EXPECT_EQ(noticeFor("sunset.json"), summary({u"sunset.inc created ", u"2 colors in gradient"}));
  EXPECT_EQ(exitCode_, 0);

  // The include a link to that table, found outside the working folder.
  std::error_code noLinks;
  std::filesystem::create_symlink(folder_.file("data/hex-bin.txt"), folder_.file("table.inc"),
                                  noLinks);
  if (!noLinks) {
    EXPECT_EQ(
        noticeFor("table.json"),
        summary({u"table.inc not created ", u"2 colors in gradient",
                 (u"cannot write " + folder_.text("table.inc") + u": same file as hex-bin.txt")
                     .c_str()}));
    EXPECT_EQ(exitCode_, 1);
    EXPECT_EQ(test::readBytes(folder_.file("data/hex-bin.txt")), test::standardTable());
  }

  // One the first folder has but that cannot be read stops the search.
  std::filesystem::create_directory(folder_.file("program/hex-bin.txt"));
  EXPECT_EQ(noticeFor("sunset.json"), summary({u"sunset.inc not created ", u"2 colors in gradient",
                                               u"cannot open hex-bin.txt: not a regular file"}));
  EXPECT_EQ(exitCode_, 1);
}

// One box shows the first eight summaries; the rest are counted, and a
// failure among them alone still makes the box an error and the exit code 1.
TEST_F(ConversionRunTest, OneBoxCountsTheFilesPastTheEighth) {
  test::writeBytes(folder_.file("sunset.json"), kSunset);
  std::vector<Text> files(8, folder_.text("sunset.json"));
  files.push_back(folder_.text("missing.json"));
  files.push_back(folder_.text("sunset.json"));
  FakeDialogs one(u"not asked");
  EXPECT_EQ(convertFiles(one, files, true, here_), 1);
  ASSERT_EQ(one.notices.size(), 1u);
  Text expected = summary({u"sunset.inc created ", u"2 colors in gradient"});
  for (int i = 1; i < 8; ++i) expected += u"\rsunset.inc created \r2 colors in gradient\r";
  expected += u"\rand 2 more files, 1 of them not converted\r";
  EXPECT_EQ(one.notices[0], expected);
  EXPECT_EQ(one.warnings, std::vector<bool>{true});
  EXPECT_EQ(one.kinds, std::vector<NoticeKind>{NoticeKind::error});
}

// Files given as arguments, all converted, but the notice lost: the run must
// not look successful, in one box as with one notice each.
TEST_F(ConversionRunTest, ALostNoticeOfGivenFilesEndsWithExitCodeOne) {
  test::writeBytes(folder_.file("sunset.json"), kSunset);
  for (const bool oneNotice : {false, true}) {
    FakeDialogs dialogs(u"not asked");
    dialogs.noticeReachesUser = false;
    EXPECT_EQ(convertFiles(dialogs, {folder_.text("sunset.json")}, oneNotice, here_), 1)
        << (oneNotice ? "one box" : "one notice each");
    EXPECT_EQ(dialogs.notices.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(folder_.file("sunset.inc")));
  }
}

}  // namespace
}  // namespace tintgrove
