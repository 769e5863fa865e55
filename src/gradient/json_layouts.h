// Gradients in the other shapes JSON gives them, read when the stops the
// JSON reading finds are not plainly one gradient in the editor's terms:
// several gradients, positions on another scale, colours in other forms,
// lists of colours, flat number arrays, colour scales, CSS gradients, map
// style expressions.
#pragma once

#include <string_view>

#include "gradient/gradient_set.h"
#include "gradient/stops.h"

namespace tintgrove::json {

// Whether stops the JSON reading kept are plainly one gradient: positions
// from 0 to 1, in order. `unkept` is how many objects with a "color" it
// left out.
bool plainlyOneGradient(const Stops& stops, std::int64_t unkept);

// Every gradient in the JSON text `bytes`, in file order; `fileName` (the
// file's base name) tells a bare list of colours from a palette where the
// file says nothing itself. No gradient, but colours: `refused` says why.
// Text that is no JSON gives nothing.
GradientSet readLayouts(std::string_view bytes, TextView fileName);

}  // namespace tintgrove::json
