#include <gtest/gtest.h>

#include <string>

#include "run/command_line.h"
#include "run/usage.h"
#include "test_support.h"

namespace tintgrove {
namespace {

// The Windows box says what applies there and nothing of the POSIX build:
// no terminal, no standard output, no --desktop, no installed data folder.
TEST(UsageWin32Test, SaysOnlyWhatAppliesOnWindows) {
  const std::string text = test::shown(usageText());
  for (const char* wanted :
       {"Usage: tintgrove.exe ", "open-file dialog", "dropped onto the program",
        "opened with it from Explorer", "given on the command line",
        "looked for in the working folder, then in the program's folder",
        "\n--srgb: write srgb colours, for scenes with assumed_gamma 1.0\n",
        "\n--opacity: write each stop's opacity as transmit (rgbt)\n",
        "\n--fit: ", "\n--entries=N: ", "\n--help or /?: ", "\n--version: ", "\n--: "}) {
    EXPECT_NE(text.find(wanted), std::string::npos) << wanted;
  }
  for (const char* unwanted : {"--desktop", "terminal", "standard output", "prompt", "installed",
                               "data folder", "/usr", "Exit status"}) {
    EXPECT_EQ(text.find(unwanted), std::string::npos) << unwanted;
  }
  // Lines break where the box wraps them: no hard break inside a sentence
  // (a line that ends in neither a full stop nor a colon is an option's).
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    const std::string line = text.substr(start, end - start);
    if (!line.empty() && line.rfind("--", 0) != 0 && line.rfind("Usage:", 0) != 0) {
      EXPECT_TRUE(line.back() == '.' || line.back() == ':') << line;
    }
    start = end == std::string::npos ? text.size() : end + 1;
  }
}

// What is read and the two modes, with the shortcuts that convert in each.
TEST(UsageWin32Test, SaysWhatIsReadAndNamesBothModesAndTheirShortcuts) {
  const std::string text = test::shown(usageText());
  for (const char* wanted :
       {"the gradient editor's layout", "as JSON in any other layout",
        "for scenes with assumed_gamma 2.2 (the shortcut \"Tintgrove\")",
        "for scenes with assumed_gamma 1.0 (the shortcut \"Tintgrove for assumed_gamma 1.0\""}) {
    EXPECT_NE(text.find(wanted), std::string::npos) << wanted;
  }
}

// Windows' own way of asking for the help, wherever an option may stand;
// after "--" it is a name like any other (one no file can have).
TEST(UsageWin32Test, SlashQuestionMarkAsksForTheHelp) {
  using Action = Invocation::Action;
  EXPECT_TRUE(isPlatformHelpOption(u"/?"));
  EXPECT_FALSE(isPlatformHelpOption(u"/h"));
  EXPECT_FALSE(isPlatformHelpOption(u"?"));
  EXPECT_EQ(test::parseCommandLine({u"/?"}).action, Action::help);
  EXPECT_EQ(test::parseCommandLine({u"a.json", u"/?"}).action, Action::help);
  EXPECT_EQ(test::parseCommandLine({u"-h"}).action, Action::help);
  const test::CommandLine named = test::parseCommandLine({u"--", u"/?"});
  EXPECT_EQ(named.action, Action::convert);
  EXPECT_EQ(named.files, std::vector<Text>{u"/?"});
}

}  // namespace
}  // namespace tintgrove
