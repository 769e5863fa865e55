// Writes the POV-Ray include file: one color_map with an entry per stop.
#pragma once

#include <cstdint>
#include <span>

#include "gradient/entry_text.h"
#include "gradient/gradient_scanner.h"
#include "gradient/hex_code_table.h"
#include "textfile/base/result.h"
#include "textfile/base/text.h"
#include "textfile/platform/platform_file.h"

namespace tintgrove::colorMap {

// What a written include holds that the summary tells.
struct Outcome {
  std::int64_t codesNotFound = 0;  // channel lookups that found no table line
  // The first stop (1-based) with such a code, and its colour text.
  std::int64_t firstStopNotFound = 0;
  Text firstColorNotFound;
  std::int64_t opacitiesNotRead = 0;  // written as opaque: no number from 0 to 1
  // The entries were fitted (srgb, or fit past the entry limit): how many,
  // how far from the editor's blend at most (levels of 255, worst channel),
  // and whether the limit rather than the aim set that.
  bool fitted = false;
  std::int64_t entries = 0;
  double deviation = 0.0;
  bool limited = false;
  // Writing gave the include a name no file had: no file that was there
  // changed.
  bool madeOnlyANewName = false;
};

// Writes the include file to `includePath`, declaring the map under the
// identifier made of `baseName`, its colours in `mode`. An old file there is
// replaced only once the new one is complete, and never where it is one of
// `sources`; a failure, or memory that runs out (the caller's to catch),
// leaves it as it was.
Result<Outcome> write(TextView includePath, TextView baseName, const Stops& stops,
                      const HexCodeTable& table, ColorMode mode = {},
                      std::span<const platform::SourceFile> sources = {});

// One color_map of several in an include.
struct Map {
  Text identifier;  // a POV-Ray identifier, unique in the include
  Stops stops;
};

// The same include with a color_map for each of `maps`, in order, each
// under its own identifier; the head as write()'s, its position count the
// sum of the maps'. Stops are counted through all maps for the first one
// whose code was not found.
Result<Outcome> writeMaps(TextView includePath, TextView baseName, std::span<const Map> maps,
                          const HexCodeTable& table, ColorMode mode = {},
                          std::span<const platform::SourceFile> sources = {});

}  // namespace tintgrove::colorMap
