// Colours as CSS writes them, for the readers of other layouts and formats.
#pragma once

#include <string_view>

#include "gradient/gradient_set.h"

namespace tintgrove {

// "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA", "rgb()"/"rgba()" (commas or
// blanks, percentages, "/ alpha"), "hsl()"/"hsla()", a CSS colour name or
// "transparent", in any letter case, blanks around it ignored. With
// `bareHex`, six or eight hex digits without "#" too.
bool cssColor(std::string_view text, Rgba& color, bool bareHex = false);

// A CSS colour name's sRGB value as 0xRRGGBB, or -1.
long cssNamedColor(std::string_view lowerName);

}  // namespace tintgrove
