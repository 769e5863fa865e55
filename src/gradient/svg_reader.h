// The gradients of an SVG file: linearGradient and radialGradient with
// their stops.
#pragma once

#include <string_view>

#include "gradient/gradient_set.h"

namespace tintgrove::svg {

// Whether `bytes` are XML with an svg element or a gradient element.
bool looksLike(std::string_view bytes);

// Every linearGradient and radialGradient, in file order, named by its id:
// its stops (offset as a number or a percentage, kept in order; stop-color
// and stop-opacity as attributes or in a style), or, without stops of its
// own, those of the gradient its href names. Gradients whose stops are all
// the same as an earlier one's are left out.
GradientSet read(std::string_view bytes);

}  // namespace tintgrove::svg
