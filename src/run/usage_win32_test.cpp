#include <gtest/gtest.h>

#include <string>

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
        "\n--opacity: write each stop's opacity as transmit (rgbt)\n", "\n--fit: ",
        "\n--entries=N: ", "\n--help: ",
        "\n--version: ", "\n--: "}) {
    EXPECT_NE(text.find(wanted), std::string::npos) << wanted;
  }
  for (const char* unwanted : {"--desktop", "terminal", "standard output", "prompt",
                               "installed", "data folder", "/usr", "Exit status"}) {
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

}  // namespace
}  // namespace tintgrove
