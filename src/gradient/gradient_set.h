// Gradients read from files in other layouts and formats than the editor's:
// stops as numbers, before they become the include's texts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "gradient/stops.h"
#include "textfile/base/result.h"
#include "textfile/base/text.h"

namespace tintgrove {

// A colour as the editor holds it: sRGB channels and alpha, 0 to 1.
struct Rgba {
  double r = 0, g = 0, b = 0, a = 1;
  bool operator==(const Rgba&) const = default;
};

struct ColorStop {
  double position = 0;  // 0 to 1
  Rgba color;
  bool operator==(const ColorStop&) const = default;
};

struct NamedGradient {
  Text name;  // as the file names it; empty when it does not
  std::vector<ColorStop> stops;
};

// What a reader made of a file.
struct GradientSet {
  std::vector<NamedGradient> gradients;
  // What the file was read as, for the summary: "read as GIMP gradient".
  Text readAs;
  // Why the file gives no gradient, when the reader can tell: "a palette or
  // a theme)".
  Text refused;
};

// The stops of one gradient in the include's terms, as the JSON reading
// keeps them: a position written with six decimals (its first five
// characters), a colour as six upper-case hex digits of its channels
// rounded to 0..255, the alpha as opacity.
Stops keptStops(const NamedGradient& gradient);

// POV-Ray refuses a color_map with more entries than this.
inline constexpr std::size_t kMostMapEntries = 256;

// Fewer stops, at most `most`, where there are more: each time the stop
// that the blend of its neighbours misses least is left out (never one of a
// hard step's two), so a finely sampled curve keeps its shape.
void thinStops(std::vector<ColorStop>& stops, std::size_t most);

// The lines of a text-table format (GIMP, GMT): split at LF, a CR before it
// dropped; the last line may be empty.
std::vector<std::string_view> textLines(std::string_view bytes);

// The stops put in order of position (stably), each position and channel
// clamped to 0..1.
void orderStops(std::vector<ColorStop>& stops);

// An sRGB channel (0..1) from linear light, and the reverse.
double srgbFromLinear(double linear);
double linearFromSrgb(double srgb);

// sRGB from HSV, each 0..1 (hue a turn).
Rgba rgbFromHsv(double h, double s, double v, double a = 1);

// A file's bytes, lines joined by LF (whatever ended them in the file).
struct WholeFile {
  std::string bytes;
  bool tooLarge = false;  // more than the limit: not read
};
Result<WholeFile> readWholeFile(TextView path, std::size_t limit);

// Reading numbers whatever the locale: the longest prefix of `text` that is
// a decimal number (sign, digits, fraction, exponent), and where it ends; false
// without one.
bool leadingNumber(std::string_view text, double& value, std::size_t& used);

}  // namespace tintgrove
