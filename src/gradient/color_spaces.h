// Blends between two sRGB colours in the colour spaces visualisation presets
// name: CIELAB, Moreland's diverging Msh, HSV the short way round.
#pragma once

#include <string_view>

#include "gradient/gradient_set.h"

namespace tintgrove {

enum class BlendSpace { rgb, lab, diverging, hsv };

// The space a preset's "ColorSpace" names ("Lab", "CIELAB", "Diverging",
// "HSV"); RGB for any other.
BlendSpace blendSpaceNamed(std::string_view name);

// The colour `f` (0..1) of the way from `a` to `b`, blended in `space`.
Rgba blendIn(BlendSpace space, const Rgba& a, const Rgba& b, double f);

}  // namespace tintgrove
