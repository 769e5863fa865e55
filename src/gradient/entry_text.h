// The texts of one color_map entry: the position and the channel numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "textfile/base/text.h"

namespace tintgrove {

// How the entries write a colour: under "rgb" the editor's values, for a
// scene with assumed_gamma 2.2; or, with `srgb`, for a scene with
// assumed_gamma 1.0 (or none): "rgb" again, but the linear light of the
// editor's sRGB colours, with entries added where POV-Ray's blend in linear
// light would part from the editor's; with the stop's opacity as transmit
// ("rgbt") when asked for. With `fit`, the default colours of more stops
// than `entryLimit` are fitted into that many entries, as `srgb` always is.
struct ColorMode {
  bool srgb = false;
  bool opacity = false;
  bool fit = false;
  // POV-Ray 3.7 takes at most 256 entries in a color_map; 3.8 takes more.
  std::int64_t entryLimit = 256;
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

// A fitted entry's value with six decimals, as std::to_chars writes it in
// fixed notation ("0.041452"); minus zero as zero.
std::string fixedText(double value);

}  // namespace tintgrove
