// GMT colour palette tables (.cpt): slices "z0 colour z1 colour", in RGB,
// HSV or by name.
#pragma once

#include <string_view>

#include "gradient/gradient_set.h"

namespace tintgrove::cpt {

// Whether `bytes` are a colour palette table: every line a comment, a
// slice, or a B, F or N colour, and one slice at least.
bool looksLike(std::string_view bytes);

// Its one gradient over the slices' whole range brought to 0..1: each
// slice's two ends, two entries at one position where a slice does not
// start with the colour the last one ended with (a hard step); slices in
// HSV sampled through HSV.
GradientSet read(std::string_view bytes);

}  // namespace tintgrove::cpt
