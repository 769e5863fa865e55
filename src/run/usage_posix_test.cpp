#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/command_line.h"
#include "run/usage.h"
#include "test_support.h"

namespace tintgrove {
namespace {

std::vector<std::string> linesOf(TextView text) {
  std::vector<std::string> lines;
  std::string all = test::shown(text);
  std::size_t start = 0;
  while (start < all.size()) {
    const auto end = all.find('\n', start);
    lines.push_back(all.substr(start, end - start));
    start = end == std::string::npos ? all.size() : end + 1;
  }
  return lines;
}

// GNU style: a usage line, every option on one line of its own in a fixed
// order, and the exit status; nothing wider than a terminal.
TEST(UsagePosixTest, EveryOptionOnOneLineAndTheExitStatus) {
  const std::vector<std::string> lines = linesOf(usageText());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].rfind("Usage: tintgrove [OPTION]... [FILE.json]...", 0), 0u) << lines[0];
  for (const std::string& line : lines) EXPECT_LE(line.size(), 79u) << line;

  struct Option {
    std::string name, description;
  };
  std::vector<Option> options;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("  -", 0) != 0) continue;
    const auto gap = lines[i].find("  ", 2);
    ASSERT_NE(gap, std::string::npos) << lines[i];
    options.push_back(
        {lines[i].substr(2, gap - 2), lines[i].substr(lines[i].find_first_not_of(' ', gap))});
    // Nothing carries on below it.
    if (i + 1 < lines.size()) {
      EXPECT_NE(lines[i + 1].rfind("    ", 0), 0u) << lines[i + 1];
    }
  }
  const std::vector<std::string> names = {"--desktop", "-h, --help", "--version",   "--srgb",
                                          "--opacity", "--fit",      "--entries=N", "--"};
  ASSERT_EQ(options.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(options[i].name, names[i]);
    EXPECT_FALSE(options[i].description.empty()) << names[i];
  }
  EXPECT_EQ(options[3].description, "write srgb colours, for scenes with assumed_gamma 1.0");
  EXPECT_EQ(options[4].description, "write each stop's opacity as transmit (rgbt)");

  // The last section: each exit code on a line of its own.
  std::size_t status = 0;
  while (status < lines.size() && lines[status] != "Exit status:") ++status;
  ASSERT_EQ(lines.size(), status + 4);
  EXPECT_EQ(lines[status + 1], " 0  every include written, or the dialog cancelled");
  EXPECT_EQ(lines[status + 2],
            " 1  a file not converted, the summary not shown, or no dialog to show");
  EXPECT_EQ(lines[status + 3], " 2  bad usage");
}

// What is read and the two modes, with the menu entries that convert in
// each.
TEST(UsagePosixTest, SaysWhatIsReadAndNamesBothModesAndTheirMenuEntries) {
  const std::string text = test::shown(usageText());
  std::string joined;  // the lines as one text, for phrases that wrap
  for (const char c : text) joined.push_back(c == '\n' ? ' ' : c);
  for (const char* wanted :
       {"the gradient editor's layout", "as JSON in any other layout",
        "for scenes with assumed_gamma 2.2", "--srgb, for scenes with assumed_gamma 1.0",
        "\"Tintgrove\" converts in the default mode",
        "\"Convert for assumed_gamma 1.0\" with --srgb"}) {
    EXPECT_NE(joined.find(wanted), std::string::npos) << wanted;
  }
}

// "/?" is a file here, in the root folder; -h asks for the help.
TEST(UsagePosixTest, OnlyTheDashSpellingsAskForTheHelp) {
  EXPECT_FALSE(isPlatformHelpOption(u"/?"));
  const test::CommandLine slash = test::parseCommandLine({u"/?"});
  EXPECT_EQ(slash.action, Invocation::Action::convert);
  EXPECT_EQ(slash.files, std::vector<Text>{u"/?"});
  EXPECT_EQ(test::parseCommandLine({u"-h"}).action, Invocation::Action::help);
}

}  // namespace
}  // namespace tintgrove
