/*
 * Checks the character tests and the text helpers against values written out by hand. It covers
 * the hex-digit test over every unit of each width, Slice's clamping of start and count, and
 * integerText down to the smallest int64. It also checks that both prefixes keep exactly their
 * first units, however the text arrives.
 */
#include "textfile/base/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>

#include "textfile/base/chars.h"

namespace tintgrove {
namespace {

// Every unit of each width against the 22 hex digits written out, not
// against the arithmetic under test.
TEST(CharsTest, HexDigitsAreTheTwentyTwoAndNoOthers) {
  constexpr std::string_view kDigits = "0123456789abcdefABCDEF";
  const auto listed = [&](long code) {
    // Only codes 0 to 127 can be listed, so any wider or negative unit must be rejected.
    return code >= 0 && code < 128 && kDigits.find(static_cast<char>(code)) != kDigits.npos;
  };
  for (long code = 0; code <= 0xFFFF; ++code) {
    EXPECT_EQ(isHexDigit(static_cast<char16_t>(code)), listed(code)) << code;
  }
  for (long code = std::numeric_limits<char>::min(); code <= std::numeric_limits<char>::max();
       ++code) {
    EXPECT_EQ(isHexDigit(static_cast<char>(code)), listed(code)) << code;
    // As an unsigned char a negative code is its low byte: -48 becomes 208, which is no digit.
    EXPECT_EQ(isHexDigit(static_cast<unsigned char>(code)), listed(code & 0xFF)) << code;
  }
}

TEST(SliceTest, FollowsTheOneBasedRules) {
  struct Case {
    std::int64_t start, count;
    const char16_t* expected;
  };
  // Each case slices "abcde". {4, 10} has only 2 characters available and gives "de"; the int64
  // maximum count is cut the same way by the min in Slice.
  const Case cases[] = {
      {1, 3, u"abc"}, {2, 2, u"bc"},    {0, 2, u"ab"},
      {-5, 1, u"a"},  {4, 10, u"de"},   {5, 1, u"e"},
      {6, 1, u""},    {100, 1, u""},    {2, -3, u""},
      {1, 0, u""},    {1, 5, u"abcde"}, {3, std::numeric_limits<std::int64_t>::max(), u"cde"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Slice(u"abcde", c.start, c.count), TextView(c.expected))
        << "start " << c.start << " count " << c.count;
  }
  // On the empty text, start 1 already lies past length 0, so the result is empty.
  EXPECT_EQ(Slice(u"", 1, 1), TextView());
}

TEST(IntegerTextTest, PlainDecimal) {
  EXPECT_EQ(integerText(0), u"0");
  EXPECT_EQ(integerText(37), u"37");
  EXPECT_EQ(integerText(-1), u"-1");  // the sign at its edge
  EXPECT_EQ(integerText(-12), u"-12");
  EXPECT_EQ(integerText(1000000), u"1000000");
  // Only the unsigned magnitude can hold the value 9223372036854775808.
  EXPECT_EQ(integerText(std::numeric_limits<std::int64_t>::min()), u"-9223372036854775808");
}

TEST(TextPrefixTest, KeepsTheFirstCharactersOnly) {
  TextPrefix<5> prefix;
  EXPECT_EQ(prefix.view(), u"");
  prefix.append(u"0.3");
  prefix.append(u"3333");
  EXPECT_EQ(prefix.view(), u"0.333");
  prefix.append(u"x");
  EXPECT_EQ(prefix.view(), u"0.333");
  // resize only shortens; a size above the current one changes nothing.
  prefix.resize(9);  // never grows
  EXPECT_EQ(prefix.view(), u"0.333");
  prefix.resize(2);
  EXPECT_EQ(prefix.view(), u"0.");
  // The prefix counts units, not characters: a character outside the 16-bit range is cut after its
  // high surrogate.
  EXPECT_EQ(TextPrefix<2>(u"\u00E9\U0001F305").view(), u"\u00E9\xD83C");
}

// Bytes are copied in blocks of four where there are four to eight: every
// length, in one piece or two, keeps exactly the first bytes.
TEST(TextPrefixTest, BytePrefixesKeepTheFirstBytesOfEveryLength) {
  const unsigned char bytes[] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'};
  const std::string all = "abcdefghij";
  for (std::size_t length = 0; length <= sizeof bytes; ++length) {
    // With N = 7, lengths 4 to 10 all copy 4 to 7 bytes in two overlapping moves; lengths below 4
    // take the loop.
    const BytePrefix<7> whole(ByteView(bytes, length));
    EXPECT_EQ(std::string(whole.view().begin(), whole.view().end()),
              all.substr(0, std::min<std::size_t>(length, 7)))
        << length << " bytes";
    // Split in two appends, the second append is clipped to the room left, 7 minus what the first
    // kept.
    for (std::size_t first = 0; first <= length; ++first) {
      BytePrefix<7> prefix(ByteView(bytes, first));
      prefix.append(ByteView(bytes + first, length - first));
      const ByteView kept = prefix.view();
      EXPECT_EQ(std::string(kept.begin(), kept.end()),
                all.substr(0, std::min<std::size_t>(length, 7)))
          << first << " then " << length - first << " bytes";
    }
  }
}

}  // namespace
}  // namespace tintgrove
