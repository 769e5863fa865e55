#include "run/conversion.h"

#include <algorithm>

#include "gradient/color_map_writer.h"
#include "gradient/gradient_scanner.h"
#include "gradient/json_layouts.h"
#include "gradient/json_stops.h"
#include "gradient/other_formats.h"
#include "gradient/pov_names.h"
#include "run/summary.h"
#include "textfile/platform/platform_file.h"

namespace tintgrove {

namespace {

constexpr char16_t kDialogTitle[] = u"Open .json file - v.02";
// The srgb action and shortcut say in the dialog what they convert for.
constexpr char16_t kSrgbDialogTitle[] = u"Open .json file - v.02 (for assumed_gamma 1.0)";
constexpr char16_t kDefaultPath[] = u"C:\\file.json";
constexpr char16_t kFilter[] = u"json (*.json)|*.json";
constexpr char16_t kNoticeTitle[] = u"Info:";
constexpr char16_t kCancelText[] = u"canceled";
// More summaries than this in one message box would not fit on a screen.
constexpr std::size_t kSummariesShown = 8;

// A failure (no include) looks like one; a written include with a warning
// line keeps the warning's look.
NoticeKind kindOf(const Summary& summary) {
  if (summary.exitCode != 0) return NoticeKind::error;
  return summary.warning ? NoticeKind::warning : NoticeKind::plain;
}

// The other layouts and formats, where the editor's stops are not plainly
// there: what they find replaces the JSON reading's stops, if anything.
void readOtherwise(TextView chosenPath, Conversion& c, std::vector<colorMap::Map>& maps) {
  const WholeFile whole = readWholeFile(chosenPath, kOtherFormatLimit);
  if (whole.problem != FileProblem::none) {
    c.gradientProblem = whole.problem;
    c.gradientReadFailed = whole.readFailed;
    return;
  }
  if (whole.tooLarge) return;
  const GradientSet set = readOtherFormats(whole.bytes, c.notJson.empty(), c.names.baseName);
  if (set.gradients.empty()) {
    // A refusal tells more than the parser's complaint, or nothing.
    if (c.colorCount == 0 && !set.refused.empty()) c.notJson = set.refused;
    return;
  }
  const std::vector<Text> identifiers = mapIdentifiers(set.gradients, c.names.baseName);
  c.colorCount = c.positionCount = 0;
  for (std::size_t i = 0; i < set.gradients.size(); ++i) {
    // Within what POV-Ray takes: a finely sampled blend is thinned to fit.
    NamedGradient gradient = set.gradients[i];
    thinStops(gradient.stops, kMostMapEntries);
    colorMap::Map map{identifiers[i], keptStops(gradient)};
    const std::int64_t count = map.stops.colorCount();
    c.colorCount += count;
    c.mostColorsInAMap = std::max(c.mostColorsInAMap, count);
    maps.push_back(std::move(map));
  }
  c.positionCount = c.colorCount;
  c.mapCount = static_cast<std::int64_t>(maps.size());
  c.readAsJson = false;
  c.readAs = set.readAs;
  c.notJson.clear();
}

}  // namespace

Conversion convertGradient(TextView chosenPath, const TableFile& table, ColorMode mode) {
  Conversion c;
  c.colorMode = mode;
  c.chosenPath = Text(chosenPath);
  c.names = outputNames(chosenPath, platform::folderSeparators());
  c.declaredName = declaredName(c.names.baseName);
  c.tableProblem = table.load.problem;
  c.tableReadFailed = table.load.readFailed;
  c.tableOpenFailed = !table.file.isOpen();
  c.tableSearched = table.searched;

  gradient::Result scanned = gradient::scan(chosenPath, mode.opacity);
  std::vector<colorMap::Map> maps;
  // The loaded table is no gradient, by whatever name or link it is chosen.
  // What the gradient is comes with the open that read it (the table's once
  // a run); only a file that could not be opened takes one more look.
  const platform::FileIdentity gradientFile =
      scanned.identity.known ? scanned.identity : platform::fileIdentity(chosenPath);
  if (gradientFile.sameAs(table.identity)) {
    c.gradientProblem = FileProblem::isTheTable;
    return c;
  }
  c.gradientProblem = scanned.problem;
  c.gradientReadFailed = scanned.readFailed;
  c.gradientOpenFailed = !scanned.identity.known;
  c.colorCount = scanned.stops.colorCount();
  c.positionCount = scanned.stops.positionCount();
  if (c.colorCount == 0 && c.gradientProblem == FileProblem::none) {
    // Not the editor's layout: the same file in any other is JSON.
    json::Result asJson = json::read(chosenPath);
    c.gradientProblem = asJson.problem;
    c.gradientReadFailed = asJson.readFailed;
    c.gradientOpenFailed = asJson.openFailed;
    c.colorCount = asJson.stops.colorCount();
    c.positionCount = asJson.stops.positionCount();
    c.readAsJson = c.colorCount > 0;
    c.notJson = std::move(asJson.notJson);
    scanned.stops = std::move(asJson.stops);
    if (c.gradientProblem == FileProblem::none &&
        !json::plainlyOneGradient(scanned.stops, asJson.unkept)) {
      readOtherwise(chosenPath, c, maps);
    }
  }

  // Without the whole table every channel would be wrong, and with a partial
  // scan stops would be missing: nothing is written rather than a wrong file.
  if (c.colorCount == 0 || c.tableProblem != FileProblem::none ||
      c.gradientProblem != FileProblem::none) {
    return c;
  }
  c.writeAttempted = true;
  // Nor may the include take the place of a file it is made from, whatever
  // the links between them.
  const platform::FileIdentity includeFile = platform::fileIdentity(c.names.includePath);
  if (includeFile.sameAs(gradientFile)) {
    c.written.problem = FileProblem::isTheGradient;
  } else if (includeFile.sameAs(table.identity)) {
    c.written.problem = FileProblem::isTheTable;
  } else if (maps.size() > 1) {
    c.written =
        colorMap::writeMaps(c.names.includePath, c.names.baseName, maps, table.load.table, mode);
  } else {
    c.written =
        colorMap::write(c.names.includePath, c.names.baseName,
                        maps.empty() ? scanned.stops : maps.front().stops, table.load.table, mode);
  }
  return c;
}

int askAndConvert(Dialogs& dialogs, const TableFolders& tableFolders, ColorMode mode) {
  const Text chosenPath =
      dialogs.askForFile({mode.srgb ? kSrgbDialogTitle : kDialogTitle, kFilter, kDefaultPath});

  // The table is read before the cancel test and stays open until the run
  // ends with this function.
  const TableFile table = openTable(tableFolders);

  if (chosenPath.empty()) {
    return dialogs.showNotice(kNoticeTitle, kCancelText, NoticeKind::plain) ? 0 : 1;
  }
  const Summary summary = summarize(convertGradient(chosenPath, table, mode));
  if (!dialogs.showNotice(kNoticeTitle, summary.text, kindOf(summary))) return 1;
  return summary.exitCode;
}

int convertFiles(Dialogs& dialogs, const NextFile& nextFile, bool oneNotice,
                 const TableFolders& tableFolders, ColorMode mode) {
  const TableFile table = openTable(tableFolders);
  CombinedSummary all(kSummariesShown);
  int exitCode = 0;
  for (Text file; nextFile(file);) {
    const Summary summary = summarize(convertGradient(file, table, mode));
    if (summary.exitCode != 0) exitCode = 1;
    if (oneNotice) {
      all.add(summary);
    } else if (!dialogs.showNotice(kNoticeTitle, summary.text, kindOf(summary))) {
      exitCode = 1;
    }
  }
  if (oneNotice) {
    const Summary notice = all.notice();
    if (!dialogs.showNotice(kNoticeTitle, notice.text, kindOf(notice))) exitCode = 1;
  }
  return exitCode;
}

}  // namespace tintgrove
