#include "gradient/json_stops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "test_support.h"

namespace tintgrove {
namespace {

// The stops as "position color" pairs, whichever way they were kept.
std::vector<std::string> pairs(const Stops& stops) {
  std::vector<std::string> positions, colors, out;
  stops.visit([&](const auto& kept) {
    for (const auto& p : kept.positions) positions.emplace_back(p.view().begin(), p.view().end());
    for (const auto& c : kept.colors) colors.emplace_back(c.view().begin(), c.view().end());
  });
  EXPECT_EQ(positions.size(), colors.size());
  for (std::size_t i = 0; i < positions.size() && i < colors.size(); ++i) {
    out.push_back(positions[i] + " " + colors[i]);
  }
  return out;
}

std::size_t opacityCount(const Stops& stops) {
  return stops.visit([](const auto& kept) { return kept.opacities.size(); });
}

std::vector<std::string> opacityTexts(const Stops& stops) {
  std::vector<std::string> texts;
  stops.visit([&](const auto& kept) {
    for (const double o : kept.opacities)
      texts.push_back(std::isnan(o) ? "nan" : std::to_string(o));
  });
  return texts;
}

// A JSON reading's stops, and what else it found or its failure.
struct Read {
  Stops stops;
  Result<json::Findings> found = Failure{};
  Text notJson;  // the findings' (none after a failure)
};
// Read both ways: the quick reading (which hands what it does not take to
// the general parser) must find all that the general parser alone finds.
Read readJson(TextView path) {
  Read read;
  read.found = json::read(path, read.stops, true);
  if (read.found) read.notJson = read.found->notJson;
  Stops general;
  const Result<json::Findings> generally = json::read(path, general, true, json::Reading::general);
  EXPECT_EQ(read.found.ok(), generally.ok());
  if (read.found && generally) {
    EXPECT_EQ(test::shown(read.notJson), test::shown(generally->notJson));
    EXPECT_EQ(read.found->unkept, generally->unkept);
  }
  EXPECT_EQ(pairs(read.stops), pairs(general));
  EXPECT_EQ(opacityTexts(read.stops), opacityTexts(general));
  return read;
}

class JsonStopsTest : public ::testing::Test {
 protected:
  Read read(const std::string& bytes) {
    test::writeBytes(folder_.file("g.json"), bytes);
    return readJson(folder_.text("g.json"));
  }
  std::vector<std::string> stopsOf(const std::string& bytes) {
    const Read result = read(bytes);
    EXPECT_TRUE(result.found.ok());
    EXPECT_EQ(test::shown(result.notJson), "");
    return pairs(result.stops);
  }
  std::string notJson(const std::string& bytes) { return test::shown(read(bytes).notJson); }

  test::ScratchFolder folder_;
};

std::string stop(const std::string& position, const std::string& color) {
  return R"({"position":)" + position + R"(,"color":")" + color + R"("})";
}

std::string inArray(const std::string& values) {
  std::string array = "[";
  array += values;
  array += "]";
  return array;
}

TEST_F(JsonStopsTest, PositionsAreWrittenWithSixDecimalsThenCutToFive) {
  struct Case {
    const char* number;
    const char* kept;
  } cases[] = {
      {"0.25", "0.250"},
      {"2.5e-1", "0.250"},
      {"0.250000", "0.250"},
      {"1", "1.000"},
      {"1E0", "1.000"},
      {"5e-1", "0.500"},
      {"0.5", "0.500"},
      {"-0", "-0.00"},
      {"-0.75", "-0.75"},
      {"12.5", "12.50"},
      {"1e9", "10000"},
      {"-1e9", "-1000"},
      {"0.0000004", "0.000"},
      {"0.9999996", "1.000"},
      {"1e-400", "0.000"},
      // Seven decimals round as the exact double does: 0.1234565 is just below.
      {"0.1234565", "0.123"},
      // Halfway in its digits: the double decides (just below, just above).
      {"0.0009995", "0.000"},
      {"0.9999995", "1.000"},
      // Rounded up into the first five characters.
      {"0.0099999996", "0.010"},
      {"9.9999996e-3", "0.010"},
      {"4.5e-05", "0.000"},
      {"2.5E+2", "250.0"},
      {"123456789.5", "12345"},
      {"999999999.9999995", "10000"},
      {"1e-999", "0.000"},
      // More digits than a double holds.
      {"0.12345678901234567890", "0.123"},
      {"0.99999999999999999999", "1.000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stopsOf(inArray(stop(c.number, "#A1b2C3"))),
              std::vector<std::string>{std::string(c.kept) + " A1b2C3"})
        << c.number;
  }
}

TEST_F(JsonStopsTest, ObjectsWithoutAReadablePositionOrColourAreNoStops) {
  const char* const notStops[] = {
      // position beyond 1e9 in size, not a number, missing
      R"({"position": 1.0000001e9, "color": "#000000"})",
      R"({"position": -2e9, "color": "#000000"})",
      R"({"position": 2000000000, "color": "#000000"})",
      R"({"position": "0.5", "color": "#000000"})",
      R"({"position": null, "color": "#000000"})",
      R"({"color": "#000000"})",
      // colour not "#" and six or eight hex digits
      R"({"position": 0.5, "color": "#00000"})",
      R"({"position": 0.5, "color": "#0000000"})",
      R"({"position": 0.5, "color": "#0000000000"})",
      R"({"position": 0.5, "color": "000000"})",
      R"({"position": 0.5, "color": "x1A2B3C"})",
      R"({"position": 0.5, "color": "#00000G"})",
      R"({"position": 0.5, "color": 123456})",
      R"({"position": 0.5, "color": ["#000000"]})",
      R"({"position": 0.5})",
      // keys are case-sensitive
      R"({"Position": 0.5, "color": "#000000"})",
      // the last of a repeated member counts
      R"({"position": 0.5, "color": "#000000", "color": "red"})",
      R"({"position": 0.5, "position": true, "color": "#000000"})",
  };
  for (const char* object : notStops) {
    EXPECT_EQ(stopsOf(inArray(object)), std::vector<std::string>{}) << object;
    EXPECT_EQ(notJson(inArray(object)), "") << object;
  }
}

TEST_F(JsonStopsTest, StopsAtAnyDepthInTheOrderTheyStart) {
  const std::string json = R"({"a": {"b": [[)" + stop("0.1", "#111111") + R"(]]},
    "c": {"position": 0.2, "inner": )" +
                           stop("0.3", "#333333") +
                           R"(, "color": "#22222280", "opacity": 0.5},
    "d": [)" + stop("0.4", "#444444") +
                           R"(, 7, "x"],
    "e": {"color": "#5555aa", "col\u006fr": "#666666", "position": 1, "opacity": "o"}})";
  const Read result = read(json);
  EXPECT_EQ(pairs(result.stops),
            (std::vector<std::string>{"0.100 111111", "0.200 222222", "0.300 333333",
                                      "0.400 444444", "1.000 666666"}));
  // None is opaque; a member that is no number is not read.
  std::vector<double> opacities;
  result.stops.visit([&](const auto& kept) {
    for (const double o : kept.opacities) opacities.push_back(o);
  });
  ASSERT_EQ(opacities.size(), 5u);
  EXPECT_EQ(opacities[0], 1.0);
  EXPECT_EQ(opacities[1], 0.5);
  EXPECT_EQ(opacities[2], 1.0);
  EXPECT_EQ(opacities[3], 1.0);
  EXPECT_TRUE(std::isnan(opacities[4]));
}

TEST_F(JsonStopsTest, StopsInsideStopsComeAfterThemAtEveryDepth) {
  // a holds b and e; b holds c, which holds d; f follows a.
  const std::string json = R"([{"color": "#AAAAAA", "b": {"c": {"d": )" + stop("0.4", "#DDDDDD") +
                           R"(, "color": "#CCCCCC", "position": 0.3}, "color": "#BBBBBB",
      "position": 0.2}, "e": )" +
                           stop("0.5", "#EEEEEE") + R"(, "position": 0.1}, )" +
                           stop("0.6", "#FFFFFF") + "]";
  EXPECT_EQ(stopsOf(json),
            (std::vector<std::string>{"0.100 AAAAAA", "0.200 BBBBBB", "0.300 CCCCCC",
                                      "0.400 DDDDDD", "0.500 EEEEEE", "0.600 FFFFFF"}));
}

TEST_F(JsonStopsTest, OpacitiesAreKeptOnlyWhenAskedFor) {
  test::writeBytes(folder_.file("g.json"), inArray(R"({"position": 0, "color": "#000000",
      "opacity": 0.5})"));
  for (const json::Reading reading : {json::Reading::quickFirst, json::Reading::general}) {
    Stops stops;
    ASSERT_TRUE(json::read(folder_.text("g.json"), stops, false, reading).ok());
    EXPECT_EQ(pairs(stops), std::vector<std::string>{"0.000 000000"});
    EXPECT_EQ(opacityCount(stops), 0u);
  }
}

TEST_F(JsonStopsTest, TheSameStopsWhateverTheBlanksLineEndsAndMark) {
  const std::vector<std::string> expected{"0.000 0A0B0C", "1.000 FFEEDD"};
  const char* const layouts[] = {
      "[{\"position\":0,\"color\":\"#0A0B0C\"},{\"color\":\"#FFEEDD\",\"position\":1}]",
      "[\n\t{\n\t\t\"position\": 0,\n\t\t\"color\": \"#0A0B0C\"\n\t},\n\t{\"color\": "
      "\"#FFEEDD\", \"position\": 1}\n]\n",
      "\xEF\xBB\xBF[\r\n  {\"position\" : 0 , \"color\" : \"#0A0B0C\"} ,\r  {\"opacity\": 1, "
      "\"color\":\"#FFEEDD\",\r\n\"position\":1E0}\r\n]",
  };
  for (const char* layout : layouts) EXPECT_EQ(stopsOf(layout), expected) << layout;
}

TEST_F(JsonStopsTest, NotJsonTellsWhyAndWhere) {
  struct Case {
    std::string bytes;
    const char* why;
  } cases[] = {
      {"", "not JSON (line 1, column 1: no value)"},
      {"   \r\n\r\n", "not JSON (line 2, column 1: no value)"},
      {"{\n  \"a\": 1\n  \"b\": 2\n}\n", "not JSON (line 3, column 3: missing comma or })"},
      {"[1 2]", "not JSON (line 1, column 4: missing comma or ])"},
      {"{\"a\" 1}", "not JSON (line 1, column 6: missing colon)"},
      {"{,}", "not JSON (line 1, column 2: missing member name)"},
      {"[tru]", "not JSON (line 1, column 5: not a value)"},
      {"[1.]", "not JSON (line 1, column 4: missing digits after the point)"},
      {"[1e]", "not JSON (line 1, column 4: missing exponent)"},
      {"[\"a\\x\"]", "not JSON (line 1, column 4: bad escape)"},
      {"[\"abc", "not JSON (line 1, column 6: string not closed)"},
      {"[1] [2]", "not JSON (line 1, column 5: more after the end)"},
      {"\xEF\xBB\xBF{\"a\":}", "not JSON (line 1, column 6: not a value)"},
      {"[\r\n" + stop("0.5", "#000000") + "\r\n",
       "not JSON (line 2, column 35: missing comma or ])"},
      // The gradient editor's own layout, broken: nothing of it counts.
      {"{\"stops\": [" + stop("0.5", "#000000") + ",", "not JSON (line 1, column 47: not a value)"},
      // RapidJSON's own limit, for all numbers
      {"[{\"position\": 1e999}]", "not JSON (line 1, column 15: number too big)"},
      // What JSON does not allow, though some writers do
      {"[1,]", "not JSON (line 1, column 4: not a value)"},
      {"{\"a\":1,}", "not JSON (line 1, column 8: missing member name)"},
      {"[01]", "not JSON (line 1, column 3: missing comma or ])"},
      {"[+1]", "not JSON (line 1, column 2: not a value)"},
      {"[-]", "not JSON (line 1, column 3: not a value)"},
      {"[\"a\tb\"]", "not JSON (line 1, column 4: bad escape)"},
      {"[nul]", "not JSON (line 1, column 5: not a value)"},
  };
  for (const Case& c : cases) {
    const Read result = read(c.bytes);
    EXPECT_EQ(test::shown(result.notJson), c.why) << c.bytes;
    EXPECT_EQ(result.stops.colorCount(), 0) << c.bytes;
    EXPECT_EQ(opacityCount(result.stops), 0u) << c.bytes;
  }
}

// A file cut short anywhere, inside every kind of token, is refused whole:
// no stop of it counts, and nothing is read past its end.
TEST_F(JsonStopsTest, CutShortInEveryKindOfTokenIsNotJson) {
  const std::string whole =
      "{\"stops\": [{\"position\": -0.25e+1, \"color\": \"#A1B2C3\", "
      "\"name\": \"a\\u00e9\\n\\\"\", \"on\": true, \"off\": false, \"x\": null, "
      "\"n\": [[1, {\"k\": []}]]}]}";
  ASSERT_EQ(notJson(whole), "");
  for (std::size_t size = 0; size < whole.size(); ++size) {
    const std::string cut = whole.substr(0, size);
    const Read result = read(cut);
    EXPECT_EQ(test::shown(result.notJson).rfind("not JSON (line 1, column ", 0), 0u) << cut;
    EXPECT_EQ(result.stops.colorCount(), 0) << cut;
  }
  // The files a fuzzer found, cut inside a number after a key.
  EXPECT_EQ(notJson("{\"position\":6"), "not JSON (line 1, column 14: missing comma or })");
  EXPECT_EQ(notJson("{\"position\":-"), "not JSON (line 1, column 14: not a value)");
}

TEST_F(JsonStopsTest, NestingIsBounded) {
  const std::size_t depth = json::kMaxDepth;
  // As deep as allowed: valid, no stops, no complaint; a stop at the bottom
  // counts.
  EXPECT_EQ(stopsOf(std::string(depth, '[') + std::string(depth, ']')), std::vector<std::string>{});
  EXPECT_EQ(
      stopsOf(std::string(depth - 1, '[') + stop("0.5", "#010203") + std::string(depth - 1, ']')),
      std::vector<std::string>{"0.500 010203"});
  // One more, and far more: refused before the parser's recursion gets deep.
  EXPECT_EQ(notJson(std::string(depth + 1, '[') + std::string(depth + 1, ']')),
            "nested more than 1000 levels deep (line 1, column 1001)");
  EXPECT_EQ(notJson(std::string(10000, '[') + std::string(10000, ']')),
            "nested more than 1000 levels deep (line 1, column 1001)");
  std::string objects;
  for (int i = 0; i < 200000; ++i) objects += "{\"a\":";
  EXPECT_EQ(notJson(objects), "nested more than 1000 levels deep (line 1, column 5001)");
}

// A NUL is no blank and no line end in JSON, wherever it stands.
TEST_F(JsonStopsTest, ANulIsNoBlank) {
  using namespace std::string_literals;
  struct Case {
    std::string bytes;
    const char* why;
  } cases[] = {
      {"{\"stops\":[{\"position\":0.5,\0\"color\":\"#ABCDEF\"}]}"s,
       "not JSON (line 1, column 27: missing member name)"},
      {"[\0"s + stop("0.5", "#ABCDEF") + "]", "not JSON (line 1, column 2: not a value)"},
      {inArray(stop("0.5", "#ABCDEF")) + "\0"s, "not JSON (line 1, column 37: more after the end)"},
      {inArray(stop("0.5", "#ABCDEF")) + "\n\0\n"s,
       "not JSON (line 2, column 1: more after the end)"},
      {"[{\"position\":0.5,\"color\":\"#ABC\0DEF\"}]"s, "not JSON (line 1, column 31: bad escape)"},
  };
  for (const Case& c : cases) {
    const Read result = read(c.bytes);
    EXPECT_EQ(test::shown(result.notJson), c.why) << c.why;
    EXPECT_EQ(result.stops.colorCount(), 0);
  }
}

// Depth is how many containers are open at once, not how many there were.
TEST_F(JsonStopsTest, ManyClosedArraysAreNoNesting) {
  std::string many;
  for (int i = 0; i < 3000; ++i) many += "[[]],";
  EXPECT_EQ(stopsOf("{\"a\": [" + many + "[]], \"s\": [" + stop("0.5", "#ABCDEF") + "]}"),
            std::vector<std::string>{"0.500 ABCDEF"});
}

// The file comes in reads of 64 KiB and in lines: a number cut by either is
// read whole, wherever the cut falls in it.
TEST_F(JsonStopsTest, ANumberAcrossAReadIsReadWhole) {
  const std::string number = "0.123456789012";
  std::string head = "[";
  head += stop("0.25", "#010101");
  head += ",";
  const std::string before = R"({"position":)";
  for (const char blank : {' ', '\n'}) {
    for (std::size_t cut = 0; cut <= number.size(); ++cut) {
      // The read ends `cut` characters into the number.
      const std::size_t pad = (std::size_t{1} << 16) - head.size() - before.size() - cut;
      std::string json = head;
      json.append(pad, blank);
      json += before;
      json += number;
      json += R"(,"color":"#ABCDEF"}])";
      EXPECT_EQ(stopsOf(json), (std::vector<std::string>{"0.250 010101", "0.123 ABCDEF"}))
          << "cut " << cut << (blank == ' ' ? " in a line" : " after lines");
    }
  }
}

// A key, a colour and the words true, false and null cut by the end of a
// read of 64 KiB, wherever the cut falls in them, are read as if whole.
TEST_F(JsonStopsTest, StringsAndWordsAcrossAReadAreReadWhole) {
  const std::string tail = R"({"k":true,"color":"#ABCDEF","n":null,"f":false,"position":0.5}])";
  std::string head = "[";
  head += stop("0.25", "#010101");
  head += ",";
  for (std::size_t cut = 0; cut <= tail.size(); ++cut) {
    // The read ends `cut` bytes into the stop.
    std::string json = head;
    json.append((std::size_t{1} << 16) - head.size() - cut, ' ');
    json += tail;
    EXPECT_EQ(stopsOf(json), (std::vector<std::string>{"0.250 010101", "0.500 ABCDEF"}))
        << "cut " << cut;
  }
  // A key longer than what is kept of it, across the cut: no "color".
  std::string json = head;
  json.append((std::size_t{1} << 16) - head.size() - 40, ' ');
  json += R"({"position":0.5,")";
  json.append(60, 'x');
  json += R"(color":"#ABCDEF"}])";
  EXPECT_EQ(stopsOf(json), std::vector<std::string>{"0.250 010101"});
}

// The place of a fault counts lines as the fixed-column reading does, also
// where a read of 64 KiB ends between the two bytes of a CR LF or right
// after a lone CR.
TEST_F(JsonStopsTest, LinesAreCountedAcrossReads) {
  struct Case {
    const char* ends;  // starting at the last byte of the first read
    const char* why;
  } cases[] = {
      {"\r\n", "not JSON (line 2, column 1: not a value)"},
      {"\r", "not JSON (line 2, column 1: not a value)"},
      {"\n\r", "not JSON (line 3, column 1: not a value)"},
      {"\r\r\n", "not JSON (line 3, column 1: not a value)"},
      {" \n", "not JSON (line 2, column 1: not a value)"},
  };
  for (const Case& c : cases) {
    const std::string json = "[" + std::string((std::size_t{1} << 16) - 2, ' ') + c.ends + "x]";
    EXPECT_EQ(notJson(json), c.why) << c.why;
  }
  // The end of data after a line end is the end of that line.
  std::string lines = "[";
  for (int i = 0; i < 40000; ++i) lines += "\r\n";
  EXPECT_EQ(notJson(lines), "not JSON (line 40000, column 1: not a value)");
  EXPECT_EQ(notJson("[\r\n  1,\r"), "not JSON (line 2, column 5: not a value)");
}

TEST_F(JsonStopsTest, LongStringsAndNumbersCostNoMemoryAndHideNoStop) {
  // A string of 8 MiB, as a key and as a value, then a stop; a number of
  // 300 digits that no buffer keeps whole.
  const std::string big(8 << 20, 'c');
  const std::string json = "{\"" + big + "\": \"" + big + "\", \"color\": \"#" + big +
                           "\", \"s\": [" + stop("0.5", "#ABCDEF") + ", {\"position\": 0." +
                           std::string(300, '1') + ", \"color\": \"#000000\"}]}";
  EXPECT_EQ(stopsOf(json), std::vector<std::string>{"0.500 ABCDEF"});
}

// A read that fails is no end of the data: nothing found counts, and the
// reason is the read's. A process's own memory file opens as a regular file
// where there is one, and its first read fails.
TEST_F(JsonStopsTest, AFailedReadIsAProblemNotTheEnd) {
  const Read result = readJson(u"/proc/self/mem");
  if (!result.found && result.found.failure().kind == FileProblem::notFound) {
    GTEST_SKIP() << "no /proc/self/mem here";
  }
  // The reason is the system's (an I/O error on Linux; under Wine another):
  // file_safety checks the one Linux gives.
  ASSERT_FALSE(result.found.ok());
  EXPECT_EQ(result.found.failure().step, Step::read);
  EXPECT_NE(result.found.failure().kind, FileProblem::none);
  EXPECT_EQ(result.found.failure().file, u"/proc/self/mem");
  EXPECT_EQ(test::shown(result.notJson), "");
  EXPECT_EQ(result.stops.colorCount(), 0);
}

TEST_F(JsonStopsTest, AFileThatCannotBeOpenedIsAProblemNotAReason) {
  const Read result = readJson(folder_.text("missing.json"));
  ASSERT_FALSE(result.found.ok());
  EXPECT_EQ(result.found.failure().kind, FileProblem::notFound);
  EXPECT_EQ(result.found.failure().step, Step::open);
  EXPECT_EQ(test::shown(result.notJson), "");
}

}  // namespace
}  // namespace tintgrove
