// The texts of one color_map entry: the position and the channel numbers.
#pragma once

#include <string_view>

#include "textfile/text.h"

namespace tintgrove {

// How the entries write a colour: under "rgb" (the editor's values, for a
// scene with assumed_gamma 2.2) or "srgb" (the same values, which POV-Ray
// decodes as sRGB whatever the scene's gamma); with the stop's opacity as
// transmit ("rgbt", "srgbt") when asked for.
struct ColorMode {
  bool srgb = false;
  bool opacity = false;
  bool operator==(const ColorMode&) const = default;
};

// The first five characters of a position; a shorter one than four gets
// "00", or ".000" when it is a bare integer: seven characters at most. As
// text, or as bytes where those are characters.
TextPrefix<7> positionText(TextView position);
BytePrefix<7> positionText(ByteView position);

// The longest plain decimal prefix (white space, sign, digits, fraction,
// exponent) rounded to single precision; 0 without one. A colour code that
// is not in the table reads as this.
float readPlainDecimal(TextView text);

// The channel value of a channel integer, written with three decimals.
Text channelNumberText(float channelInteger);

// An opacity's whole text read as a plain number (no sign but "-", as JSON
// writes numbers), whatever the locale; NaN for any other text.
double readOpacity(std::string_view ascii);

// Whether an opacity is one a stop can have: 0 to 1 (NaN is not).
inline bool isOpacity(double opacity) { return opacity >= 0.0 && opacity <= 1.0; }

// The transmit of an opacity from 0 to 1, 1 - opacity, with three decimals.
Text transmitText(double opacity);

}  // namespace tintgrove
