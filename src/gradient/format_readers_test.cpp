/*
 * Tests the GIMP gradient, GMT colour table and SVG gradient readers on small files. Each
 * resulting set, as test::shown writes it (a name, then a position and #RRGGBBAA per stop), is
 * compared with the expected text, along with readAs or the refused message. Where a reader
 * samples curves or HSV blends, between rebuilds the colour at any point from the stops so it can
 * be compared with the exact curve. The SVG tests also read every prefix of one file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <cstdio>
#include <string>

#include "gradient/cpt_reader.h"
#include "gradient/ggr_reader.h"
#include "gradient/svg_reader.h"
#include "test_support.h"
#include "textfile/base/utf8.h"

namespace tintgrove {
namespace {

using test::shown;

// The colour the stops give at `x`, blended linearly as POV-Ray does.
Rgba between(const std::vector<ColorStop>& stops, double x) {
  // The first stop at or past x closes the span holding x; equal positions, a hard step, give f =
  // 1 and so the later colour.
  for (std::size_t i = 1; i < stops.size(); ++i) {
    if (x <= stops[i].position) {
      const ColorStop& a = stops[i - 1];
      const ColorStop& b = stops[i];
      const double f = b.position > a.position ? (x - a.position) / (b.position - a.position) : 1;
      return {a.color.r + (b.color.r - a.color.r) * f, a.color.g + (b.color.g - a.color.g) * f,
              a.color.b + (b.color.b - a.color.b) * f, a.color.a + (b.color.a - a.color.a) * f};
    }
  }
  return stops.back().color;
}

TEST(GgrReaderTest, SegmentsAndTheirBlends) {
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> gradients;
  };
  // In the first case red (opaque) blends to blue (alpha 0.5) with the middle at 0.25. There the
  // colour is half way: r and b 0.5 (0x80), alpha 0.75 (0xBF). In the second, a colour shared at
  // 0.5 gives one stop, and the third segment, with fifteen numbers, starts red where green ended,
  // giving two stops at 0.750.
  const Case cases[] = {
      {"linear, middle off centre: three points",
       "GIMP Gradient\nName: Two\n1\n0 0.25 1 1 0 0 1 0 0 1 0.5 0 0\n",
       {"Two: 0.000 #FF0000FF 0.250 #800080BF 1.000 #0000FF80"}},
      {"two segments meeting in one colour, then a hard step",
       "GIMP Gradient\r\nName: Steps\r\n3\r\n"
       "0 0.25 0.5 0 0 0 1 1 1 1 1 0 0\r\n"
       "0.5 0.75 0.75 1 1 1 1 0 1 0 1 0 0\r\n"
       "0.75 0.875 1 1 0 0 1 1 0 0 1 0 0 0 0\r\n",
       {"Steps: 0.000 #000000FF 0.500 #FFFFFFFF 0.750 #00FF00FF 0.750 #FF0000FF "
        "1.000 #FF0000FF"}},
      {"a step segment",
       "GIMP Gradient\nName: Step\n1\n0 0.3 1 0 0 0 1 1 1 1 1 5 0\n",
       {"Step: 0.000 #000000FF 0.300 #000000FF 0.300 #FFFFFFFF 1.000 #FFFFFFFF"}},
      {"the other name of the first line",
       "LIGMA Gradient\nName: Other\n1\n0 0.5 1 0 0 0 1 1 1 1 1 0 0\n",
       {"Other: 0.000 #000000FF 1.000 #FFFFFFFF"}},
      {"no name line, eleven numbers a segment",
       "GIMP Gradient\n1\n0 0.5 1 0 0 0 1 1 1 1 1\n",
       {": 0.000 #000000FF 1.000 #FFFFFFFF"}},
  };
  for (const Case& c : cases) {
    // Every case, including the one whose first line is "LIGMA Gradient", must pass looksLike;
    // linear segments report readAs without "(curves sampled)".
    ASSERT_TRUE(ggr::looksLike(c.file)) << c.what;
    const GradientSet set = ggr::read(c.file);
    EXPECT_EQ(shown(set), c.gradients) << c.what;
    EXPECT_EQ(set.readAs, u"read as GIMP gradient") << c.what;
  }
}

// Blends that are no straight line are sampled: between the entries kept,
// a linear blend stays within half a level of the curve.
TEST(GgrReaderTest, CurvesAndHsvWithinHalfALevel) {
  struct Case {
    const char* segment;
    Rgba (*expected)(double);
  };
  // The twelfth number picks the blend (1 curved, 2 sine, 3 and 4 spherical) and the thirteenth
  // the colouring (1 and 2 the two HSV directions). Each expected curve takes t from 0 at the left
  // end to 1 at the right.
  const Case cases[] = {
      // Curved with the middle at 0.25: t to the power ln 0.5 / ln 0.25 = 1/2.
      {"0 0.25 1 0 0 0 1 1 1 1 1 1 0",
       [](double t) {
         // At t = 0.25, the middle, f = sqrt(0.25) = 0.5: the middle is where the blend is half
         // done.
         const double f = std::sqrt(t);
         return Rgba{f, f, f, 1};
       }},
      // Sine, middle centred.
      {"0 0.5 1 0 0 0 1 1 1 1 1 2 0",
       [](double t) {
         const double f = (std::sin(-std::numbers::pi / 2 + std::numbers::pi * t) + 1) / 2;
         return Rgba{f, f, f, 1};
       }},
      // Sphere increasing and decreasing.
      {"0 0.5 1 0 0 0 1 1 1 1 1 3 0",
       [](double t) {
         const double f = std::sqrt(1 - (t - 1) * (t - 1));
         return Rgba{f, f, f, 1};
       }},
      {"0 0.5 1 0 0 0 1 1 1 1 1 4 0",
       [](double t) {
         const double f = 1 - std::sqrt(1 - t * t);
         return Rgba{f, f, f, 1};
       }},
      // Red to blue through HSV counter-clockwise: yellow, green and cyan
      // on the way; clockwise: magenta.
      {"0 0.5 1 1 0 0 1 0 0 1 1 0 1",
       [](double t) {
         // At t = 0.25, h = 1 gives yellow (1, 1, 0); at t = 0.75, h = 3 gives cyan.
         const double h = t * 4;  // sextants from red, hue 0 to 240 degrees
         const double x = h - std::floor(h);
         if (h >= 4) return Rgba{0, 0, 1, 1};
         if (h < 1) return Rgba{1, x, 0, 1};
         if (h < 2) return Rgba{1 - x, 1, 0, 1};
         if (h < 3) return Rgba{0, 1, x, 1};
         return Rgba{0, 1 - x, 1, 1};
       }},
      // Red to red counter-clockwise: the whole spectrum.
      {"0 0.5 1 1 0 0 1 1 0 0 1 0 1",
       [](double t) {
         const double h = t * 6;
         const double x = h - std::floor(h);
         if (h < 1) return Rgba{1, x, 0, 1};
         if (h < 2) return Rgba{1 - x, 1, 0, 1};
         if (h < 3) return Rgba{0, 1, x, 1};
         if (h < 4) return Rgba{0, 1 - x, 1, 1};
         if (h < 5) return Rgba{x, 0, 1, 1};
         if (h < 6) return Rgba{1, 0, 1 - x, 1};
         return Rgba{1, 0, 0, 1};
       }},
      {"0 0.5 1 1 0 0 1 0 0 1 1 0 2",
       [](double t) {
         const double h = t * 2;  // hue 360 down to 240 degrees
         const double x = h - std::floor(h);
         // At t = 0.5, h = 1 gives magenta (1, 0, 1), half way from 360 down to 240 degrees.
         if (h >= 2) return Rgba{0, 0, 1, 1};
         if (h < 1) return Rgba{1, 0, x, 1};
         return Rgba{1 - x, 0, 1, 1};
       }},
  };
  for (const Case& c : cases) {
    const GradientSet set =
        ggr::read(std::string("GIMP Gradient\nName: C\n1\n") + c.segment + "\n");
    ASSERT_EQ(set.gradients.size(), 1u) << c.segment;
    const std::vector<ColorStop>& stops = set.gradients[0].stops;
    // However curved, a sampled segment may take at most 64 stops.
    EXPECT_LE(stops.size(), 64u) << c.segment;
    EXPECT_EQ(set.readAs, u"read as GIMP gradient (curves sampled)");
    // Where a curve is steepest (an end of the curved and spherical ones) a
    // thousandth of the gradient, finer than an include's positions, is left
    // out.
    double worst = 0;
    // t runs over the 999 inner points; both ends are left out.
    for (int i = 1; i < 1000; ++i) {
      const double t = i / 1000.0;
      const Rgba got = between(stops, t);
      const Rgba want = c.expected(t);
      worst = std::max(
          {worst, std::fabs(got.r - want.r), std::fabs(got.g - want.g), std::fabs(got.b - want.b)});
    }
    // Half of one 8-bit level: the worst channel difference, times 255, must not exceed 0.5.
    EXPECT_LE(worst * 255, 0.5) << c.segment;
  }
}

TEST(GgrReaderTest, BrokenFilesAreRefusedWithThePlace) {
  struct Case {
    std::string file;
    const char16_t* refused;
  };
  const Case cases[] = {
      {"GIMP Gradient\nName: X\n", u"not a GIMP gradient: no segment count (line 3)"},
      {"GIMP Gradient\nName: X\n2\n0 0.5 1 0 0 0 1 1 1 1 1 0 0\n",
       u"not a GIMP gradient: segment 2 unreadable (line 5)"},
      {"GIMP Gradient\nName: X\n1\n0 0.5 1 0 0 0 1 1 1 1\n",
       u"not a GIMP gradient: segment 1 unreadable (line 4)"},
      {"GIMP Gradient\nName: X\n1\n0 0.5 1 0 0 0 1 1 1 1 1 9 0\n",
       u"not a GIMP gradient: segment 1 unreadable (line 4)"},
      {"GIMP Gradient\nName: X\n-1\n", u"not a GIMP gradient: no segment count (line 3)"},
      // Kinds far beyond any int
      {"GIMP Gradient\nName: X\n1\n0 0.5 1 0 0 0 1 1 1 1 1 -1e90 0\n",
       u"not a GIMP gradient: segment 1 unreadable (line 4)"},
      {"GIMP Gradient\nName: X\n1\n0 0.5 1 0 0 0 1 1 1 1 1 0 1e300\n",
       u"not a GIMP gradient: segment 1 unreadable (line 4)"},
  };
  for (const Case& c : cases) {
    const GradientSet set = ggr::read(c.file);
    EXPECT_TRUE(set.gradients.empty()) << c.file;
    EXPECT_EQ(set.refused, c.refused) << c.file;
  }
  EXPECT_FALSE(ggr::looksLike("GIMP Palette\nName: X\n"));
}

TEST(CptReaderTest, SlicesInEachForm) {
  struct Case {
    const char* what;
    const char* file;
    std::vector<std::string> gradients;
    const char16_t* readAs;
  };
  // In the first case z runs from -10 to 10, so -10, 0 and 10 map to 0, 0.5 and 1. In the second,
  // three slices over 0 to 3 put joints at 1/3 and 2/3. A slice ending in one colour while the
  // next starts in another gives two stops at one position (red, then blue at 0.333), and 128
  // alone is grey 808080. In the third, hue 0 to 120 sampled gives yellow (hue 60) at 0.5.
  const Case cases[] = {
      {"eight numbers a slice, a range brought to 0..1, B F N left out",
       "# a comment\n# COLOR_MODEL = RGB\n-10 0 0 0 0 255 255 255\n0 255 255 255 10 255 0 0\n"
       "B 0 0 0\nF 255 255 255\nN 128 128 128\n",
       {": 0.000 #000000FF 0.500 #FFFFFFFF 1.000 #FF0000FF"},
       u"read as GMT color table"},
      {"slashes, names, greys, a hard step and a label",
       "0\t255/0/0\t1\t255/0/0\n1 blue 2 navy ; deep\n2 128 3 255 L\n",
       {": 0.000 #FF0000FF 0.333 #FF0000FF 0.333 #0000FFFF 0.667 #000080FF 0.667 #808080FF "
        "1.000 #FFFFFFFF"},
       u"read as GMT color table"},
      {"HSV, sampled through the hue",
       "# COLOR_MODEL = +HSV\n0 0 1 1 1 120 1 1\n",
       {": 0.000 #FF0000FF 0.500 #FFFF00FF 1.000 #00FF00FF"},
       u"read as GMT color table (HSV sampled)"},
      {"h-s-v in an RGB table",
       "0 240-1-1 1 240-1-1\n",
       {": 0.000 #0000FFFF 1.000 #0000FFFF"},
       u"read as GMT color table"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(cpt::looksLike(c.file)) << c.what;
    const GradientSet set = cpt::read(c.file);
    EXPECT_EQ(shown(set), c.gradients) << c.what;
    EXPECT_EQ(set.readAs, c.readAs) << c.what;
  }
  // Names in an HSV table blend through HSV: magenta, blue, cyan, green,
  // yellow, red.
  const GradientSet rainbow = cpt::read("# COLOR_MODEL = hsv\n0 magenta 1 red\n");
  ASSERT_EQ(rainbow.gradients.size(), 1u);
  const Rgba path[] = {{1, 0, 1, 1}, {0, 0, 1, 1}, {0, 1, 1, 1},
                       {0, 1, 0, 1}, {1, 1, 0, 1}, {1, 0, 0, 1}};
  for (int i = 0; i <= 5; ++i) {
    const Rgba got = between(rainbow.gradients[0].stops, i / 5.0);
    EXPECT_NEAR(got.r, path[i].r, 1.0 / 255) << i;
    EXPECT_NEAR(got.g, path[i].g, 1.0 / 255) << i;
    EXPECT_NEAR(got.b, path[i].b, 1.0 / 255) << i;
  }
  // 0 to 360 degrees of hue: once round, though both ends are red.
  const GradientSet cyclic = cpt::read("# COLOR_MODEL = hsv\n0 0-1-1 1 360-1-1\n");
  ASSERT_EQ(cyclic.gradients.size(), 1u);
  // Half of 360 degrees is hue 180, cyan; a blend between two equal reds would have stayed red.
  const Rgba cyan = between(cyclic.gradients[0].stops, 0.5);
  EXPECT_NEAR(cyan.r, 0, 1.0 / 255);
  EXPECT_NEAR(cyan.g, 1, 1.0 / 255);
  EXPECT_NEAR(cyan.b, 1, 1.0 / 255);
  // A good slice does not make a table when another line is no slice, nor does a B line without
  // any slice.
  for (const char* other : {"", "hello world\n", "0 1 2\n", "{\"a\": 1}\n",
                            "0 255 0 0 1 0 0 255\nsomething else\n", "B 0 0 0\n"}) {
    EXPECT_FALSE(cpt::looksLike(other)) << other;
  }
}

TEST(SvgReaderTest, GradientsStopsAndInheritance) {
  struct Case {
    const char* what;
    const char* file;
    std::vector<std::string> gradients;
  };
  // In the first case stop-opacity .5 gives alpha 0x80 and 0 gives 00. In the second, user takes
  // base's stops through xlink:href: the style's #000 beats the attribute red, 0.2 is raised to
  // the 0.6 before it, and 1.5 becomes 1; only user appears in the list. In the third, &amp; and
  // &#37; are decoded, so offset 10% is 0.1, and currentColor reads as black.
  const Case cases[] = {
      {"attributes, style, percentages, opacity; a comment's tag is none",
       R"x(<?xml version="1.0"?><!-- <linearGradient id="no"> -->
<svg xmlns="http://www.w3.org/2000/svg"><defs>
<linearGradient id="a"><stop offset="0" stop-color="#f00"/>
<stop offset="50%" style="stop-color: blue; stop-opacity: .5"/>
<stop offset='1' stop-color='rgb(0, 255, 0)' stop-opacity="0"/></linearGradient>
</defs></svg>)x",
       {"a: 0.000 #FF0000FF 0.500 #0000FF80 1.000 #00FF0000"}},
      {"href inherits, the style wins over the attribute, offsets kept in order",
       R"x(<svg><linearGradient id="user" xlink:href="#base" x2="1"/>
<radialGradient id="base"><stop offset="0.6" stop-color="red" style="stop-color:#000"/>
<stop offset="0.2" stop-color="white"/><stop stop-color="white" offset="1.5"/></radialGradient>
<radialGradient id="copy" href="#user"/></svg>)x",
       {"user: 0.600 #000000FF 0.600 #FFFFFFFF 1.000 #FFFFFFFF"}},
      {"a namespace prefix, entities, no colour is black",
       R"x(<svg:svg><svg:linearGradient id="p&amp;q"><svg:stop offset="10&#37;"/>
<svg:stop offset="1" stop-color="currentColor"/></svg:linearGradient></svg:svg>)x",
       {"p&q: 0.100 #000000FF 1.000 #000000FF"}},
      {"a cycle of hrefs and gradients without stops give nothing",
       R"x(<svg><linearGradient id="x" href="#y"/><linearGradient id="y" href="#x"/>
<linearGradient id="z" href="#missing"></linearGradient></svg>)x",
       {}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(svg::looksLike(c.file)) << c.what;
    const GradientSet set = svg::read(c.file);
    EXPECT_EQ(shown(set), c.gradients) << c.what;
  }
  // A GIMP gradient's first line is no SVG.
  EXPECT_FALSE(svg::looksLike("GIMP Gradient\n"));
  // Text "<svg>" inside a JSON string does not make the input SVG.
  EXPECT_FALSE(svg::looksLike("{\"svg\": \"<svg>\"}"));
}

// Input cut anywhere reads without harm: a tag, an attribute or a comment
// left open ends the reading there.
TEST(SvgReaderTest, CutAnywhere) {
  const std::string file =
      R"x(<svg><!-- c --><linearGradient id="a"><stop offset="0" stop-color="#f00"/>)x"
      R"x(<stop offset="1" style="stop-color:#00f"/></linearGradient><![CDATA[ <stop/> ]]></svg>)x";
  // Every prefix, from empty to the whole file, is read. The whole file gives only its two real
  // stops, so the <stop/> inside CDATA never counts.
  for (std::size_t cut = 0; cut <= file.size(); ++cut) {
    const GradientSet set = svg::read(file.substr(0, cut));
    for (const NamedGradient& g : set.gradients) {
      EXPECT_LE(g.stops.size(), 2u) << cut;
    }
  }
  // Uncut, the file gives gradient a with red at 0 and the style's blue at 1.
  EXPECT_EQ(shown(svg::read(file)),
            (std::vector<std::string>{"a: 0.000 #FF0000FF 1.000 #0000FFFF"}));
}

}  // namespace
}  // namespace tintgrove
