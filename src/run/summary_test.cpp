#include "run/summary.h"

#include <gtest/gtest.h>

#include <vector>

#include "test_support.h"

namespace tintgrove {
namespace {

// Several summaries at once, as the run adds them one by one.
Summary combined(const std::vector<Summary>& summaries, std::size_t shown) {
  CombinedSummary all(shown);
  for (const Summary& summary : summaries) all.add(summary);
  return all.notice();
}

// A conversion of /g/sun set.json as the stages could have left it.
struct Given {
  Result<void> table = {};
  Result<void> gradient = {};
  std::int64_t colors = 2;
  bool attempted = true;
  bool written = true;
  FileProblem writeProblem = FileProblem::none;
  std::int64_t notFound = 0;
  const char16_t* declared = u"sun_set";
  ColorMode mode = {};
  std::int64_t opacitiesNotRead = 0;
  // How the entries were fitted, where they were.
  struct Fit {
    bool fitted = false;
    std::int64_t entries = 0;
    double deviation = 0.0;
    bool limited = false;
  } fit = {};
  std::int64_t positions = -1;  // as many as colours
  std::int64_t firstStop = 3;   // of the codes not found
  const char16_t* firstColor = u"GG0000";
  std::int64_t maps = 1;
  std::int64_t most = 0;  // colours of the largest map, with several
  const char16_t* readAs = u"";
};

Conversion conversion(const Given& g) {
  Conversion c;
  c.chosenPath = u"/g/sun set.json";
  c.names = {u"/g/", u"sun set.json", u"sun set", u"/g/sun set.inc"};
  c.declaredName = g.declared;
  c.tableRead = g.table;
  c.gradientRead = g.gradient;
  c.colorCount = g.colors;
  c.writeAttempted = g.attempted;
  colorMap::Outcome written;
  written.codesNotFound = g.notFound;
  c.colorMode = g.mode;
  written.opacitiesNotRead = g.opacitiesNotRead;
  written.fitted = g.fit.fitted;
  written.entries = g.fit.entries;
  written.deviation = g.fit.deviation;
  written.limited = g.fit.limited;
  if (g.notFound > 0) {
    written.firstStopNotFound = g.firstStop;
    written.firstColorNotFound = g.firstColor;
  }
  c.written = written;
  if (!g.written) c.written = Failure{g.writeProblem, Step::write, c.names.includePath};
  c.positionCount = g.positions < 0 ? g.colors : g.positions;
  c.mapCount = g.maps;
  c.mostColorsInAMap = g.most;
  c.readAs = g.readAs;
  return c;
}

TEST(SummaryTest, LinesAndExitCodeForEachOutcome) {
  const Text banner = u"Tintgrove 0.2  orlavex 03.20.2026\r";
  struct Case {
    const char* name;
    Given given;
    std::vector<const char16_t*> lines;
    int exitCode;
  };
  const Case cases[] = {
      {"created, name mended",
       {},
       {u"sun set.inc created ", u"2 colors in gradient", u"declared as sun_set"},
       0},
      {"created as named",
       {.declared = u"sun set"},
       {u"sun set.inc created ", u"2 colors in gradient"},
       0},
      {"codes missing, 257 colours",
       {.colors = 257, .notFound = 3, .declared = u"sun set"},
       {u"sun set.inc created ", u"257 colors in gradient",
        u"3 color codes not found in hex-bin.txt (first in stop 3: #GG0000)",
        u"POV-Ray accepts at most 256 colors per color_map"},
       0},
      // The modes other than the default say so after the colour count,
      // once the include is written.
      {"srgb",
       {.declared = u"sun set", .mode = {.srgb = true}},
       {u"sun set.inc created ", u"2 colors in gradient", u"colors written as srgb"},
       0},
      {"srgb and opacity, some unread, name mended",
       {.colors = 300,
        .notFound = 1,
        .mode = {.srgb = true, .opacity = true},
        .opacitiesNotRead = 2},
       {u"sun set.inc created ", u"300 colors in gradient", u"colors written as srgb",
        u"opacity written as transmit", u"declared as sun_set",
        u"1 color codes not found in hex-bin.txt (first in stop 3: #GG0000)",
        u"2 opacities not read as 0 to 1; written as opaque",
        u"POV-Ray accepts at most 256 colors per color_map"},
       0},
      {"opacity",
       {.declared = u"sun set", .mode = {.opacity = true}},
       {u"sun set.inc created ", u"2 colors in gradient", u"opacity written as transmit"},
       0},
      {"srgb, not written",
       {.written = false,
        .writeProblem = FileProblem::diskFull,
        .mode = {.srgb = true, .opacity = true}},
       {u"sun set.inc not created ", u"2 colors in gradient",
        u"cannot write /g/sun set.inc: disk full"},
       1},
      // Fitted into the limit: the deviation reached, rounded up to a
      // tenth; no warning, since POV-Ray takes the include.
      {"srgb, fitted",
       {.colors = 600,
        .declared = u"sun set",
        .mode = {.srgb = true},
        .fit = {.fitted = true, .entries = 256, .deviation = 0.72, .limited = true}},
       {u"sun set.inc created ", u"600 colors in gradient", u"colors written as srgb",
        u"600 stops fitted into 256 entries, within 0.8 levels"},
       0},
      {"fit, fewer entries within the aim",
       {.colors = 300,
        .declared = u"sun set",
        .mode = {.fit = true},
        .fit = {.fitted = true, .entries = 40, .deviation = 0.8, .limited = false}},
       {u"sun set.inc created ", u"300 colors in gradient",
        u"300 stops fitted into 40 entries, within 0.8 levels"},
       0},
      {"srgb, fitted, far off",
       {.colors = 2000,
        .declared = u"sun set",
        .mode = {.srgb = true},
        .fit = {.fitted = true, .entries = 250, .deviation = 133.801, .limited = true}},
       {u"sun set.inc created ", u"2000 colors in gradient", u"colors written as srgb",
        u"2000 stops fitted into 250 entries, within 133.9 levels"},
       0},
      // Entries added between two stops within the aim: nothing to say.
      {"srgb, entries added",
       {.declared = u"sun set",
        .mode = {.srgb = true},
        .fit = {.fitted = true, .entries = 23, .deviation = 0.27}},
       {u"sun set.inc created ", u"2 colors in gradient", u"colors written as srgb"},
       0},
      // For POV-Ray 3.8, which takes any number.
      {"300 colours, more entries allowed",
       {.colors = 300, .declared = u"sun set", .mode = {.entryLimit = 1000}},
       {u"sun set.inc created ", u"300 colors in gradient"},
       0},
      // The stop named is the first with a code not found; its colour is
      // the text kept after "#", up to six characters.
      {"codes missing, first stop named",
       {.notFound = 2, .declared = u"sun set", .firstStop = 1, .firstColor = u"12\"x"},
       {u"sun set.inc created ", u"2 colors in gradient",
        u"2 color codes not found in hex-bin.txt (first in stop 1: #12\"x)"},
       0},
      // Position and colour lines that differ in number are paired in file
      // order, and the summary says so, between the codes and the 256 lines.
      {"more colours than positions",
       {.colors = 300,
        .notFound = 1,
        .declared = u"sun set",
        .positions = 299,
        .firstStop = 300,
        .firstColor = u"red\"  "},
       {u"sun set.inc created ", u"300 colors in gradient",
        u"1 color codes not found in hex-bin.txt (first in stop 300: #red\"  )",
        u"299 positions but 300 colors; stops paired in file order",
        u"POV-Ray accepts at most 256 colors per color_map"},
       0},
      {"more positions than colours",
       {.colors = 4, .declared = u"sun set", .positions = 5},
       {u"sun set.inc created ", u"4 colors in gradient",
        u"5 positions but 4 colors; stops paired in file order"},
       0},
      {"positions but no colours written",
       {.colors = 4, .written = false, .writeProblem = FileProblem::diskFull, .positions = 5},
       {u"sun set.inc not created ", u"4 colors in gradient",
        u"cannot write /g/sun set.inc: disk full"},
       1},
      // Several maps: their number after what the file was read as, no
      // declared name of the file's, the 256 limit for each map.
      {"several maps",
       {.colors = 300, .maps = 3, .most = 256, .readAs = u"read as JSON (positions 0 to 100)"},
       {u"sun set.inc created ", u"300 colors in gradient", u"read as JSON (positions 0 to 100)",
        u"3 color maps declared"},
       0},
      {"several maps, one too long",
       {.colors = 300, .maps = 2, .most = 257, .readAs = u"read as GIMP gradient"},
       {u"sun set.inc created ", u"300 colors in gradient", u"read as GIMP gradient",
        u"2 color maps declared", u"POV-Ray accepts at most 256 colors per color_map"},
       0},
      {"one map read otherwise",
       {.readAs = u"read as SVG gradient"},
       {u"sun set.inc created ", u"2 colors in gradient", u"read as SVG gradient",
        u"declared as sun_set"},
       0},
      {"256 colours",
       {.colors = 256, .declared = u"sun set"},
       {u"sun set.inc created ", u"256 colors in gradient"},
       0},
      // A failed write says so alone, whatever the include would have held.
      {"write failed",
       {.colors = 300, .written = false, .writeProblem = FileProblem::diskFull, .notFound = 3},
       {u"sun set.inc not created ", u"300 colors in gradient",
        u"cannot write /g/sun set.inc: disk full"},
       1},
      {"write failed, no reason",
       {.written = false, .writeProblem = FileProblem::other},
       {u"sun set.inc not created ", u"2 colors in gradient", u"cannot write /g/sun set.inc"},
       1},
      {"write is the gradient",
       {.written = false, .writeProblem = FileProblem::isTheGradient},
       {u"sun set.inc not created ", u"2 colors in gradient",
        u"cannot write /g/sun set.inc: same file as the gradient"},
       1},
      {"gradient missing",
       {.gradient = Failure{FileProblem::notFound},
        .colors = 0,
        .attempted = false,
        .written = false},
       {u"sun set.inc not created ", u"0 colors in gradient",
        u"cannot open /g/sun set.json: not found"},
       1},
      {"gradient in use",
       {.gradient = Failure{FileProblem::inUse}, .colors = 0, .attempted = false, .written = false},
       {u"sun set.inc not created ", u"0 colors in gradient",
        u"cannot open /g/sun set.json: in use by another program"},
       1},
      {"gradient cut short",
       {.gradient = Failure{FileProblem::notEnoughMemory, Step::keep},
        .colors = 7,
        .attempted = false,
        .written = false},
       {u"sun set.inc not created ", u"7 colors in gradient",
        u"cannot read all of /g/sun set.json: not enough memory"},
       1},
      // A read that failed: the stops so far are not the gradient, and no
      // "no color stops" line hides the reason.
      {"gradient read failed",
       {.gradient = Failure{FileProblem::ioError, Step::read},
        .colors = 0,
        .attempted = false,
        .written = false},
       {u"sun set.inc not created ", u"0 colors in gradient",
        u"cannot read /g/sun set.json: input/output error"},
       1},
      {"gradient read failed after stops",
       {.gradient = Failure{FileProblem::other, Step::read},
        .colors = 40,
        .attempted = false,
        .written = false},
       {u"sun set.inc not created ", u"40 colors in gradient", u"cannot read /g/sun set.json"},
       1},
      {"table read failed",
       {.table = Failure{FileProblem::ioError, Step::read}, .attempted = false, .written = false},
       {u"sun set.inc not created ", u"2 colors in gradient",
        u"cannot read hex-bin.txt: input/output error"},
       1},
      // The "cannot" lines come first, then the missing stops.
      {"no table, no stops",
       {.table = Failure{FileProblem::permissionDenied},
        .colors = 0,
        .attempted = false,
        .written = false},
       {u"sun set.inc not created ", u"0 colors in gradient",
        u"cannot open hex-bin.txt: permission denied", u"no color stops found in sun set.json"},
       1},
      {"no table",
       {.table = Failure{FileProblem::notFound}, .attempted = false, .written = false},
       {u"sun set.inc not created ", u"2 colors in gradient",
        u"cannot open hex-bin.txt: not found"},
       1},
      {"table cut short",
       {.table = Failure{FileProblem::notEnoughMemory, Step::keep},
        .attempted = false,
        .written = false},
       {u"sun set.inc not created ", u"2 colors in gradient",
        u"cannot read all of hex-bin.txt: not enough memory"},
       1},
      // Memory that ran out in the open itself: nothing was read.
      {"gradient open out of memory",
       {.gradient = Failure{FileProblem::notEnoughMemory},
        .colors = 0,
        .attempted = false,
        .written = false},
       {u"sun set.inc not created ", u"0 colors in gradient",
        u"cannot open /g/sun set.json: not enough memory"},
       1},
      {"table open out of memory",
       {.table = Failure{FileProblem::notEnoughMemory}, .attempted = false, .written = false},
       {u"sun set.inc not created ", u"2 colors in gradient",
        u"cannot open hex-bin.txt: not enough memory"},
       1},
      {"no stops",
       {.colors = 0, .attempted = false, .written = false},
       {u"sun set.inc not created ", u"0 colors in gradient",
        u"no color stops found in sun set.json"},
       1},
  };
  for (const Case& c : cases) {
    Text expected = banner;
    for (const char16_t* line : c.lines) (expected += line) += u'\r';
    const Summary summary = summarize(conversion(c.given));
    EXPECT_EQ(summary.text, expected) << c.name;
    EXPECT_EQ(summary.exitCode, c.exitCode) << c.name;
  }
}

// Several conversions in one box: one banner, an empty line between the
// summaries, and past the limit a count of the rest and of their failures.
TEST(SummaryTest, SeveralSummariesInOneNotice) {
  const Text banner = u"Tintgrove 0.2  orlavex 03.20.2026\r";
  const Summary good{banner + u"a.inc created \r2 colors in gradient\r", 0};
  const Summary bad{banner + u"b.inc not created \r0 colors in gradient\rcannot open /b.json\r", 1};
  const Summary one = combined({good}, 8);
  EXPECT_EQ(one.text, good.text);
  EXPECT_EQ(one.exitCode, 0);
  const Summary two = combined({good, bad}, 8);
  EXPECT_EQ(two.text, banner +
                          u"a.inc created \r2 colors in gradient\r\r"
                          u"b.inc not created \r0 colors in gradient\rcannot open /b.json\r");
  EXPECT_EQ(two.exitCode, 1);
  const Summary many = combined({good, bad, good, bad, bad}, 2);
  EXPECT_EQ(many.text, two.text + u"\rand 3 more files, 2 of them not converted\r");
  EXPECT_EQ(many.exitCode, 1);
  EXPECT_EQ(combined({good, good, good}, 1).exitCode, 0);
  // Exactly as many as are shown: nothing to count.
  EXPECT_EQ(combined({good, bad}, 2).text, two.text);
  // A failure only among those not shown still makes the whole a failure.
  const Summary hidden = combined({good, bad}, 1);
  EXPECT_EQ(hidden.text, good.text + u"\rand 1 more files, 1 of them not converted\r");
  EXPECT_EQ(hidden.exitCode, 1);
}

// The warning icon goes with a failure and with a warning line under an
// include that was written; the exit code stays that of the write.
TEST(SummaryTest, WarningLinesAndFailuresAreWarnings) {
  struct Case {
    const char* name;
    Given given;
    int exitCode;
    bool warning;
  };
  const Case cases[] = {
      {"created", {}, 0, false},
      {"256 colours", {.colors = 256}, 0, false},
      {"codes not found", {.notFound = 1}, 0, true},
      {"257 colours", {.colors = 257}, 0, true},
      {"positions and colours differ", {.positions = 3}, 0, true},
      {"write failed", {.written = false, .writeProblem = FileProblem::diskFull}, 1, true},
      {"no stops", {.colors = 0, .attempted = false, .written = false}, 1, true},
      {"gradient is the table",
       {.gradient = Failure{FileProblem::isTheTable},
        .colors = 0,
        .attempted = false,
        .written = false},
       1,
       true},
  };
  for (const Case& c : cases) {
    const Summary summary = summarize(conversion(c.given));
    EXPECT_EQ(summary.exitCode, c.exitCode) << c.name;
    EXPECT_EQ(summary.warning, c.warning) << c.name;
  }
  const Summary good = summarize(conversion({}));
  const Summary warned = summarize(conversion({.notFound = 2}));
  const Summary failed = summarize(conversion({.written = false}));
  EXPECT_FALSE(combined({good, good}, 8).warning);
  EXPECT_TRUE(combined({good, warned}, 8).warning);
  EXPECT_EQ(combined({good, warned}, 8).exitCode, 0);
  EXPECT_TRUE(combined({good, failed}, 8).warning);
  // One past those shown counts all the same.
  EXPECT_TRUE(combined({good, warned}, 1).warning);
}

// Each reason the platform can give reads as its own short text after the
// "cannot" line; "other" and "none" add nothing.
TEST(SummaryTest, EachReasonHasItsText) {
  struct Case {
    FileProblem problem;
    const char16_t* line;
  };
  const Case cases[] = {
      {FileProblem::notFound, u"cannot write /g/sun set.inc: not found"},
      {FileProblem::inUse, u"cannot write /g/sun set.inc: in use by another program"},
      {FileProblem::notRegular, u"cannot write /g/sun set.inc: not a regular file"},
      {FileProblem::permissionDenied, u"cannot write /g/sun set.inc: permission denied"},
      {FileProblem::readOnly, u"cannot write /g/sun set.inc: read-only file system"},
      {FileProblem::diskFull, u"cannot write /g/sun set.inc: disk full"},
      {FileProblem::tooLarge, u"cannot write /g/sun set.inc: file too large"},
      {FileProblem::notEnoughMemory, u"cannot write /g/sun set.inc: not enough memory"},
      {FileProblem::isTheGradient, u"cannot write /g/sun set.inc: same file as the gradient"},
      {FileProblem::isTheTable, u"cannot write /g/sun set.inc: same file as hex-bin.txt"},
      {FileProblem::ioError, u"cannot write /g/sun set.inc: input/output error"},
      {FileProblem::tooManyOpenFiles, u"cannot write /g/sun set.inc: too many open files"},
      {FileProblem::nameTooLong, u"cannot write /g/sun set.inc: name too long"},
      {FileProblem::tooManyLinks, u"cannot write /g/sun set.inc: too many links"},
      {FileProblem::notSupported, u"cannot write /g/sun set.inc: not supported"},
      {FileProblem::hardLinked, u"cannot write /g/sun set.inc: has other hard links"},
      {FileProblem::other, u"cannot write /g/sun set.inc"},
      {FileProblem::none, u"cannot write /g/sun set.inc"},
  };
  for (const Case& c : cases) {
    const Summary summary = summarize(conversion({.written = false, .writeProblem = c.problem}));
    EXPECT_EQ(summary.text, Text(u"Tintgrove 0.2  orlavex 03.20.2026\rsun set.inc not created \r"
                                 u"2 colors in gradient\r") +
                                c.line + u"\r")
        << test::shown(c.line);
  }
}

// A name reaches the notice without its control characters (C0, DEL, C1),
// each one "_": no name can forge a line or send a terminal a command.
// Everything else stays, characters beyond the BMP too.
TEST(SummaryTest, NamesLoseTheirControlCharacters) {
  Conversion c = conversion({.colors = 0, .attempted = false, .written = false});
  const Text folder = u"/g\x1B]0;title\x07/";
  const Text base = u"ok.inc created \nx\x1B[2J\u009B2J\u0085\u007F\U0001F305\u00E9";
  c.names = {folder, base + u".json", base, folder + base + u".inc"};
  c.chosenPath = folder + base + u".json";
  c.gradientRead = Failure{FileProblem::notFound};
  c.tableRead = Failure{FileProblem::notFound};
  c.tableSearched = u"the working folder, /o\rpt";
  const Text shownBase = u"ok.inc created _x_[2J_2J__\U0001F305\u00E9";
  EXPECT_EQ(summarize(c).text,
            u"Tintgrove 0.2  orlavex 03.20.2026\r" + shownBase +
                u".inc not created \r"
                u"0 colors in gradient\r"
                u"cannot open /g_]0;title_/" +
                shownBase +
                u".json: not found\r"
                u"cannot open hex-bin.txt: not found in the working folder, /o_pt\r");
  c.gradientRead = {};
  c.tableRead = {};
  c.writeAttempted = true;
  c.written = Failure{FileProblem::diskFull, Step::write};
  EXPECT_EQ(summarize(c).text, u"Tintgrove 0.2  orlavex 03.20.2026\r" + shownBase +
                                   u".inc not created \r"
                                   u"0 colors in gradient\r"
                                   u"cannot write /g_]0;title_/" +
                                   shownBase +
                                   u".inc: disk full\r"
                                   u"no color stops found in " +
                                   shownBase + u".json\r");
}

// When neither the gradient nor the table can be opened, the chosen file's
// line comes first: it is what the user asked about.
TEST(SummaryTest, TheGradientComesBeforeTheTable) {
  const Summary summary = summarize(conversion({.table = Failure{FileProblem::notFound},
                                                .gradient = Failure{FileProblem::inUse},
                                                .colors = 0,
                                                .attempted = false,
                                                .written = false}));
  EXPECT_EQ(summary.text,
            u"Tintgrove 0.2  orlavex 03.20.2026\rsun set.inc not created \r"
            u"0 colors in gradient\r"
            u"cannot open /g/sun set.json: in use by another program\r"
            u"cannot open hex-bin.txt: not found\r");
  EXPECT_EQ(summary.exitCode, 1);
}

}  // namespace
}  // namespace tintgrove
