// The colour stops of a gradient file in any JSON layout: the reading used
// when the fixed-column scan finds no colour line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stop_token>

#include "gradient/gradient_scanner.h"
#include "textfile/base/block_list.h"
#include "textfile/base/result.h"
#include "textfile/base/text.h"

namespace tintgrove::json {

// Nesting deeper than this is refused: no gradient needs it, the parser
// recurses once per level (a few hundred bytes of stack each, well within
// the smallest main-thread stack), and the open containers' state stays
// small whatever the file holds.
inline constexpr std::size_t kMaxDepth = 1000;

// What the reading found besides the stops.
struct Findings {
  // Why the file is not JSON that could be read, with the place:
  // "not JSON (line 7, column 12: missing comma)"; empty for valid JSON.
  Text notJson;
  // Objects with a "color" member that are no stop (a colour in another
  // form, no position): a sign the file is in another layout.
  std::int64_t unkept = 0;
};

// Reads the file at `path` as JSON into `stops`. The stops are the objects,
// at any depth and in the order they start, with a "color" string "#" and
// six hex digits (eight: the first six count) and a "position" number of at
// most 1e9 in size, written with six decimals. They are kept as the scanner
// keeps them (bytes or text, the same five and six characters), so that the
// include file is written the same way. With `opacities`, a stop's opacity
// is its "opacity" number, 1 where it has none, NaN where the member is no
// number; without, none are kept (a reading without them pays nothing for
// them). A failed
// read leaves no stops: what was found is not the gradient. Memory that
// runs out is the caller's to catch; the stops found so far stay.
//
// Plain JSON, the usual gradient file, is read by a quick reading of our
// own; anything else (an escape, an error) by the general parser, which
// then reads the file again. Both find the same; `Reading::general` asks
// for the general parser alone, as the tests do to compare them. A reading
// asked to stop ends at its next read as if the data ended there: what it
// gives then is nothing to use.
enum class Reading { quickFirst, general };
Result<Findings> read(TextView path, Stops& stops, bool opacities = false,
                      Reading reading = Reading::quickFirst, std::stop_token stop = {});

}  // namespace tintgrove::json
