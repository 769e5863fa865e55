#include "run/summary.h"

#include <charconv>
#include <cmath>
#include "gradient/pov_names.h"

namespace tintgrove {

namespace {

constexpr char16_t kBanner[] = u"Tintgrove 0.2  orlavex 03.20.2026";
// POV-Ray refuses a color_map with more entries ("Blend_Map too long").
constexpr std::int64_t kPovRayColorLimit = 256;

// A name fit for the notice: every control character (U+0000 to U+001F,
// U+007F to U+009F) becomes "_", so that no name can forge a line of its own
// or reach a terminal as a command (ESC, CSI).
Text shownName(TextView name) {
  Text shown(name);
  for (char16_t& c : shown) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) c = u'_';
  }
  return shown;
}

class Lines {
 public:
  void add(TextView text) {
    text_ += text;
    text_ += u'\r';
  }
  // "what: why", or just "what" when there is no reason to tell.
  void cannot(TextView what, TextView file, FileProblem problem) {
    Text line(what);
    line += shownName(file);
    const TextView why = problemText(problem);
    if (!why.empty()) {
      line += u": ";
      line += why;
    }
    add(line);
  }
  const Text& text() const { return text_; }

 private:
  Text text_;
};

// A file that could not be opened, or read, or all of whose contents could
// not be kept.
void cannotRead(Lines& lines, TextView file, const Result<void>& read) {
  if (read) return;
  const Failure& failure = read.failure();
  lines.cannot(failure.step == Step::read   ? u"cannot read "
               : failure.step == Step::keep ? u"cannot read all of "
                                            : u"cannot open ",
               file, failure.kind);
}

// A deviation in levels with one decimal, rounded up: a bound stays one.
Text levelsText(double levels) {
  char buffer[32];
  const double tenths = std::ceil(levels * 10.0 - 1e-9) / 10.0;
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, tenths + 0.0, std::chars_format::fixed, 1);
  return Text(buffer, result.ptr);
}

}  // namespace

Summary summarize(const Conversion& c) {
  const bool created = c.written.ok();
  Lines lines;
  lines.add(kBanner);
  lines.add(shownName(c.names.baseName) + (created ? u".inc created " : u".inc not created "));
  lines.add(integerText(c.colorCount) + u" colors in gradient");
  if (c.readAsJson) lines.add(u"read as JSON");
  if (!c.readAs.empty()) lines.add(c.readAs);
  if (c.mapCount > 1) lines.add(integerText(c.mapCount) + u" color maps declared");
  // Which icon the files were dropped on shows here; the default says
  // nothing.
  if (created && c.colorMode.srgb) lines.add(u"colors written as srgb");
  if (created && c.colorMode.opacity) lines.add(u"opacity written as transmit");
  if (created && c.mapCount == 1 && c.declaredName != c.names.baseName) {
    lines.add(u"declared as " + c.declaredName);
  }
  cannotRead(lines, c.chosenPath, c.gradientRead);
  if (!c.tableRead && c.tableRead.failure().kind == FileProblem::notFound &&
      !c.tableSearched.empty()) {
    lines.add(u"cannot open hex-bin.txt: not found in " + shownName(c.tableSearched));
  } else {
    cannotRead(lines, u"hex-bin.txt", c.tableRead);
  }
  if (c.writeAttempted && !created) {
    lines.cannot(u"cannot write ", c.names.includePath, c.written.failure().kind);
  }
  if (c.gradientRead && c.colorCount == 0) {
    lines.add(u"no color stops found in " + shownName(c.names.filePart) +
              (c.notJson.empty() ? Text() : u": " + c.notJson));
  }
  bool warned = !created;
  if (created && c.written->codesNotFound > 0) {
    lines.add(integerText(c.written->codesNotFound) +
              u" color codes not found in hex-bin.txt (first in stop " +
              integerText(c.written->firstStopNotFound) + u": #" +
              commentText(c.written->firstColorNotFound) + u")");
    warned = true;
  }
  if (created && c.positionCount != c.colorCount) {
    lines.add(integerText(c.positionCount) + u" positions but " + integerText(c.colorCount) +
              u" colors; stops paired in file order");
    warned = true;
  }
  if (created && c.written->opacitiesNotRead > 0) {
    lines.add(integerText(c.written->opacitiesNotRead) +
              u" opacities not read as 0 to 1; written as opaque");
  }
  if (created && c.written->fitted && (c.written->limited || c.written->entries < c.colorCount)) {
    lines.add(integerText(c.colorCount) + u" stops fitted into " + integerText(c.written->entries) +
              u" entries, within " + levelsText(c.written->deviation) + u" levels");
  }
  if (created && (c.mapCount > 1 ? c.mostColorsInAMap : c.colorCount) > kPovRayColorLimit &&
      !c.written->fitted && c.colorMode.entryLimit <= kPovRayColorLimit) {
    lines.add(u"POV-Ray accepts at most 256 colors per color_map");
    warned = true;
  }
  // A conversion has done its job only with an include in place.
  return {lines.text(), created ? 0 : 1, warned};
}

CombinedSummary::CombinedSummary(std::size_t shown) : shown_(shown) {
  shownPart_.text = kBanner;
  shownPart_.text += u'\r';
}

void CombinedSummary::add(const Summary& summary) {
  if (summary.exitCode != 0) shownPart_.exitCode = 1;
  if (summary.warning) shownPart_.warning = true;
  const std::size_t index = added_++;
  if (index >= shown_) {
    failedUnshown_ += summary.exitCode != 0;
    return;
  }
  if (index > 0) shownPart_.text += u'\r';
  // Each summary without its banner.
  const auto bodyStart = summary.text.find(u'\r');
  shownPart_.text += TextView(summary.text).substr(bodyStart == Text::npos ? 0 : bodyStart + 1);
}

Summary CombinedSummary::notice() const {
  Summary all = shownPart_;
  if (added_ > shown_) {
    all.text += u'\r';
    all.text += u"and " + integerText(static_cast<std::int64_t>(added_ - shown_)) +
                u" more files, " + integerText(static_cast<std::int64_t>(failedUnshown_)) +
                u" of them not converted";
    all.text += u'\r';
  }
  return all;
}

}  // namespace tintgrove
