// A blend between two colours that is not a straight line in RGB (a curve,
// or a path through HSV) as color_map entries: sampled finely, then as few
// of the samples kept as keep every channel within half a level of 255 of
// the curve between them, as POV-Ray blends linearly between entries.
#pragma once

#include <functional>
#include <vector>

#include "gradient/gradient_set.h"

namespace tintgrove {

// Adds the stops of the colour `at(t)` for t from 0 to 1 over the positions
// `from` to `to`: the stop at t = 0 too when `withStart`, the one at t = 1
// always.
void addSampledBlend(std::vector<ColorStop>& stops, double from, double to,
                     const std::function<Rgba(double)>& at, bool withStart);

// Hue, saturation, value (each 0..1) of an sRGB colour.
void hsvOf(const Rgba& color, double& h, double& s, double& v);

}  // namespace tintgrove
