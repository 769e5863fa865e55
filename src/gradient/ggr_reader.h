// GIMP and Krita gradients (.ggr): "GIMP Gradient", a name, then segments.
#pragma once

#include <string_view>

#include "gradient/gradient_set.h"

namespace tintgrove::ggr {

// Whether `bytes` start as a GIMP gradient does.
bool looksLike(std::string_view bytes);

// Its one gradient: each segment's ends and middle, and where its blend is
// no straight line in RGB (curved, sine, spherical, step, or through HSV)
// samples close enough to be within half a level. A file that breaks the
// format: `refused` says where.
GradientSet read(std::string_view bytes);

}  // namespace tintgrove::ggr
