// CSS gradient functions: linear-gradient(), radial-gradient(),
// conic-gradient() and their repeating forms, each layer a gradient.
#pragma once

#include <string_view>
#include <vector>

#include "gradient/gradient_set.h"

namespace tintgrove::css {

// The gradients of every gradient function in `text`, in order: the
// colour stops with their positions (percentages; lengths and angles are
// no position here), missing ones filled as CSS fills them.
std::vector<NamedGradient> gradients(std::string_view text);

// Whether `bytes` look like a style sheet with gradients: a rule whose
// declarations hold a gradient function.
bool looksLikeStyleSheet(std::string_view bytes);

// The gradients of a style sheet's rules, in order, each named by its
// rule's selector (".warm_flame" gives "warm_flame"); comments skipped.
std::vector<NamedGradient> styleSheetGradients(std::string_view bytes);

}  // namespace tintgrove::css
