/*
 * Parses CSS colour text into an Rgba: '#' hex forms, bare six- or eight-digit hex when the caller
 * asks, "transparent", named colours, and the rgb(), rgba(), hsl() and hsla() functions. The text
 * is trimmed of blanks and line ends, and anything over 200 characters is refused. Everything
 * after '#' is read as written, while names and functions are matched in lowercase. Names are
 * found by binary search in a table sorted by name. Function arguments are split by
 * functionArguments, each flagged as a percentage or not, then scaled to 0..1 and clamped, with
 * HSL converted through HSV. color is written only on the paths that return true.
 */
#include "gradient/css_colors.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "textfile/base/chars.h"

namespace tintgrove {

namespace {

// One table entry: a lowercase name and its colour packed as red, green and blue bytes from high
// to low, as cssColor unpacks them.
struct NamedColor {
  std::string_view name;
  long rgb;
};

// The CSS colour names, in order of name for the search.
constexpr NamedColor kNames[] = {{"aliceblue", 0xF0F8FF},
                                 {"antiquewhite", 0xFAEBD7},
                                 {"aqua", 0x00FFFF},
                                 {"aquamarine", 0x7FFFD4},
                                 {"azure", 0xF0FFFF},
                                 {"beige", 0xF5F5DC},
                                 {"bisque", 0xFFE4C4},
                                 {"black", 0x000000},
                                 {"blanchedalmond", 0xFFEBCD},
                                 {"blue", 0x0000FF},
                                 {"blueviolet", 0x8A2BE2},
                                 {"brown", 0xA52A2A},
                                 {"burlywood", 0xDEB887},
                                 {"cadetblue", 0x5F9EA0},
                                 {"chartreuse", 0x7FFF00},
                                 {"chocolate", 0xD2691E},
                                 {"coral", 0xFF7F50},
                                 {"cornflowerblue", 0x6495ED},
                                 {"cornsilk", 0xFFF8DC},
                                 {"crimson", 0xDC143C},
                                 {"cyan", 0x00FFFF},
                                 {"darkblue", 0x00008B},
                                 {"darkcyan", 0x008B8B},
                                 {"darkgoldenrod", 0xB8860B},
                                 {"darkgray", 0xA9A9A9},
                                 {"darkgreen", 0x006400},
                                 {"darkgrey", 0xA9A9A9},
                                 {"darkkhaki", 0xBDB76B},
                                 {"darkmagenta", 0x8B008B},
                                 {"darkolivegreen", 0x556B2F},
                                 {"darkorange", 0xFF8C00},
                                 {"darkorchid", 0x9932CC},
                                 {"darkred", 0x8B0000},
                                 {"darksalmon", 0xE9967A},
                                 {"darkseagreen", 0x8FBC8F},
                                 {"darkslateblue", 0x483D8B},
                                 {"darkslategray", 0x2F4F4F},
                                 {"darkslategrey", 0x2F4F4F},
                                 {"darkturquoise", 0x00CED1},
                                 {"darkviolet", 0x9400D3},
                                 {"deeppink", 0xFF1493},
                                 {"deepskyblue", 0x00BFFF},
                                 {"dimgray", 0x696969},
                                 {"dimgrey", 0x696969},
                                 {"dodgerblue", 0x1E90FF},
                                 {"firebrick", 0xB22222},
                                 {"floralwhite", 0xFFFAF0},
                                 {"forestgreen", 0x228B22},
                                 {"fuchsia", 0xFF00FF},
                                 {"gainsboro", 0xDCDCDC},
                                 {"ghostwhite", 0xF8F8FF},
                                 {"gold", 0xFFD700},
                                 {"goldenrod", 0xDAA520},
                                 {"gray", 0x808080},
                                 {"green", 0x008000},
                                 {"greenyellow", 0xADFF2F},
                                 {"grey", 0x808080},
                                 {"honeydew", 0xF0FFF0},
                                 {"hotpink", 0xFF69B4},
                                 {"indianred", 0xCD5C5C},
                                 {"indigo", 0x4B0082},
                                 {"ivory", 0xFFFFF0},
                                 {"khaki", 0xF0E68C},
                                 {"lavender", 0xE6E6FA},
                                 {"lavenderblush", 0xFFF0F5},
                                 {"lawngreen", 0x7CFC00},
                                 {"lemonchiffon", 0xFFFACD},
                                 {"lightblue", 0xADD8E6},
                                 {"lightcoral", 0xF08080},
                                 {"lightcyan", 0xE0FFFF},
                                 {"lightgoldenrodyellow", 0xFAFAD2},
                                 {"lightgray", 0xD3D3D3},
                                 {"lightgreen", 0x90EE90},
                                 {"lightgrey", 0xD3D3D3},
                                 {"lightpink", 0xFFB6C1},
                                 {"lightsalmon", 0xFFA07A},
                                 {"lightseagreen", 0x20B2AA},
                                 {"lightskyblue", 0x87CEFA},
                                 {"lightslategray", 0x778899},
                                 {"lightslategrey", 0x778899},
                                 {"lightsteelblue", 0xB0C4DE},
                                 {"lightyellow", 0xFFFFE0},
                                 {"lime", 0x00FF00},
                                 {"limegreen", 0x32CD32},
                                 {"linen", 0xFAF0E6},
                                 {"magenta", 0xFF00FF},
                                 {"maroon", 0x800000},
                                 {"mediumaquamarine", 0x66CDAA},
                                 {"mediumblue", 0x0000CD},
                                 {"mediumorchid", 0xBA55D3},
                                 {"mediumpurple", 0x9370DB},
                                 {"mediumseagreen", 0x3CB371},
                                 {"mediumslateblue", 0x7B68EE},
                                 {"mediumspringgreen", 0x00FA9A},
                                 {"mediumturquoise", 0x48D1CC},
                                 {"mediumvioletred", 0xC71585},
                                 {"midnightblue", 0x191970},
                                 {"mintcream", 0xF5FFFA},
                                 {"mistyrose", 0xFFE4E1},
                                 {"moccasin", 0xFFE4B5},
                                 {"navajowhite", 0xFFDEAD},
                                 {"navy", 0x000080},
                                 {"oldlace", 0xFDF5E6},
                                 {"olive", 0x808000},
                                 {"olivedrab", 0x6B8E23},
                                 {"orange", 0xFFA500},
                                 {"orangered", 0xFF4500},
                                 {"orchid", 0xDA70D6},
                                 {"palegoldenrod", 0xEEE8AA},
                                 {"palegreen", 0x98FB98},
                                 {"paleturquoise", 0xAFEEEE},
                                 {"palevioletred", 0xDB7093},
                                 {"papayawhip", 0xFFEFD5},
                                 {"peachpuff", 0xFFDAB9},
                                 {"peru", 0xCD853F},
                                 {"pink", 0xFFC0CB},
                                 {"plum", 0xDDA0DD},
                                 {"powderblue", 0xB0E0E6},
                                 {"purple", 0x800080},
                                 {"rebeccapurple", 0x663399},
                                 {"red", 0xFF0000},
                                 {"rosybrown", 0xBC8F8F},
                                 {"royalblue", 0x4169E1},
                                 {"saddlebrown", 0x8B4513},
                                 {"salmon", 0xFA8072},
                                 {"sandybrown", 0xF4A460},
                                 {"seagreen", 0x2E8B57},
                                 {"seashell", 0xFFF5EE},
                                 {"sienna", 0xA0522D},
                                 {"silver", 0xC0C0C0},
                                 {"skyblue", 0x87CEEB},
                                 {"slateblue", 0x6A5ACD},
                                 {"slategray", 0x708090},
                                 {"slategrey", 0x708090},
                                 {"snow", 0xFFFAFA},
                                 {"springgreen", 0x00FF7F},
                                 {"steelblue", 0x4682B4},
                                 {"tan", 0xD2B48C},
                                 {"teal", 0x008080},
                                 {"thistle", 0xD8BFD8},
                                 {"tomato", 0xFF6347},
                                 {"turquoise", 0x40E0D0},
                                 {"violet", 0xEE82EE},
                                 {"wheat", 0xF5DEB3},
                                 {"white", 0xFFFFFF},
                                 {"whitesmoke", 0xF5F5F5},
                                 {"yellow", 0xFFFF00},
                                 {"yellowgreen", 0x9ACD32}};

bool hexColor(std::string_view digits, Rgba& color) {
  // Every character must be a hex digit before any is read, so a string with one bad digit fails
  // whatever its length.
  for (const char c : digits) {
    if (hexValue(c) < 0) return false;
  }
  // Two digits per channel, high digit first: "80" gives 128/255.
  auto pair = [&](std::size_t i) {
    return (hexValue(digits[i]) * 16 + hexValue(digits[i + 1])) / 255.0;
  };
  // A single digit per channel is multiplied by 17, which repeats it: "f" gives 255/255 and "8"
  // gives 136/255.
  auto single = [&](std::size_t i) { return hexValue(digits[i]) * 17 / 255.0; };
  // Lengths 3 and 6 give opaque colours, and 4 and 8 carry alpha as the last channel; any other
  // length fails.
  switch (digits.size()) {
    case 3:
      color = {single(0), single(1), single(2), 1};
      return true;
    case 4:
      color = {single(0), single(1), single(2), single(3)};
      return true;
    case 6:
      color = {pair(0), pair(2), pair(4), 1};
      return true;
    case 8:
      color = {pair(0), pair(2), pair(4), pair(6)};
      return true;
    default:
      return false;
  }
}

std::string_view trimmed(std::string_view text) {
  // Only spaces, tabs, CR and LF are removed, from both ends; other whitespace stays and makes the
  // later checks fail.
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' ||
                           text.front() == '\r')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' ||
                           text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

// The arguments of "rgb(...)" or "hsl(...)": numbers, each with whether it
// was a percentage, separated by commas or blanks, the alpha after "/" or
// as a fourth.
bool functionArguments(std::string_view inside, double (&values)[4], bool (&percent)[4],
                       int& count) {
  // Separators are any run of spaces, tabs, commas and slashes, so "255,0,0/50%" and "255 0 0 /
  // 0.5" both give four values.
  count = 0;
  std::size_t i = 0;
  while (true) {
    while (i < inside.size() &&
           (inside[i] == ' ' || inside[i] == ',' || inside[i] == '/' || inside[i] == '\t')) {
      ++i;
    }
    // The loop ends only after skipping separators at the end of the text, so trailing commas or
    // blanks are accepted.
    if (i == inside.size()) break;
    // A fifth value fails instead of being ignored.
    if (count == 4) return false;
    double value = 0;
    std::size_t used = 0;
    // A value that does not start with a number fails the whole call.
    if (!leadingNumber(inside.substr(i), value, used)) return false;
    i += used;
    // A '%' right after the number only marks it; "50%" stays 50 here and is scaled by the caller.
    percent[count] = i < inside.size() && inside[i] == '%';
    if (percent[count]) ++i;
    // Units of a hue: only degrees, which are the default.
    if (inside.substr(i, 3) == "deg") i += 3;
    values[count++] = value;
  }
  // Fewer than three values fail, so "rgb(1,2)" is rejected.
  return count >= 3;
}

// NaN becomes 0, since std::clamp compares and would pass NaN through unchanged.
double clamp01(double v) { return std::isnan(v) ? 0 : std::clamp(v, 0.0, 1.0); }

}  // namespace

long cssNamedColor(std::string_view lowerName) {
  // lower_bound needs kNames sorted by name in byte order, and the name must already be lowercase
  // because the comparison is exact.
  const auto* found = std::lower_bound(
      std::begin(kNames), std::end(kNames), lowerName,
      [](const NamedColor& entry, std::string_view name) { return entry.name < name; });
  // -1 marks a missing name, which no packed colour in the table can equal since all are
  // non-negative.
  if (found == std::end(kNames) || found->name != lowerName) return -1;
  return found->rgb;
}

bool cssColor(std::string_view text, Rgba& color, bool bareHex) {
  text = trimmed(text);
  // Empty text and text over 200 characters are rejected before the lowercase copy is made.
  if (text.empty() || text.size() > 200) return false;
  if (text[0] == '#') return hexColor(text.substr(1), color);
  const std::string lower = asciiLower(text);
  // Bare hex is tried before the names, and only at six or eight digits, so "c0ffee" reads as hex
  // when bareHex is set.
  if (bareHex && (lower.size() == 6 || lower.size() == 8) && hexColor(lower, color)) return true;
  // "transparent" is black with alpha 0.
  if (lower == "transparent") {
    color = {0, 0, 0, 0};
    return true;
  }
  if (const long rgb = cssNamedColor(lower); rgb >= 0) {
    // The top byte is red, the middle green, the low blue, each divided by 255; alpha is 1.
    color = {((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0, 1};
    return true;
  }
  const std::size_t open = lower.find('(');
  // The function form needs a '(' and a final ')', and the trimmed text before '(' is the name:
  // "rgb (1,2,3)" gives "rgb".
  if (open == std::string::npos || lower.back() != ')') return false;
  const std::string_view function = trimmed(std::string_view(lower).substr(0, open));
  // inside leaves out both parentheses, hence the length minus open minus 2; the final ')' lies
  // after open, so the length is never negative.
  const std::string_view inside = std::string_view(lower).substr(open + 1, lower.size() - open - 2);
  // Alpha starts at 1, and v[3] is used only when four arguments came.
  double v[4] = {0, 0, 0, 1};
  bool percent[4] = {};
  int count = 0;
  if (!functionArguments(inside, v, percent, count)) return false;
  // Alpha is a plain 0..1 number or a percentage, clamped either way: "50%" gives 0.5 and 2 gives
  // 1.
  const double alpha = count == 4 ? clamp01(percent[3] ? v[3] / 100 : v[3]) : 1.0;
  // rgb and rgba are treated alike; each accepts three or four arguments.
  if (function == "rgb" || function == "rgba") {
    double c[3];
    // Each channel is a percentage or a 0..255 number, clamped on its own: "rgb(100%, 128, 300)"
    // gives 1, about 0.502, and 1.
    for (int k = 0; k < 3; ++k) c[k] = clamp01(percent[k] ? v[k] / 100 : v[k] / 255);
    color = {c[0], c[1], c[2], alpha};
    return true;
  }
  if (function == "hsl" || function == "hsla") {
    // The hue is wrapped into 0..1 with floor, so -90 gives 0.75 and 450 gives 0.25; a '%' on the
    // hue is ignored.
    const double h = v[0] / 360 - std::floor(v[0] / 360);
    const double s = clamp01(v[1] / 100), l = clamp01(v[2] / 100);
    // HSL through its HSV equivalent.
    const double value = l + s * std::min(l, 1 - l);
    // Black, with l 0, has value 0, and the guard keeps the division from being by zero.
    const double saturation = value == 0 ? 0 : 2 * (1 - l / value);
    color = rgbFromHsv(h, saturation, value, alpha);
    return true;
  }
  // Any other function name, such as "hwb", is rejected even when its arguments parse.
  return false;
}

}  // namespace tintgrove
