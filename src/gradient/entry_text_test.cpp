#include "gradient/entry_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "test_support.h"

namespace tintgrove {
namespace {

TEST(EntryTextTest, ChannelNumbersShowTheSinglePrecisionScale) {
  struct Case {
    float channelInteger;
    const char16_t* text;
  };
  const Case cases[] = {
      {0, u"0.000"},   {1, u"0.004"},   {5, u"0.019"},   {35, u"0.137"},    {64, u"0.250"},
      {65, u"0.253"},  {105, u"0.410"}, {128, u"0.499"}, {145, u"0.565"},   {175, u"0.683"},
      {255, u"0.994"}, {256, u"0.998"}, {-1, u"-0.004"}, {-0.0f, u"0.000"}, {1000, u"3.900"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(channelNumberText(c.channelInteger), c.text) << c.channelInteger;
  }
}

TEST(EntryTextTest, ReadsTheLongestPlainDecimalPrefix) {
  struct Case {
    const char16_t* text;
    float value;
  };
  const Case cases[] = {
      {u"37", 37},
      {u"42 ? ", 42},
      {u"3A ? ", 3},
      {u"A5 ? ", 0},
      {u" ? ", 0},
      {u"  -7x", -7},
      {u"+2.5e1z", 25},
      {u"1e", 1},
      {u"1e+", 1},
      {u".5", 0.5f},
      {u".", 0},
      {u"-", 0},
      {u"0x1A", 0},
      {u"inf", 0},
      {u"nan", 0},
      {u"\t\n 9", 9},
      {u"1e99", std::numeric_limits<float>::infinity()},
      {u"1e-99", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readPlainDecimal(c.text), c.value) << test::shown(c.text);
  }
}

TEST(EntryTextTest, PositionTexts) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
  };
  const Case cases[] = {
      {u"0.25", u"0.25"},
      {u"0.125", u"0.125"},
      {u"0.33333", u"0.333"},
      {u"0.5", u"0.500"},
      {u"", u"00"},
      {u"1", u"1.000"},
      {u"0", u"0.000"},
      {u"10", u"10.000"},
      {u"1.", u"1.00"},
      {u"0.123456", u"0.123"},
      // Only a bare, optionally signed integer gets a fraction; other short
      // texts keep the plain padding, which POV-Ray still reads.
      {u"-0", u"-0.000"},
      {u"+1", u"+1.000"},
      {u"-12", u"-12.000"},
      {u"1e5", u"1e500"},
      {u"-", u"-00"},
      {u"+", u"+00"},
      {u".5", u".500"},
      {u"1e", u"1e00"},
      {u"1234", u"1234"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(positionText(c.in).view(), c.out) << test::shown(c.in);
  }
}

// A code that is not in the table reads as the C library reads a number:
// strtof in the "C" locale is the reference, blanks and ranges included.
// (Only plain decimals: strtof also takes hexadecimal, inf and nan.)
TEST(EntryTextTest, ReadsNumbersAsTheCLibraryDoes) {
  const char* const inputs[] = {
      "7",     "\v7",    "\f7",   "\r7",    " \t\n\v\f\r-7", "\v",           "0.5",
      ".5",    "5.",     "-.5e1", "12e",    "1e+2x",         "1e39",         "-1e39",
      "1e999", "-1e999", "1e-46", "1e-999", "3.4028234e38",  "3.4028236e38", "1.17549435e-38",
      "99",    "-0",
  };
  for (const char* input : inputs) {
    const std::string bytes = input;
    const float expected = std::strtof(input, nullptr);
    const float read = readPlainDecimal(Text(bytes.begin(), bytes.end()));
    EXPECT_EQ(read, expected) << '"' << input << '"';
    EXPECT_EQ(std::signbit(read), std::signbit(expected)) << '"' << input << '"';
  }
}

// An opacity is the whole text as a number JSON may write, read locale-free;
// anything else is NaN, which the writer turns into an opaque stop.
TEST(EntryTextTest, OpacitiesAreWholeNumbers) {
  struct Case {
    const char* text;
    double opacity;  // NaN: not read
  };
  const double no = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"1.000000", 1.0}, {"0.5", 0.5},   {"0", 0.0},     {"1", 1.0},      {"1e-1", 0.1},
      {".5", 0.5},       {"-0.5", -0.5}, {"1.5", 1.5},   {"+0.5", no},    {"0.5x", no},
      {"0,5", no},       {"", no},       {" 0.5", no},   {"\"0.5\"", no}, {"nan", no},
      {"inf", no},       {"-inf", no},   {"0x1p-1", no}, {"1e999", no},
  };
  for (const Case& c : cases) {
    const double read = readOpacity(c.text);
    if (std::isnan(c.opacity)) {
      EXPECT_TRUE(std::isnan(read)) << '"' << c.text << "\" read as " << read;
    } else {
      EXPECT_EQ(read, c.opacity) << '"' << c.text << '"';
    }
  }
  EXPECT_TRUE(isOpacity(0.0) && isOpacity(1.0) && isOpacity(-0.0));
  EXPECT_FALSE(isOpacity(-0.001) || isOpacity(1.001) || isOpacity(no));
}

TEST(EntryTextTest, TransmitIsOneMinusOpacityWithThreeDecimals) {
  const std::pair<double, const char16_t*> cases[] = {
      {1.0, u"0.000"},   {0.0, u"1.000"},      {-0.0, u"1.000"},   {0.5, u"0.500"},
      {0.25, u"0.750"},  {0.333333, u"0.667"}, {0.9996, u"0.000"}, {0.9994, u"0.001"},
      {0.001, u"0.999"}, {0.35, u"0.650"},
  };
  for (const auto& [opacity, transmit] : cases) {
    EXPECT_EQ(transmitText(opacity), transmit) << opacity;
  }
}

// Six decimals as the C++ library writes them, halves included (1/128 is
// 0.0078125, which that rounds to even), for the values a fitted entry has
// and those it never has.
TEST(EntryTextTest, FixedTextIsTheLibrarys) {
  const auto library = [](double value) {
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value + 0.0, std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
  };
  std::vector<double> values = {0.0,       -0.0,      1.0,       0.5,        1.0 / 128,
                                3.0 / 128, 0.0000005, 0.0000015, 0.9999995,  0.99999949999,
                                999.99,    1000.0,    1e20,      -0.25,      1e-300,
                                0.041452,  0.016807,  0.049707,  1.0 - 1e-16};
  for (int k = 0; k <= 4096; ++k) values.push_back(k / 4096.0);
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int i = 0; i < 200000; ++i) values.push_back(unit(random));
  for (const double value : values) {
    EXPECT_EQ(fixedText(value), library(value)) << value;
  }
  EXPECT_EQ(fixedText(0.0078125), "0.007812");
  EXPECT_EQ(fixedText(-0.0), "0.000000");
  // Three decimals the same way: every channel integer's text (in single
  // precision), and transmits.
  const auto library3 = [](double value) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value + 0.0, std::chars_format::fixed, 3);
    return Text(buffer, result.ptr);
  };
  for (int k = -300; k <= 300000; ++k) {
    const float integer = static_cast<float>(k) / (k > 1000 ? 1000.0f : 1.0f);
    EXPECT_EQ(channelNumberText(integer), library3(static_cast<double>(integer * 0.0039f)))
        << integer;
  }
  for (int i = 0; i < 100000; ++i) {
    const double opacity = unit(random);
    EXPECT_EQ(transmitText(opacity), library3(1.0 - opacity)) << opacity;
  }
  // Halves, to even: 0.0625 and 0.1875.
  EXPECT_EQ(transmitText(0.9375), u"0.062");
  EXPECT_EQ(transmitText(0.8125), u"0.188");
}

}  // namespace
}  // namespace tintgrove
