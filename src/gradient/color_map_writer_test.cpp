#include "gradient/color_map_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "test_support.h"

namespace tintgrove {
namespace {

using Outcome = Result<colorMap::Outcome>;

// The kept texts come as characters or, where bytes are characters, as the
// file's bytes: every test runs with both, the texts given as characters
// below 100 (hex), one byte each.
enum class Kept { asText, asBytes };

class WriteTest : public ::testing::TestWithParam<Kept> {
 protected:
  Outcome write(ColorMode mode = {}) {
    return colorMap::write(includePath_, u"sunset", stops_, table_, mode);
  }
  void opacity(double value) {
    stops_.visit([&](auto& kept) { kept.opacities.push_back(value); });
  }
  // The entry lines of the written file.
  std::string entries() {
    const std::string text = output();
    const std::string head = "   color_map {\r\n";
    const std::size_t start = text.find(head);
    if (start == std::string::npos) return "no color_map in: " + text;
    return text.substr(start + head.size());
  }
  void position(TextView text) {
    stops_.visit([&](auto& kept) { kept.positions.emplace_back(unitsOf(kept, text)); });
  }
  void color(TextView text) {
    stops_.visit([&](auto& kept) { kept.colors.emplace_back(unitsOf(kept, text)); });
  }
  std::string output() { return test::readBytes(folder_.file("sunset.inc")); }

  test::ScratchFolder folder_;
  Text includePath_ = folder_.text("sunset.inc");
  HexCodeTable table_ = test::tableOf(test::standardTable());
  Stops stops_ = GetParam() == Kept::asText ? Stops(Stops::Characters{}) : Stops(Stops::Bytes{});

 private:
  TextView unitsOf(const Stops::Characters&, TextView text) { return text; }
  ByteView unitsOf(const Stops::Bytes&, TextView text) {
    held_.emplace_back(text.begin(), text.end());
    return held_.back();
  }
  std::deque<std::vector<unsigned char>> held_;
};

INSTANTIATE_TEST_SUITE_P(Kept, WriteTest, ::testing::Values(Kept::asText, Kept::asBytes),
                         [](const auto& info) {
                           return info.param == Kept::asText ? "asText" : "asBytes";
                         });

TEST_P(WriteTest, WholeFile) {
  position(u"0.0");
  position(u"1.0");
  color(u"000000");
  color(u"FF8000");
  const Outcome outcome = write();
  EXPECT_TRUE(outcome.ok());
  EXPECT_EQ(outcome->codesNotFound, 0);
  EXPECT_EQ(output(),
            "//   converted to POV color_map from sunset.json\r\n"
            "//   position counts: 2\r\n"
            "//   orlavex 03.20.26\r\n"
            "//  Using Huebrook for the .json file - Nice Gradient Editor \r\n"
            "\r\n"
            "#declare sunset = \r\n"
            "   color_map {\r\n"
            "    [0.000   rgb <0.004, 0.004, 0.004>]\r\n"
            "    [1.000   rgb <0.998, 0.503, 0.004>]\r\n"
            "   }\r\n");
}

// A name with line ends in it stays inside the first comment line: nothing
// of it becomes a directive of its own. The declared name is mended apart.
TEST_P(WriteTest, ANameCannotEndTheFirstComment) {
  color(u"000000");
  const Text name = u"a\n#debug \"x\"\r\n\x01\x1F\x7F\tb";
  ASSERT_TRUE(colorMap::write(includePath_, name, stops_, table_).ok());
  const std::string text = output();
  EXPECT_EQ(text.substr(0, text.find("\r\n")),
            "//   converted to POV color_map from a_#debug \"x\"______b.json");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 9);
  EXPECT_EQ(text.find("#debug"), text.find("a_#debug") + 2);
}

TEST_P(WriteTest, MoreColoursThanPositionsAndCodesNotFound) {
  position(u"0.5");
  color(u"FF\"");    // short: green is a quote, blue empty
  color(u"4gzz7F");  // 4g read as 4, zz as 0
  const Outcome outcome = write();
  EXPECT_EQ(outcome->codesNotFound, 4);
  EXPECT_EQ(outcome->firstStopNotFound, 1);
  EXPECT_EQ(outcome->firstColorNotFound, u"FF\"");
  const std::string text = output();
  EXPECT_NE(text.find("    [0.500   rgb <0.998, 0.000, 0.000>]\r\n"
                      "    [00   rgb <0.016, 0.000, 0.499>]\r\n"),
            std::string::npos)
      << text;
}

// The transmit mode changes the keyword and adds the transmit; every other
// byte is the default's. The srgb mode writes the linear light of each code's
// own value, (table line - 1) / 255, decoded as sRGB: 80 is 128 / 255, whose
// linear light is 0.215861 (the sRGB curve's own numbers, six decimals).
TEST_P(WriteTest, ColourModes) {
  position(u"0.0");
  position(u"1.0");
  color(u"FF8000");
  color(u"FF8000");
  opacity(1.0);
  opacity(0.25);
  struct Case {
    ColorMode mode;
    const char* entries;
  };
  const Case cases[] = {
      {{},
       "    [0.000   rgb <0.998, 0.503, 0.004>]\r\n"
       "    [1.000   rgb <0.998, 0.503, 0.004>]\r\n"},
      {{.srgb = true},
       "    [0.000   rgb <1.000000, 0.215861, 0.000000>]\r\n"
       "    [1.000   rgb <1.000000, 0.215861, 0.000000>]\r\n"},
      {{.opacity = true},
       "    [0.000   rgbt <0.998, 0.503, 0.004, 0.000>]\r\n"
       "    [1.000   rgbt <0.998, 0.503, 0.004, 0.750>]\r\n"},
      {{.srgb = true, .opacity = true},
       "    [0.000   rgbt <1.000000, 0.215861, 0.000000, 0.000000>]\r\n"
       "    [1.000   rgbt <1.000000, 0.215861, 0.000000, 0.750000>]\r\n"},
      // Room for two entries only, as many as the stops: the same.
      {{.srgb = true, .entryLimit = 2},
       "    [0.000   rgb <1.000000, 0.215861, 0.000000>]\r\n"
       "    [1.000   rgb <1.000000, 0.215861, 0.000000>]\r\n"},
      // --fit changes nothing within the limit.
      {{.fit = true},
       "    [0.000   rgb <0.998, 0.503, 0.004>]\r\n"
       "    [1.000   rgb <0.998, 0.503, 0.004>]\r\n"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = write(c.mode);
    EXPECT_TRUE(outcome.ok());
    EXPECT_EQ(outcome->opacitiesNotRead, 0);
    EXPECT_EQ(output(),
              std::string("//   converted to POV color_map from sunset.json\r\n"
                          "//   position counts: 2\r\n"
                          "//   orlavex 03.20.26\r\n"
                          "//  Using Huebrook for the .json file - Nice Gradient Editor \r\n"
                          "\r\n"
                          "#declare sunset = \r\n"
                          "   color_map {\r\n") +
                  c.entries + "   }\r\n")
        << c.mode.srgb << c.mode.opacity;
  }
}

// The i-th opacity goes with the i-th colour; a stop without one, or whose
// one is no number from 0 to 1, is opaque, and those are counted. Surplus
// opacities are neither written nor counted.
TEST_P(WriteTest, OpacitiesPairWithColoursByIndex) {
  for (int i = 0; i < 6; ++i) {
    position(u"0.5");
    color(u"808080");
  }
  const double no = std::numeric_limits<double>::quiet_NaN();
  for (const double value : {0.5, no, 1.5, -0.0, -0.25}) opacity(value);
  const Outcome outcome = write({.opacity = true});
  EXPECT_EQ(outcome->opacitiesNotRead, 3);
  EXPECT_EQ(entries(),
            "    [0.500   rgbt <0.503, 0.503, 0.503, 0.500>]\r\n"
            "    [0.500   rgbt <0.503, 0.503, 0.503, 0.000>]\r\n"
            "    [0.500   rgbt <0.503, 0.503, 0.503, 0.000>]\r\n"
            "    [0.500   rgbt <0.503, 0.503, 0.503, 1.000>]\r\n"
            "    [0.500   rgbt <0.503, 0.503, 0.503, 0.000>]\r\n"
            "    [0.500   rgbt <0.503, 0.503, 0.503, 0.000>]\r\n"
            "   }\r\n");

  stops_ = {};
  color(u"808080");
  for (const double value : {0.0, no, no}) opacity(value);
  const Outcome surplus = write({.srgb = true, .opacity = true});
  EXPECT_EQ(surplus->opacitiesNotRead, 0);
  EXPECT_EQ(entries(), "    [00   rgbt <0.215861, 0.215861, 0.215861, 1.000000>]\r\n   }\r\n");
  // Without --opacity the opacities are not looked at.
  EXPECT_EQ(write({.srgb = true})->opacitiesNotRead, 0);
}

// The longest entries, many of them, across the buffer's edge in the
// longest mode: each comes out whole and in order.
TEST_P(WriteTest, LongestEntriesAcrossTheBufferEdge) {
  const char* const entry = "    [100.000   rgbt <-0.035, -0.035, -0.035, 0.667>]\r\n";
  for (std::size_t lead = 0; lead < 56; ++lead) {
    stops_ = {};
    std::string expected;
    for (std::size_t i = 0; i < lead; ++i) {
      position(u"1");
      color(u"000000");
      opacity(1.0);
      expected += "    [1.000   rgbt <0.004, 0.004, 0.004, 0.000>]\r\n";
    }
    for (std::size_t i = 0; i < 200; ++i) {
      position(u"100");
      color(u"-9-9-9");
      opacity(1.0 / 3);
      expected += entry;
    }
    ASSERT_TRUE(write({.opacity = true}).ok());
    EXPECT_EQ(entries(), expected + "   }\r\n") << "lead " << lead;
  }
}

// The entry lines of the written file, each without its line end.
std::vector<std::string> entryLines(const std::string& entries) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; entries.compare(at, 5, "    [") == 0;) {
    const std::size_t end = entries.find("\r\n", at);
    lines.push_back(entries.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// The numbers of an entry line: its position, then its channels.
std::vector<double> numbersOf(const std::string& line) {
  std::vector<double> numbers{std::stod(line.substr(5))};
  for (std::size_t at = line.find('<') + 1; at != 0; at = line.find(", ", at) + 1) {
    numbers.push_back(std::stod(line.substr(line[at] == ' ' ? at + 1 : at)));
  }
  return numbers;
}

// Black to white for assumed_gamma 1.0: the two stops, and between them
// entries whose linear light is the sRGB blend's own at their position (the
// sRGB curve written here from its definition).
TEST_P(WriteTest, SrgbEntriesFollowTheEditorsBlend) {
  position(u"0.0");
  position(u"1.0");
  color(u"000000");
  color(u"FFFFFF");
  const Outcome outcome = write({.srgb = true});
  EXPECT_TRUE(outcome.ok());
  EXPECT_TRUE(outcome->fitted);
  EXPECT_FALSE(outcome->limited);
  EXPECT_LE(outcome->deviation, 0.3);
  const std::vector<std::string> lines = entryLines(entries());
  ASSERT_GT(lines.size(), 10u);
  EXPECT_EQ(outcome->entries, static_cast<std::int64_t>(lines.size()));
  EXPECT_EQ(lines.front(), "    [0.000   rgb <0.000000, 0.000000, 0.000000>]");
  EXPECT_EQ(lines.back(), "    [1.000   rgb <1.000000, 1.000000, 1.000000>]");
  double before = 0.0;
  for (const std::string& line : lines) {
    const std::vector<double> numbers = numbersOf(line);
    ASSERT_EQ(numbers.size(), 4u) << line;
    EXPECT_GE(numbers[0], before) << line;
    before = numbers[0];
    const double code = numbers[0];
    const double linear = code <= 0.04045 ? code / 12.92 : std::pow((code + 0.055) / 1.055, 2.4);
    for (std::size_t c = 1; c < 4; ++c) EXPECT_NEAR(numbers[c], linear, 1e-6) << line;
  }
  // Room for three entries: one between the stops, the blend within what it
  // could reach.
  const Outcome three = write({.srgb = true, .entryLimit = 3});
  EXPECT_TRUE(three->limited);
  EXPECT_EQ(entryLines(entries()).size(), 3u);
  EXPECT_GT(three->deviation, 5.0);
  EXPECT_LT(three->deviation, 73.0);
}

// --fit past the limit keeps some of the default lines, byte for byte and in
// order, the first and the last among them; within the limit it writes them
// all.
TEST_P(WriteTest, FitKeepsDefaultLines) {
  unsigned state = 7;
  for (int i = 0; i < 300; ++i) {
    char text[16];
    std::snprintf(text, sizeof text, "%.3f", i / 299.0);
    position(Text(text, text + std::strlen(text)));
    state = state * 1103515245u + 12345u;
    std::snprintf(text, sizeof text, "%06X", (state >> 4) & 0xFFFFFF);
    color(Text(text, text + std::strlen(text)));
  }
  ASSERT_TRUE(write().ok());
  const std::vector<std::string> all = entryLines(entries());
  ASSERT_EQ(all.size(), 300u);
  const Outcome fitted = write({.fit = true});
  EXPECT_TRUE(fitted->fitted);
  EXPECT_TRUE(fitted->limited);
  const std::vector<std::string> kept = entryLines(entries());
  EXPECT_EQ(fitted->entries, static_cast<std::int64_t>(kept.size()));
  EXPECT_LE(kept.size(), 256u);
  EXPECT_GE(kept.size(), 200u);  // random colours need every entry there is
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(kept.front(), all.front());
  EXPECT_EQ(kept.back(), all.back());
  auto next = all.begin();
  for (const std::string& line : kept) {
    next = std::find(next, all.end(), line);
    ASSERT_NE(next, all.end()) << line << " is no default line, or out of order";
  }
  EXPECT_FALSE(write({.fit = true, .entryLimit = 300})->fitted);
  EXPECT_EQ(entryLines(entries()), all);
}

// Positions that are no numbers, or that go back, give no line to follow:
// every stop is written as it is, in linear light.
TEST_P(WriteTest, SrgbStopsAsTheyAreWherePositionsAreNoLine) {
  position(u"a");
  position(u"0.5");
  color(u"000000");
  color(u"FFFFFF");
  Outcome outcome = write({.srgb = true});
  EXPECT_FALSE(outcome->fitted);
  EXPECT_EQ(entries(),
            "    [a00   rgb <0.000000, 0.000000, 0.000000>]\r\n"
            "    [0.500   rgb <1.000000, 1.000000, 1.000000>]\r\n"
            "   }\r\n");
  stops_ = {};
  position(u"0.7");
  position(u"0.2");
  color(u"000000");
  color(u"FFFFFF");
  outcome = write({.srgb = true});
  EXPECT_FALSE(outcome->fitted);
  EXPECT_EQ(entryLines(entries()).size(), 2u);
}

// A code that was not found reads as its leading decimal number, rounded to
// the nearest integer with ties to even: ".5" gives 0 and ".9" gives 1.
TEST_P(WriteTest, FractionsOfCodesNotFoundRoundTiesToEven) {
  position(u"0.5");
  color(u".5.9FF");
  const Outcome outcome = write();
  EXPECT_EQ(outcome->codesNotFound, 2);
  EXPECT_NE(output().find("    [0.500   rgb <0.000, 0.004, 0.998>]\r\n"), std::string::npos)
      << output();
}

// The summary names the first stop with a code not found, and its colour
// text as kept: a later one, even with more codes missing, is not it.
TEST_P(WriteTest, TheFirstStopWithACodeNotFoundIsNamed) {
  for (const char16_t* good : {u"000000", u"ff8000"}) {
    position(u"0");
    color(good);
  }
  position(u"0.5");
  color(u"GG0000");
  position(u"1");
  color(u"XXYYZZ");
  const Outcome outcome = write();
  EXPECT_EQ(outcome->codesNotFound, 4);
  EXPECT_EQ(outcome->firstStopNotFound, 3);
  EXPECT_EQ(outcome->firstColorNotFound, u"GG0000");
}

TEST_P(WriteTest, SurplusPositionsAreCountedButNotWritten) {
  for (const char16_t* p : {u"0", u"0.5", u"1"}) position(p);
  color(u"808080");
  EXPECT_TRUE(write().ok());
  const std::string text = output();
  EXPECT_NE(text.find("//   position counts: 3\r\n"), std::string::npos);
  EXPECT_NE(text.find("   color_map {\r\n    [0.000   rgb <0.503, 0.503, 0.503>]\r\n   }\r\n"),
            std::string::npos)
      << text;
}

TEST_P(WriteTest, ReplacesAnExistingFileAndReportsWhatCannotBeWritten) {
  test::writeBytes(folder_.file("sunset.inc"), std::string(10000, '#'));
  color(u"000000");
  EXPECT_TRUE(write().ok());
  EXPECT_EQ(output().rfind("//   converted", 0), 0u);
  EXPECT_EQ(output().find("##"), std::string::npos);

  includePath_ = folder_.text("");  // a folder cannot be written
  EXPECT_FALSE(write().ok());
}

// Entries of several lengths, many of them: wherever the 4096-byte buffer
// ends, inside an entry or between two, every entry comes out whole and in
// order. The leading entries move the buffer's edge across the others.
TEST_P(WriteTest, EntriesAcrossTheBufferEdgeComeOutWhole) {
  struct Case {
    const char16_t* position;
    const char16_t* color;
    const char* entry;
  };
  const Case cases[] = {
      {u"1", u"000000", "    [1.000   rgb <0.004, 0.004, 0.004>]\r\n"},
      {u"0.5", u"FF8000", "    [0.500   rgb <0.998, 0.503, 0.004>]\r\n"},
      {u"0.25", u"-9-9-9", "    [0.25   rgb <-0.035, -0.035, -0.035>]\r\n"},
      {u"100", u"0000-9", "    [100.000   rgb <0.004, 0.004, -0.035>]\r\n"},
      {u"0.12345", u"808080", "    [0.123   rgb <0.503, 0.503, 0.503>]\r\n"},
      {u"-1", u"-9FF00", "    [-1.000   rgb <-0.035, 0.998, 0.004>]\r\n"},
  };
  for (std::size_t lead = 0; lead < 48; ++lead) {
    stops_ = {};
    std::string entries;
    for (std::size_t i = 0; i < lead; ++i) {
      position(cases[0].position);
      color(cases[0].color);
      entries += cases[0].entry;
    }
    for (std::size_t round = 0; round < 60; ++round) {
      for (const Case& c : cases) {
        position(c.position);
        color(c.color);
        entries += c.entry;
      }
    }
    ASSERT_TRUE(write().ok());
    const std::string text = output();
    const std::string head = "   color_map {\r\n";
    const std::size_t start = text.find(head);
    ASSERT_NE(start, std::string::npos);
    EXPECT_EQ(text.substr(start + head.size()), entries + "   }\r\n") << "lead " << lead;
  }
}

// A character from the high half anywhere in a colour of six makes its code
// one the table does not have (it holds 00 to FF), read as no number; the
// other two codes are found.
TEST_P(WriteTest, AHighCharacterAnywhereInAColourOfSix) {
  const char* const entries[] = {
      "    [0.500   rgb <0.000, 0.004, 0.004>]\r\n", "    [0.500   rgb <0.000, 0.004, 0.004>]\r\n",
      "    [0.500   rgb <0.004, 0.000, 0.004>]\r\n", "    [0.500   rgb <0.004, 0.000, 0.004>]\r\n",
      "    [0.500   rgb <0.004, 0.004, 0.000>]\r\n", "    [0.500   rgb <0.004, 0.004, 0.000>]\r\n"};
  for (std::size_t at = 0; at < 6; ++at) {
    stops_ = {};
    Text code = u"000000";
    code[at] = u'\u00E9';
    position(u"0.5");
    color(code);
    const Outcome outcome = write();
    EXPECT_EQ(outcome->codesNotFound, 1) << at;
    EXPECT_NE(output().find(entries[at]), std::string::npos) << at << "\n" << output();
  }
}

// Characters from the high half of the code page: a position keeps them as
// they are, and a code made of them is found where the table has it, or
// reads as no number.
TEST_P(WriteTest, HighCharactersInPositionsAndCodes) {
  table_ = test::tableOf(
      "\xE9\r\n\x80"
      "A\r\nFF\r\n");
  position(u"\u00E9.\u00FF");
  color(
      u"\u20AC"
      "AFF\u00E9");
  position(u"1");
  color(u"\u00FF\u00FFxx\u00C0");
  if (GetParam() == Kept::asBytes) {
    // As bytes, the same texts are their Windows-1252 bytes.
    Stops::Bytes bytes;
    const unsigned char p1[] = {0xE9, '.', 0xFF}, c1[] = {0x80, 'A', 'F', 'F', 0xE9};
    const unsigned char p2[] = {'1'}, c2[] = {0xFF, 0xFF, 'x', 'x', 0xC0};
    bytes.positions.emplace_back(ByteView(p1));
    bytes.colors.emplace_back(ByteView(c1));
    bytes.positions.emplace_back(ByteView(p2));
    bytes.colors.emplace_back(ByteView(c2));
    stops_ = std::move(bytes);
  }
  const Outcome outcome = write();
  EXPECT_EQ(outcome->codesNotFound, 3);
  EXPECT_NE(output().find("    [\xE9.\xFF"
                          "00   rgb <0.008, 0.012, 0.004>]\r\n"
                          "    [1.000   rgb <0.000, 0.000, 0.000>]\r\n"),
            std::string::npos)
      << output();
}

}  // namespace
}  // namespace tintgrove
