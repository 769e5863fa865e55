#include "gradient/color_map_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "test_support.h"

namespace tintgrove {
namespace {

using colorMap::Outcome;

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
  EXPECT_TRUE(outcome.written);
  EXPECT_EQ(outcome.codesNotFound, 0);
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
  ASSERT_TRUE(colorMap::write(includePath_, name, stops_, table_).written);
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
  EXPECT_EQ(outcome.codesNotFound, 4);
  EXPECT_EQ(outcome.firstStopNotFound, 1);
  EXPECT_EQ(outcome.firstColorNotFound, u"FF\"");
  const std::string text = output();
  EXPECT_NE(text.find("    [0.500   rgb <0.998, 0.000, 0.000>]\r\n"
                      "    [00   rgb <0.016, 0.000, 0.499>]\r\n"),
            std::string::npos)
      << text;
}

// The modes change the keyword and add the transmit; every other byte is the
// default's.
TEST_P(WriteTest, ColourModes) {
  position(u"0.0");
  position(u"1.0");
  color(u"000000");
  color(u"FF8000");
  opacity(1.0);
  opacity(0.25);
  struct Case {
    ColorMode mode;
    const char* entries;
  };
  const Case cases[] = {
      {{}, "    [0.000   rgb <0.004, 0.004, 0.004>]\r\n"
           "    [1.000   rgb <0.998, 0.503, 0.004>]\r\n"},
      {{.srgb = true}, "    [0.000   srgb <0.004, 0.004, 0.004>]\r\n"
                       "    [1.000   srgb <0.998, 0.503, 0.004>]\r\n"},
      {{.opacity = true}, "    [0.000   rgbt <0.004, 0.004, 0.004, 0.000>]\r\n"
                          "    [1.000   rgbt <0.998, 0.503, 0.004, 0.750>]\r\n"},
      {{.srgb = true, .opacity = true},
       "    [0.000   srgbt <0.004, 0.004, 0.004, 0.000>]\r\n"
       "    [1.000   srgbt <0.998, 0.503, 0.004, 0.750>]\r\n"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = write(c.mode);
    EXPECT_TRUE(outcome.written);
    EXPECT_EQ(outcome.opacitiesNotRead, 0);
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
  EXPECT_EQ(outcome.opacitiesNotRead, 3);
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
  EXPECT_EQ(surplus.opacitiesNotRead, 0);
  EXPECT_EQ(entries(), "    [00   srgbt <0.503, 0.503, 0.503, 1.000>]\r\n   }\r\n");
  // Without --opacity the opacities are not looked at.
  EXPECT_EQ(write({.srgb = true}).opacitiesNotRead, 0);
}

// The longest entries, many of them, across the buffer's edge in the
// longest mode: each comes out whole and in order.
TEST_P(WriteTest, LongestEntriesAcrossTheBufferEdge) {
  const char* const entry = "    [100.000   srgbt <-0.035, -0.035, -0.035, 0.667>]\r\n";
  for (std::size_t lead = 0; lead < 56; ++lead) {
    stops_ = {};
    std::string expected;
    for (std::size_t i = 0; i < lead; ++i) {
      position(u"1");
      color(u"000000");
      opacity(1.0);
      expected += "    [1.000   srgbt <0.004, 0.004, 0.004, 0.000>]\r\n";
    }
    for (std::size_t i = 0; i < 200; ++i) {
      position(u"100");
      color(u"-9-9-9");
      opacity(1.0 / 3);
      expected += entry;
    }
    ASSERT_TRUE(write({.srgb = true, .opacity = true}).written);
    EXPECT_EQ(entries(), expected + "   }\r\n") << "lead " << lead;
  }
}

// A code that was not found reads as its leading decimal number, rounded to
// the nearest integer with ties to even: ".5" gives 0 and ".9" gives 1.
TEST_P(WriteTest, FractionsOfCodesNotFoundRoundTiesToEven) {
  position(u"0.5");
  color(u".5.9FF");
  const Outcome outcome = write();
  EXPECT_EQ(outcome.codesNotFound, 2);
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
  EXPECT_EQ(outcome.codesNotFound, 4);
  EXPECT_EQ(outcome.firstStopNotFound, 3);
  EXPECT_EQ(outcome.firstColorNotFound, u"GG0000");
}

TEST_P(WriteTest, SurplusPositionsAreCountedButNotWritten) {
  for (const char16_t* p : {u"0", u"0.5", u"1"}) position(p);
  color(u"808080");
  EXPECT_TRUE(write().written);
  const std::string text = output();
  EXPECT_NE(text.find("//   position counts: 3\r\n"), std::string::npos);
  EXPECT_NE(text.find("   color_map {\r\n    [0.000   rgb <0.503, 0.503, 0.503>]\r\n   }\r\n"),
            std::string::npos)
      << text;
}

TEST_P(WriteTest, ReplacesAnExistingFileAndReportsWhatCannotBeWritten) {
  test::writeBytes(folder_.file("sunset.inc"), std::string(10000, '#'));
  color(u"000000");
  EXPECT_TRUE(write().written);
  EXPECT_EQ(output().rfind("//   converted", 0), 0u);
  EXPECT_EQ(output().find("##"), std::string::npos);

  includePath_ = folder_.text("");  // a folder cannot be written
  EXPECT_FALSE(write().written);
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
    ASSERT_TRUE(write().written);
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
    EXPECT_EQ(outcome.codesNotFound, 1) << at;
    EXPECT_NE(output().find(entries[at]), std::string::npos) << at << "\n" << output();
  }
}

// Characters from the high half of the code page: a position keeps them as
// they are, and a code made of them is found where the table has it, or
// reads as no number.
TEST_P(WriteTest, HighCharactersInPositionsAndCodes) {
  table_ = test::tableOf("\xE9\r\n\x80" "A\r\nFF\r\n");
  position(u"\u00E9.\u00FF");
  color(u"\u20AC" "AFF\u00E9");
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
  EXPECT_EQ(outcome.codesNotFound, 3);
  EXPECT_NE(output().find("    [\xE9.\xFF" "00   rgb <0.008, 0.012, 0.004>]\r\n"
                          "    [1.000   rgb <0.000, 0.000, 0.000>]\r\n"),
            std::string::npos)
      << output();
}

}  // namespace
}  // namespace tintgrove
