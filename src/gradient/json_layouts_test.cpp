/*
 * Checks the JSON layout reader against tables of input text and expected results, along with the
 * colour, CSS gradient, stop-thinning and identifier helpers next to it. Gradients are compared as
 * the strings test::shown makes of them: the name, then each stop as a three-decimal position and
 * an #RRGGBBAA colour. Each table runs every case and tags a failure with the case's text or
 * description, so one bad case doesn't hide the others. For readLayouts, both what it finds and
 * the readAs and refused texts it sets are checked.
 */
#include "gradient/json_layouts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "gradient/css_colors.h"
#include "gradient/css_gradient.h"
#include "gradient/other_formats.h"
#include "test_support.h"
#include "textfile/base/utf8.h"

namespace tintgrove {
namespace {

using test::shown;

// One readLayouts case: `what` labels failures, `gradients` holds the expected shown strings in
// file order, and `readAs` holds the expected readAs text.
struct LayoutCase {
  const char* what;
  const char* json;
  std::vector<std::string> gradients;
  const char16_t* readAs;
};

TEST(JsonLayoutsTest, ReadsEachShapeOfAGradient) {
  // The expected colours follow from the inputs: alpha 0.5, 50% and a channel of 0.5 in 0..1 all
  // show as 80, since 127.5 rounds up to 128. hsl(120, 100%, 25%) gives a green of 0.5, so 80 too.
  // The interpolate stops at 10, 15 and 20 map to 0, (15 - 10) / (20 - 10) = 0.5 and 1. RGBPoints'
  // -2 and 2 become 0 and 1. A linear-light 0.5029 is about 0.737 in sRGB, which is 188, or BC.
  const LayoutCase cases[] = {
      {"several gradients, positions 0 to 100",
       R"j([{"name": "Warm Flame", "stops": [{"position": 0, "color": "#ff9a9e"},
                                            {"position": 100, "color": "#fad0c4"}]},
           {"name": "Night", "stops": [{"position": 0, "color": "#000000"},
                                       {"position": 50, "color": "#808080"},
                                       {"position": 100, "color": "#FFFFFF"}]}])j",
       {"Warm Flame: 0.000 #FF9A9EFF 1.000 #FAD0C4FF",
        "Night: 0.000 #000000FF 0.500 #808080FF 1.000 #FFFFFFFF"},
       u"read as JSON (positions 0 to 100)"},
      // One gradient on 0..100 among others on 0..1 is read on its own scale.
      {"one gradient on 0..100 among others",
       R"j([{"name": "a", "stops": [{"position": 0, "color": "#000"}, {"position": 1, "color": "#fff"}]},
           {"name": "b", "stops": [{"position": 0, "color": "#000"}, {"position": 1, "color": "#fff"}]},
           {"name": "c", "stops": [{"position": 0, "color": "#000"}, {"position": 100, "color": "#fff"}]}])j",
       {"a: 0.000 #000000FF 1.000 #FFFFFFFF", "b: 0.000 #000000FF 1.000 #FFFFFFFF",
        "c: 0.000 #000000FF 1.000 #FFFFFFFF"},
       u"read as JSON (positions 0 to 100)"},
      {"percent texts, offset, CSS forms of colour",
       R"j({"stops": [{"offset": "0%", "color": "red"}, {"offset": "25%", "color": "#0f08"},
                     {"offset": "50%", "color": "rgb(0 128 255 / 50%)"},
                     {"offset": "100%", "color": "hsl(120, 100%, 25%)"}]})j",
       {"stops: 0.000 #FF0000FF 0.250 #00FF0088 0.500 #0080FF80 1.000 #008000FF"},
       u"read as JSON"},
      {"pos and r,g,b objects in 0..255, with alpha",
       R"j({"ramp": [{"pos": 0, "color": {"r": 255, "g": 0, "b": 0, "a": 0.5}},
                    {"pos": 1, "color": {"r": 0, "g": 0, "b": 255}}]})j",
       {"ramp: 0.000 #FF000080 1.000 #0000FFFF"},
       u"read as JSON"},
      {"r,g,b objects in 0..1",
       R"j({"stops": [{"position": 0, "color": {"r": 1, "g": 0.5, "b": 0}},
                     {"position": 1, "color": {"r": 0, "g": 0, "b": 1}}]})j",
       {"stops: 0.000 #FF8000FF 1.000 #0000FFFF"},
       u"read as JSON"},
      {"design tokens: $value, colorSpace and components, hex",
       R"j({"brand": {"sunrise": {"$type": "gradient", "$value": [
             {"color": {"colorSpace": "srgb", "components": [1, 0.5, 0], "alpha": 1}, "position": 0},
             {"color": {"$value": "#00f"}, "position": 0.5},
             {"color": {"hex": "00ff00"}, "position": 1}]}}})j",
       {"sunrise: 0.000 #FF8000FF 0.500 #0000FFFF 1.000 #00FF00FF"},
       u"read as JSON"},
      {"a list of colours under a gradient's key spreads evenly",
       R"j({"gradients": {"fire": ["#000", "#f00", "#ff0"]}})j",
       {"fire: 0.000 #000000FF 0.500 #FF0000FF 1.000 #FFFF00FF"},
       u"read as JSON (colors spread evenly)"},
      {"a colour scale of pairs",
       R"j({"colorscale": [[0, "rgb(0,0,131)"], [0.5, "#3c3cff"], [1, "darkred"]]})j",
       {"colorscale: 0.000 #000083FF 0.500 #3C3CFFFF 1.000 #8B0000FF"},
       u"read as JSON"},
      {"an interpolate expression over its own range",
       R"j({"heat": ["interpolate", ["linear"], ["zoom"], 10, "blue", 15, "white", 20, "red"]})j",
       {"heat: 0.000 #0000FFFF 0.500 #FFFFFFFF 1.000 #FF0000FF"},
       u"read as JSON (interpolate expression)"},
      {"RGBPoints over a data range",
       R"j([{"Name": "Cool", "RGBPoints": [-2, 0, 0, 1, 2, 1, 0, 0]}])j",
       {"Cool: 0.000 #0000FFFF 1.000 #FF0000FF"},
       u"read as JSON (RGBPoints)"},
      {"an animation gradient with its opacity stops",
       R"j({"g": {"p": 2, "k": {"a": 0, "k": [0, 1, 0, 0, 1, 0, 0, 1, 0, 1, 1, 0]}}})j",
       {"g: 0.000 #FF0000FF 1.000 #0000FF00"},
       u"read as JSON (animation gradient)"},
      {"a CSS gradient, each layer its own",
       R"j({"hero": "linear-gradient(to right, #f00, #00f 80%), radial-gradient(#fff 10%, #000)"})j",
       {"hero: 0.000 #FF0000FF 0.800 #0000FFFF", "hero: 0.100 #FFFFFFFF 1.000 #000000FF"},
       u"read as JSON (CSS gradient)"},
      {"a colour ramp in linear light",
       R"j({"color_ramp": {"elements": [{"position": 0, "color": [0.5029, 0.5029, 0.5029, 1]},
                                       {"position": 1, "color": [1, 0, 0, 1]}]}})j",
       {"color_ramp: 0.000 #BCBCBCFF 1.000 #FF0000FF"},
       u"read as JSON (linear light)"},
      {"a stop without a position between two: filled in",
       R"j({"stops": [{"position": 0, "color": "#000"}, {"color": "#888"},
                     {"position": 1, "color": "#fff"}]})j",
       {"stops: 0.000 #000000FF 0.500 #888888FF 1.000 #FFFFFFFF"},
       u"read as JSON"},
      {"stops out of order are put in order",
       R"j({"stops": [{"position": 1, "color": "#fff"}, {"position": 0, "color": "#000"}]})j",
       {"stops: 0.000 #000000FF 1.000 #FFFFFFFF"},
       u"read as JSON"},
  };
  for (const LayoutCase& c : cases) {
    // The file name "file" plays no part here, since none of these cases is a bare list of
    // colours.
    const GradientSet set = json::readLayouts(c.json, u"file");
    EXPECT_EQ(shown(set), c.gradients) << c.what;
    EXPECT_EQ(set.readAs, c.readAs) << c.what;
    // Every case here yields gradients, so none may leave a refusal reason.
    EXPECT_TRUE(set.refused.empty()) << c.what;
  }
}

// Colours with nothing that makes them a gradient are refused with a reason;
// a file without colours gives nothing and no reason.
TEST(JsonLayoutsTest, PalettesAndThemesAreRefused) {
  // Three shapes of colours without positions: a theme's named colours, a bare list, and palette
  // entries given by hex.
  const char* palettes[] = {
      R"j({"name": "Theme", "colors": {"background": "#ffffff", "foreground": "#000000"}})j",
      R"j(["#ff0000", "#00ff00", "#0000ff"])j",
      R"j({"palette": [{"name": "red", "hex": "#ff0000"}, {"name": "blue", "hex": "#0000ff"}]})j",
  };
  for (const char* json : palettes) {
    // Under the file name "colors", a bare list stays a palette; under "my-gradient", the same
    // shape becomes a gradient.
    const GradientSet set = json::readLayouts(json, u"colors");
    EXPECT_TRUE(set.gradients.empty()) << json;
    EXPECT_EQ(set.refused, u"colors but no gradient (a palette or a theme)") << json;
  }
  // The file's own name may say that its list is a gradient.
  EXPECT_EQ(json::readLayouts(R"j(["#ff0000", "#0000ff"])j", u"my-gradient").gradients.size(), 1u);
  // With no colour there is nothing to refuse. Empty objects, number arrays, a string that is no
  // colour, non-JSON text and nested number pairs all give neither gradients nor a reason.
  for (const char* json : {"{}", "[1, 2, 3]", R"j({"a": "b"})j", "not json", "[[1, 2], [3, 4]]"}) {
    const GradientSet set = json::readLayouts(json, u"g");
    EXPECT_TRUE(set.gradients.empty()) << json;
    EXPECT_TRUE(set.refused.empty()) << json;
  }
}

TEST(JsonLayoutsTest, PlainlyOneGradientOnlyInOrderFrom0To1) {
  // Builds Stops from five-character position texts such as 0.500, the form the JSON reading
  // keeps, each stop with the colour 000000.
  auto stops = [](std::vector<const char16_t*> positions) {
    Stops::Characters k;
    for (const char16_t* p : positions) {
      k.positions.emplace_back(TextView(p));
      k.colors.emplace_back(TextView(u"000000"));
    }
    return Stops(std::move(k));
  };
  EXPECT_TRUE(json::plainlyOneGradient(stops({u"0.000", u"0.500", u"1.000"}), 0));
  // Even ordered stops from 0 to 1 are not plainly one gradient once one object with a colour was
  // left out.
  EXPECT_FALSE(json::plainlyOneGradient(stops({u"0.000", u"0.500", u"1.000"}), 1));
  // Ending at 100 means another scale, not one gradient in 0..1.
  EXPECT_FALSE(json::plainlyOneGradient(stops({u"0.000", u"50.00", u"100.0"}), 0));
  // Going back down, starting below 0, or having no stops at all each fail too.
  EXPECT_FALSE(json::plainlyOneGradient(stops({u"0.000", u"1.000", u"0.000"}), 0));
  EXPECT_FALSE(json::plainlyOneGradient(stops({u"-0.50", u"1.000"}), 0));
  EXPECT_FALSE(json::plainlyOneGradient(stops({}), 0));
}

TEST(CssColorsTest, EachForm) {
  struct Case {
    const char* text;
    bool ok;
    Rgba expected;
  };
  // Blanks around a colour are accepted. #ff80 is read as four doubled digits, so its alpha is 0.
  // Five digits, a missing #, too few or unclosed arguments and unknown names are refused.
  const Case cases[] = {
      {"#fff", true, {1, 1, 1, 1}},
      {"#0008", true, {0, 0, 0, 0x88 / 255.0}},
      {" #FF8000 ", true, {1, 128 / 255.0, 0, 1}},
      {"#ff800080", true, {1, 128 / 255.0, 0, 128 / 255.0}},
      {"rgb(255, 0, 0)", true, {1, 0, 0, 1}},
      {"RGBA(0,0,255,0.5)", true, {0, 0, 1, 0.5}},
      {"rgb(100% 50% 0% / 25%)", true, {1, 0.5, 0, 0.25}},
      {"hsl(240, 100%, 50%)", true, {0, 0, 1, 1}},
      {"hsl(0deg 0% 100%)", true, {1, 1, 1, 1}},
      {"RebeccaPurple", true, {0x66 / 255.0, 0x33 / 255.0, 0x99 / 255.0, 1}},
      {"transparent", true, {0, 0, 0, 0}},
      {"#ff80", true, {1, 1, 0x88 / 255.0, 0}},
      {"#ff800", false, {}},
      {"ff8000", false, {}},
      {"rgb(1, 2)", false, {}},
      {"rgb(1, 2, 3", false, {}},
      {"notacolour", false, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    Rgba color;
    EXPECT_EQ(cssColor(c.text, color), c.ok) << c.text;
    // A refused text leaves no colour to compare.
    if (!c.ok) continue;
    // Channels are fractions such as 128/255, so they are compared within 1e-9 rather than
    // exactly.
    EXPECT_NEAR(color.r, c.expected.r, 1e-9) << c.text;
    EXPECT_NEAR(color.g, c.expected.g, 1e-9) << c.text;
    EXPECT_NEAR(color.b, c.expected.b, 1e-9) << c.text;
    EXPECT_NEAR(color.a, c.expected.a, 1e-9) << c.text;
  }
  Rgba bare;
  // The third argument lets hex without a leading # through.
  EXPECT_TRUE(cssColor("ff8000", bare, true));
}

TEST(CssGradientTest, StopsPositionsAndLayers) {
  struct Case {
    const char* css;
    std::vector<std::string> gradients;
  };
  // Each comma-separated layer is a gradient of its own, unnamed here, and direction, angle and
  // shape arguments add no stops. A bare opening, or a direction with no colours, gives nothing.
  const Case cases[] = {
      {"linear-gradient(red, blue)", {": 0.000 #FF0000FF 1.000 #0000FFFF"}},
      {"linear-gradient(45deg, red, lime, blue)",
       {": 0.000 #FF0000FF 0.500 #00FF00FF 1.000 #0000FFFF"}},
      // Two positions make a hard step; an earlier position than the one
      // before it is that one.
      {"linear-gradient(to bottom, red 0% 40%, blue 40% 100%)",
       {": 0.000 #FF0000FF 0.400 #FF0000FF 0.400 #0000FFFF 1.000 #0000FFFF"}},
      {"linear-gradient(red 50%, blue 20%)", {": 0.500 #FF0000FF 0.500 #0000FFFF"}},
      {"repeating-linear-gradient(rgba(0, 0, 0, 0.5), #fff 10px)",
       {": 0.000 #00000080 1.000 #FFFFFFFF"}},
      {"radial-gradient(circle at center, #000, #fff), conic-gradient(#f00, #0f0)",
       {": 0.000 #000000FF 1.000 #FFFFFFFF", ": 0.000 #FF0000FF 1.000 #00FF00FF"}},
      {"linear-gradient(", {}},
      {"linear-gradient(to right)", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    // An empty name shows as the leading ": " in each expected string.
    for (const NamedGradient& g : css::gradients(c.css)) got.push_back(shown(g));
    EXPECT_EQ(got, c.gradients) << c.css;
  }
}

TEST(CssGradientTest, StyleSheetRulesNameTheirGradients) {
  // The sheet's first comment holds braces that must not open a rule. The class and id selectors,
  // without their . and #, name the gradients, and each layer of #night's background is its own
  // gradient. Neither `color: red` nor the p rule gives one.
  const char* sheet =
      "/*001 Warm {Flame}*/\n.warm_flame{\n  background-image: linear-gradient(45deg, #ff9a9e 0%, "
      "#fad0c4 100%);\n}\n#night { color: red; background: radial-gradient(#000, #fff), "
      "linear-gradient(#f00, #00f); }\np { margin: 0 }\n";
  ASSERT_TRUE(css::looksLikeStyleSheet(sheet));
  std::vector<std::string> got;
  for (const NamedGradient& g : css::styleSheetGradients(sheet)) got.push_back(shown(g));
  EXPECT_EQ(got, (std::vector<std::string>{"warm_flame: 0.000 #FF9A9EFF 1.000 #FAD0C4FF",
                                           "night: 0.000 #000000FF 1.000 #FFFFFFFF",
                                           "night: 0.000 #FF0000FF 1.000 #0000FFFF"}));
  // Text that only ends in a brace after a gradient is not taken for a style sheet.
  EXPECT_FALSE(css::looksLikeStyleSheet("linear-gradient(red, blue) {"));
}

// Thinned to a limit: the stops that lie on the line between their
// neighbours go first, a hard step's two never.
TEST(ThinStopsTest, TheLeastMissedGoFirst) {
  // Six stops: a ramp from black to grey 0.6, with 0.25 sitting 0.05 below its line; a hard step
  // to blue at 0.5; then a fall to black, where 0.75 with b = 0.5 lies exactly on the line.
  std::vector<ColorStop> stops = {{0, {0, 0, 0, 1}},         {0.25, {0.25, 0.25, 0.25, 1}},
                                  {0.5, {0.6, 0.6, 0.6, 1}}, {0.5, {0, 0, 1, 1}},
                                  {0.75, {0, 0, 0.5, 1}},    {1, {0, 0, 0, 1}}};
  std::vector<ColorStop> thinned = stops;
  // Thinning by one removes the stop that lies on its neighbours' line.
  thinStops(thinned, 5);
  EXPECT_EQ(thinned.size(), 5u);
  EXPECT_EQ(thinned[4].position, 1.0);  // 0.75 lay on the line from the step to 1
  // A limit of 2 removes only one more stop: four remain.
  thinStops(thinned, 2);
  // 0.25, off its line by 0.05, went next; the step's two stay.
  EXPECT_EQ(thinned.size(), 4u);
  EXPECT_EQ(thinned[1].color, (Rgba{0.6, 0.6, 0.6, 1}));
  EXPECT_EQ(thinned[2].color, (Rgba{0, 0, 1, 1}));
  std::vector<ColorStop> few = stops;
  // Thinning to kMostMapEntries leaves these six stops as they were.
  thinStops(few, kMostMapEntries);
  EXPECT_EQ(few, stops);
}

TEST(MapIdentifiersTest, NamedMadeIdentifiersAndUnique) {
  std::vector<NamedGradient> gradients(6);
  gradients[0].name = u"Warm Flame";
  gradients[1].name = u"Warm Flame";
  gradients[2].name = u"";
  gradients[3].name = u"1st";
  gradients[4].name = u"color_map";
  gradients[5].name = u"Warm_Flame";
  // Spaces become underscores. A repeated identifier gets _2, _3 and so on, counting names that
  // only match once made identifiers, so the sixth becomes Warm_Flame_3. The unnamed third takes
  // the fallback as sun_set_3, and "1st" and "color_map" get a leading underscore.
  EXPECT_EQ(mapIdentifiers(gradients, u"sun set"),
            (std::vector<Text>{u"Warm_Flame", u"Warm_Flame_2", u"sun_set_3", u"_1st", u"_color_map",
                               u"Warm_Flame_3"}));
}

}  // namespace
}  // namespace tintgrove
