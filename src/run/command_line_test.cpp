/*
 * Table-driven tests of the command line. They cover the action and desktop flag, the files kept
 * and the unknown option reported, the one-at-a-time walk of FileArguments checked against
 * parseOptions, the exact --version text, and the colour-mode options including the bounds of
 * --entries. Each case prints its first argument, or "(none)", when an expectation fails.
 */
#include "run/command_line.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace tintgrove {
namespace {

using Action = Invocation::Action;
using test::parseCommandLine;

// Each case lists the expected action, the desktop flag, the files and the unknown option. The
// files and unknown option are those test::parseCommandLine reports.
TEST(CommandLineTest, ArgumentsSayWhatToDo) {
  struct Case {
    std::vector<Text> arguments;
    Action action;
    bool desktop;
    std::vector<Text> files;
    Text unknown;
  };
  // In the case of "a.json" followed by "--version", the expected files still hold "a.json". The
  // parse stops at --version, but the file before it is reported all the same.
  const Case cases[] = {
      {{}, Action::ask, false, {}, u""},
      {{u"--desktop"}, Action::ask, true, {}, u""},
      {{u"a.json"}, Action::convert, false, {u"a.json"}, u""},
      {{u"a.json", u"--desktop", u"b.json"}, Action::convert, true, {u"a.json", u"b.json"}, u""},
      {{u"--help"}, Action::help, false, {}, u""},
      {{u"a.json", u"--version"}, Action::version, false, {u"a.json"}, u""},
      {{u"--colour"}, Action::unknownOption, false, {}, u"--colour"},
      {{u"-h"}, Action::help, false, {}, u""},
      {{u"a.json", u"-h", u"b.json"}, Action::help, false, {u"a.json"}, u""},
      {{u"-H"}, Action::unknownOption, false, {}, u"-H"},
      {{u"a.json", u"-x"}, Action::unknownOption, false, {u"a.json"}, u"-x"},
      // "--" ends the options; "-" alone is a name.
      {{u"--", u"-x.json", u"--help"}, Action::convert, false, {u"-x.json", u"--help"}, u""},
      {{u"-"}, Action::convert, false, {u"-"}, u""},
      // After "--" even "--" and "--desktop" are names.
      {{u"--", u"--", u"--desktop"}, Action::convert, false, {u"--", u"--desktop"}, u""},
      // --help, --version or an unknown option ends the parse: what follows
      // is neither converted nor looked at.
      {{u"--help", u"a.json"}, Action::help, false, {}, u""},
      {{u"--version", u"--help"}, Action::version, false, {}, u""},
      {{u"-x", u"a.json", u"--help"}, Action::unknownOption, false, {}, u"-x"},
  };
  // test::parseCommandLine is given the arguments as a vector of Text. The options are compared
  // through its CommandLine result, not through Invocation directly.
  for (const Case& c : cases) {
    const test::CommandLine invocation = parseCommandLine(c.arguments);
    const std::string shown =
        c.arguments.empty() ? "(none)" : std::string(c.arguments[0].begin(), c.arguments[0].end());
    EXPECT_EQ(invocation.action, c.action) << shown;
    EXPECT_EQ(invocation.desktop, c.desktop) << shown;
    EXPECT_EQ(invocation.files, c.files) << shown;
    EXPECT_EQ(invocation.unknownOption, c.unknown) << shown;
  }
}

// The files of a convert invocation, walked one at a time from the
// arguments as the platform holds them, are those the parse keeps: the
// options wherever they stand left out, "--" ending them.
TEST(CommandLineTest, FileArgumentsAreTheFilesInOrder) {
  // Only the arguments and the files FileArguments should yield, in order.
  struct Case {
    std::vector<Text> arguments;
    std::vector<Text> files;
  };
  const Case cases[] = {
      {{u"a.json"}, {u"a.json"}},
      {{u"--srgb", u"a.json", u"--desktop", u"b.json", u"--opacity"}, {u"a.json", u"b.json"}},
      {{u"--", u"-x.json", u"--help"}, {u"-x.json", u"--help"}},
      {{u"a.json", u"--", u"--", u"--desktop"}, {u"a.json", u"--", u"--desktop"}},
      {{u"-", u"--srgb"}, {u"-"}},
      {{u"--desktop"}, {}},
  };
  for (const Case& c : cases) {
    std::size_t asked = 0;
    // The ArgumentList wraps the vector in a lambda that counts its calls, so the test can check
    // how many arguments the walk looked at.
    FileArguments files({c.arguments.size(), [&](std::size_t i) {
                           ++asked;
                           return c.arguments.at(i);
                         }});
    std::vector<Text> walked;
    // Text file is declared in the for header and reused for each call to next.
    for (Text file; files.next(file);) walked.push_back(file);
    // No case here has an empty argument list, so reading arguments[0] is in range.
    const std::string shown(c.arguments[0].begin(), c.arguments[0].end());
    EXPECT_EQ(walked, c.files) << shown;
    // Each argument is looked at once, and the walk stays ended.
    EXPECT_EQ(asked, c.arguments.size()) << shown;
    Text more;
    EXPECT_FALSE(files.next(more)) << shown;
    // The parse of the options says whether there is a file to convert.
    const Invocation options =
        parseOptions({c.arguments.size(), [&](std::size_t i) { return c.arguments[i]; }});
    EXPECT_EQ(options.action, c.files.empty() ? Action::ask : Action::convert) << shown;
  }
}

// Compares versionText against the whole expected string, so any change to its wording or line
// breaks fails here.
TEST(CommandLineTest, VersionInGnuStyle) {
  EXPECT_EQ(versionText(),
            u"tintgrove 0.2\n"
            u"Copyright (c) 2026 the Tintgrove authors\n"
            u"License: MIT <https://opensource.org/licenses/MIT>\n"
            u"This is free software: you are free to change and redistribute it.\n"
            u"There is NO WARRANTY, to the extent permitted by law.\n");
}

// --srgb, --opacity, --fit and --entries=N, in any order and with any way of
// starting; after "--" they are names.
TEST(CommandLineTest, ColourModeOptions) {
  struct Case {
    std::vector<Text> arguments;
    Action action;
    ColorMode mode;
    std::vector<Text> files;
  };
  // The ColorMode values use designated initialisers. The one {true, true} case sets srgb and
  // opacity, in that order of the struct's fields.
  const Case cases[] = {
      {{}, Action::ask, {}, {}},
      {{u"--srgb"}, Action::ask, {.srgb = true}, {}},
      {{u"--opacity", u"--desktop"}, Action::ask, {.opacity = true}, {}},
      {{u"a.json", u"--srgb", u"--opacity"}, Action::convert, {true, true}, {u"a.json"}},
      {{u"--desktop", u"--srgb", u"a.json"}, Action::convert, {.srgb = true}, {u"a.json"}},
      {{u"--srgb", u"--", u"--opacity"}, Action::convert, {.srgb = true}, {u"--opacity"}},
      {{u"--SRGB"}, Action::unknownOption, {}, {}},
      {{u"--srgb=1"}, Action::unknownOption, {}, {}},
      {{u"--fit", u"a.json"}, Action::convert, {.fit = true}, {u"a.json"}},
      {{u"--entries=1000", u"--srgb"}, Action::ask, {.srgb = true, .entryLimit = 1000}, {}},
      {{u"a.json", u"--entries=2"}, Action::convert, {.entryLimit = 2}, {u"a.json"}},
      {{u"--entries=1000000000"}, Action::ask, {.entryLimit = 1000000000}, {}},
      {{u"--entries=1"}, Action::unknownOption, {}, {}},
      {{u"--entries=1000000001"}, Action::unknownOption, {}, {}},
      {{u"--entries=0256"}, Action::unknownOption, {}, {}},
      {{u"--entries="}, Action::unknownOption, {}, {}},
      {{u"--entries=2x"}, Action::unknownOption, {}, {}},
      {{u"--entries"}, Action::unknownOption, {}, {}},
  };
  // The expected colour mode is compared with ColorMode's own equality. Unknown-option cases
  // expect the default mode, since the parse stops before keeping any later option.
  for (const Case& c : cases) {
    const test::CommandLine invocation = parseCommandLine(c.arguments);
    const std::string shown =
        c.arguments.empty() ? "(none)" : std::string(c.arguments[0].begin(), c.arguments[0].end());
    EXPECT_EQ(invocation.action, c.action) << shown;
    EXPECT_EQ(invocation.colorMode, c.mode) << shown;
    EXPECT_EQ(invocation.files, c.files) << shown;
  }
}

}  // namespace
}  // namespace tintgrove
