#include "gradient/pov_names.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace tintgrove {
namespace {

TEST(PovNamesTest, DeclaredNamesAreValidIdentifiers) {
  struct Case {
    const char16_t* baseName;
    const char16_t* name;
  };
  const Case cases[] = {
      {u"sunset", u"sunset"},
      {u"sunset-2 v.1", u"sunset_2_v_1"},
      {u"2tone", u"_2tone"},
      {u"red", u"_red"},
      {u"", u"_"},
      {u"caf\u00E9", u"caf_"},
      {u"Red", u"Red"},
      {u"pi", u"_pi"},
      {u"x", u"_x"},
      {u"_ok_9", u"_ok_9"},
      // Reserved once mended.
      {u"color map", u"_color_map"},
      {u"color-map", u"_color_map"},
      // A character outside the Basic Multilingual Plane is one character.
      {u"a\U0001F600b", u"a_b"},
      {u"\U0001F305", u"_"},
      // A lone surrogate is one character too.
      {u"a\xD83D"
       u"b",
       u"a_b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(declaredName(c.baseName), c.name) << test::shown(c.baseName);
  }
}

// Exactly the letters A to Z and a to z, the digits and "_" are kept: each
// printable ASCII character, inside a name and first.
TEST(PovNamesTest, KeepsExactlyLettersDigitsAndUnderscore) {
  const Text kept = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_";
  const Text digits = u"0123456789";
  for (char16_t c = 0x20; c < 0x7F; ++c) {
    const bool keep = kept.find(c) != Text::npos;
    Text inside = u"q";
    inside.append({c, u'q'});
    EXPECT_EQ(declaredName(inside), keep ? inside : Text(u"q_q")) << char(c);
    // First, a digit also gets a "_" in front.
    Text first = digits.find(c) != Text::npos ? Text(u"_") : Text();
    first.append({keep ? c : u'_', u'q'});
    EXPECT_EQ(declaredName(Text{c, u'q'}), first) << char(c);
  }
  // Outside the Basic Multilingual Plane, whatever the halves: one "_".
  for (const char16_t* name :
       {u"a\U00010000b", u"a\U000103FFb", u"a\U0010FC00b", u"a\U0010FFFFb"}) {
    EXPECT_EQ(declaredName(name), u"a_b") << test::shown(name);
  }
}

// In a comment only the control characters go, each for one "_": a line
// end, or anything that could pass for one, would end the comment.
TEST(PovNamesTest, CommentTextHasNoControlCharacters) {
  for (char16_t c = 0; c < 0x100; ++c) {
    const bool control = c < 0x20 || c == 0x7F;
    EXPECT_EQ(commentText(Text{u'a', c, u'b'}), (Text{u'a', control ? u'_' : c, u'b'})) << int(c);
  }
  EXPECT_EQ(commentText(u"x\r\n#debug \"hi\"\n"), u"x__#debug \"hi\"_");
  EXPECT_EQ(commentText(u"\U0001F305 caf\u00E9"), u"\U0001F305 caf\u00E9");
}

}  // namespace
}  // namespace tintgrove
