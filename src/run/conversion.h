// One conversion and what it did, and the run made of them: gradients
// converted one by one, each from its chosen path to a summary, and the
// notices that tell how it went.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "gradient/color_map_writer.h"
#include "run/dialogs.h"
#include "run/output_names.h"
#include "run/table_file.h"
#include "textfile/base/result.h"
#include "textfile/base/text.h"
#include "textfile/reads_made.h"

namespace tintgrove {

// The outcome of every stage of one conversion.
struct Conversion {
  Text chosenPath;
  OutputNames names;
  Text declaredName;
  Result<void> tableRead;  // hex-bin.txt opened and read whole, or why not
  Text tableSearched;      // where hex-bin.txt was looked for, when not found
  Result<void> gradientRead;
  std::int64_t colorCount = 0;
  std::int64_t positionCount = 0;  // differs from colorCount only by fixed columns
  ColorMode colorMode;             // as the include writes its colours
  bool readAsJson = false;         // the stops came from reading the file as JSON
  Text notJson;                    // why the JSON reading found none, where it can tell
  // Read otherwise (another layout or format): what it was read as, and
  // how many color_maps the include declares (more than one: one per
  // gradient) and the most colours of one.
  Text readAs;
  std::int64_t mapCount = 1;
  std::int64_t mostColorsInAMap = 0;
  bool writeAttempted = false;
  Result<colorMap::Outcome> written = Failure{FileProblem::other, Step::write, {}};
};

// Converts the gradient at `chosenPath` with the loaded table: scan, names,
// include file, its colours in `mode`. `reads`, where given, are the
// gradient's reads made ahead, which the scan takes in place of its own.
Conversion convertGradient(TextView chosenPath, const TableFile& table, ColorMode mode = {},
                           std::optional<ReadsMade> reads = std::nullopt);

// Asks for a gradient, converts it and shows the notice. Exit code: 0 when
// the include file was written or the user cancelled, 1 otherwise or when
// the notice could not be shown.
int askAndConvert(Dialogs& dialogs, const TableFolders& tableFolders, ColorMode mode = {});

// The files one at a time: each call puts the next in `file`, false once
// there are no more.
using NextFile = std::function<bool(Text& file)>;
// Converts each file as if it had been chosen, in order, without asking;
// the summaries in one notice or one notice each. Each file is converted as
// it comes and its summary shown (or, for one notice, taken in) at once:
// the run holds one file's work at a time, however many there are. Past the
// first few files, the next few (FilesAhead::kFiles at most) are asked for
// and read ahead while one is converted, each converted as if read at its
// turn. Exit code: 1 when any file was not converted or a notice could not
// be shown, else 0.
int convertFiles(Dialogs& dialogs, const NextFile& nextFile, bool oneNotice,
                 const TableFolders& tableFolders, ColorMode mode = {});

}  // namespace tintgrove
