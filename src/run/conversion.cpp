#include "run/conversion.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <stop_token>
#include <system_error>
#include <thread>

#include "gradient/color_map_writer.h"
#include "gradient/gradient_scanner.h"
#include "gradient/json_layouts.h"
#include "gradient/json_stops.h"
#include "gradient/other_formats.h"
#include "gradient/pov_names.h"
#include "run/summary.h"
#include "textfile/files_ahead.h"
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

// Memory that runs out in a stage is that stage's failure, whatever it
// kept so far left as it is: no stage catches it itself, so that it is
// caught here, once.
template <class Stage>
auto guarded(Failure outOfMemory, const Stage& stage) -> decltype(stage()) {
  try {
    return stage();
  } catch (const std::bad_alloc&) {
    return outOfMemory;
  }
}

// The JSON reading of a file the scan finds in another layout, started on a
// second thread beside the rest of the scan, which must read the whole
// file all the same. It is used only where the scan ends with no stop, as
// the reading after the scan would be, and is told to stop otherwise.
class EarlyJson {
 public:
  void start(TextView path, bool opacities, const Failure& outOfMemory) {
    try {
      thread_ =
          std::jthread([this, path = Text(path), opacities, outOfMemory](std::stop_token stop) {
            try {
              result_ = guarded(outOfMemory, [&] {
                return json::read(path, stops_, opacities, json::Reading::quickFirst, stop);
              });
            } catch (...) {
              error_ = std::current_exception();  // the caller's, as after the scan
            }
          });
    } catch (const std::system_error&) {
      // No second thread: the reading comes after the scan.
    } catch (const std::bad_alloc&) {
    }
  }
  bool started() const { return thread_.joinable(); }
  // What the reading found, once it has ended; its stops go to `stops`.
  Result<json::Findings> take(Stops& stops) {
    thread_.join();
    if (error_) std::rethrow_exception(error_);
    stops = std::move(stops_);
    return std::move(*result_);
  }

 private:
  Stops stops_;
  std::optional<Result<json::Findings>> result_;
  std::exception_ptr error_;
  std::jthread thread_;  // last: asked to stop and waited for first
};

// The other layouts and formats, where the editor's stops are not plainly
// there: what they find replaces the JSON reading's stops, if anything.
Result<void> readOtherwise(TextView chosenPath, Conversion& c, std::vector<colorMap::Map>& maps) {
  const Result<WholeFile> whole = readWholeFile(chosenPath, kOtherFormatLimit);
  if (!whole) return Result<void>(whole);
  if (whole->tooLarge) return {};
  const GradientSet set = readOtherFormats(whole->bytes, c.notJson.empty(), c.names.baseName);
  if (set.gradients.empty()) {
    // A refusal tells more than the parser's complaint, or nothing.
    if (c.colorCount == 0 && !set.refused.empty()) c.notJson = set.refused;
    return {};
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
  return {};
}

// Whether a conversion left every file that was there as it was: it wrote
// nothing, or gave its include a name no file had. A failed write may have
// changed the include it was to replace (in place).
bool changedOnlyNewNames(const Conversion& c) {
  return !c.writeAttempted || (c.written && c.written->madeOnlyANewName);
}

// The files of a batch in turn. Once the batch has proved long, the next
// ones are read through on a second thread (FilesAhead) while the one
// before is converted. That read is the one its conversion would have made
// as long as no file that was there changes meanwhile: a gradient that is
// also an include the batch replaces (through a link, say) would be read
// as it was before. After a conversion that may have changed one, nothing
// more is read ahead, and what was is dropped: each file is read at its
// turn again. A file not read ahead (not opened there, or long) is too.
class FilesInTurn {
 public:
  FilesInTurn(const NextFile& nextFile, bool mayReadAhead)
      : nextFile_(nextFile), mayReadAhead_(mayReadAhead) {}

  // The next file, and its reads where they were made ahead.
  bool next(Text& file, std::optional<ReadsMade>& reads) {
    reads.reset();
    // Half the files read ahead are asked for at once: one wake of the
    // thread for each half.
    if (ahead_ && ahead_->room() >= FilesAhead::kFiles / 2) {
      while (!ended_ && ahead_->room() > 0) {
        Text more;
        if (!nextFile_(more)) {
          ended_ = true;
          break;
        }
        waiting_.push_back(more);
        ahead_->ask(std::move(more));
      }
    }
    if (waiting_.empty()) return !ended_ && nextFile_(file);
    file = std::move(waiting_.front());
    waiting_.pop_front();
    if (ahead_) reads = ahead_->take();
    return true;
  }

  // The file given last is converted; `changedOnlyNewNames` as above.
  void converted(bool changedOnlyNewNames) {
    if (!changedOnlyNewNames) {
      // The files asked for and not taken are given without their reads.
      ahead_.reset();
      mayReadAhead_ = false;
    } else if (++converted_ == kFilesBeforeReadingAhead && mayReadAhead_) {
      ahead_ = FilesAhead::start(kMostBytesReadAhead);
    }
  }

 private:
  // A few files pay nothing for a thread.
  static constexpr std::size_t kFilesBeforeReadingAhead = 8;
  // Most gradients are a few kilobytes; a longer one is read at its turn,
  // where a long file's own reading ahead takes over.
  static constexpr std::size_t kMostBytesReadAhead = std::size_t{1} << 16;

  const NextFile& nextFile_;
  bool mayReadAhead_;
  bool ended_ = false;
  std::size_t converted_ = 0;
  std::deque<Text> waiting_;  // asked for ahead, in turn
  std::unique_ptr<FilesAhead> ahead_;
};

}  // namespace

Conversion convertGradient(TextView chosenPath, const TableFile& table, ColorMode mode,
                           std::optional<ReadsMade> reads) {
  Conversion c;
  c.colorMode = mode;
  c.chosenPath = Text(chosenPath);
  c.names = outputNames(chosenPath, platform::folderSeparators());
  c.declaredName = declaredName(c.names.baseName);
  c.tableRead = table.load;
  c.tableSearched = table.searched;

  // What a reading of the gradient kept when memory ran out is still shown.
  const Failure gradientOutOfMemory{FileProblem::notEnoughMemory, Step::keep, c.chosenPath};
  Stops stops;
  EarlyJson earlyJson;
  const Result<platform::FileIdentity> scanned = guarded(gradientOutOfMemory, [&] {
    return gradient::scan(
        chosenPath, stops, mode.opacity,
        [&] { earlyJson.start(chosenPath, mode.opacity, gradientOutOfMemory); }, std::move(reads));
  });
  std::vector<colorMap::Map> maps;
  // The loaded table is no gradient, by whatever name or link it is chosen.
  // What the gradient is comes with the open that read it (the table's once
  // a run); only a file that could not be read takes one more look.
  const platform::FileIdentity gradientFile =
      scanned ? *scanned : platform::fileIdentity(chosenPath);
  if (gradientFile.sameAs(table.identity)) {
    c.gradientRead = Failure{FileProblem::isTheTable, Step::open, c.chosenPath};
    return c;
  }
  c.gradientRead = Result<void>(scanned);
  c.colorCount = stops.colorCount();
  c.positionCount = stops.positionCount();
  if (c.colorCount == 0 && c.gradientRead) {
    // Not the editor's layout: the same file in any other is JSON.
    const Result<json::Findings> asJson =
        earlyJson.started() ? earlyJson.take(stops) : guarded(gradientOutOfMemory, [&] {
          return json::read(chosenPath, stops, mode.opacity);
        });
    c.gradientRead = Result<void>(asJson);
    c.colorCount = stops.colorCount();
    c.positionCount = stops.positionCount();
    c.readAsJson = c.colorCount > 0;
    if (asJson) {
      c.notJson = asJson->notJson;
      if (!json::plainlyOneGradient(stops, asJson->unkept)) {
        c.gradientRead =
            guarded(gradientOutOfMemory, [&] { return readOtherwise(chosenPath, c, maps); });
      }
    }
  }

  // Without the whole table every channel would be wrong, and with a partial
  // scan stops would be missing: nothing is written rather than a wrong file.
  if (c.colorCount == 0 || !c.tableRead || !c.gradientRead) return c;
  c.writeAttempted = true;
  // Nor may the include take the place of a file it is made from, whatever
  // the links between them: the writer's one look at what is there tells.
  const Text& includePath = c.names.includePath;
  const platform::SourceFile sources[] = {{gradientFile, FileProblem::isTheGradient},
                                          {table.identity, FileProblem::isTheTable}};
  c.written = guarded(Failure{FileProblem::notEnoughMemory, Step::write, includePath}, [&] {
    if (maps.size() > 1) {
      return colorMap::writeMaps(includePath, c.names.baseName, maps, table.table, mode, sources);
    }
    return colorMap::write(includePath, c.names.baseName, maps.empty() ? stops : maps.front().stops,
                           table.table, mode, sources);
  });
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
  {
    // The thread reading ahead, if one started, is gone before the one
    // notice, which may stay up for as long as the user likes.
    FilesInTurn files(nextFile, platform::filesMayBeReadAhead());
    Text file;
    std::optional<ReadsMade> reads;
    while (files.next(file, reads)) {
      const Conversion conversion = convertGradient(file, table, mode, std::move(reads));
      files.converted(changedOnlyNewNames(conversion));
      const Summary summary = summarize(conversion);
      if (summary.exitCode != 0) exitCode = 1;
      if (oneNotice) {
        all.add(summary);
      } else if (!dialogs.showNotice(kNoticeTitle, summary.text, kindOf(summary))) {
        exitCode = 1;
      }
    }
  }
  if (oneNotice) {
    const Summary notice = all.notice();
    if (!dialogs.showNotice(kNoticeTitle, notice.text, kindOf(notice))) exitCode = 1;
  }
  return exitCode;
}

}  // namespace tintgrove
