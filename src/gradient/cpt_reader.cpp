/*
 * Reads a GMT-style colour table line by line. Comment lines may switch on the HSV model for later
 * lines, B, F and N lines are passed over, and every other line is parsed by sliceOf into two z
 * positions and two colours. looksLike rejects the whole text at the first line that fits none of
 * these, while read silently drops such lines. read then maps all z values onto 0..1 across their
 * overall range and appends each slice's ends as stops, or samples the slice with addSampledBlend
 * when it blends through HSV. Finally it passes the stops to orderStops and records how the table
 * was read.
 */
#include "gradient/cpt_reader.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gradient/css_colors.h"
#include "gradient/sampled_blend.h"
#include "textfile/base/chars.h"

namespace tintgrove::cpt {

namespace {

// Splits on runs of spaces and tabs and drops empty pieces, so " 0  red\t1 " gives "0", "red" and
// "1".
std::vector<std::string_view> tokensOf(std::string_view line) {
  std::vector<std::string_view> tokens;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) tokens.push_back(line.substr(start, i - start));
  }
  return tokens;
}

// True only when the number takes up the whole token, so a token with anything after its number
// fails.
bool wholeNumber(std::string_view token, double& value) {
  std::size_t used = 0;
  return leadingNumber(token, value, used) && used == token.size();
}

// Numbers split by `separator` ("r/g/b", "h-s-v"): three of them.
bool triple(std::string_view token, char separator, double (&values)[3]) {
  for (int k = 0; k < 3; ++k) {
    // The search starts at 1 so that a leading minus is not taken for the separator: "-10-0.5-1"
    // with '-' gives -10, 0.5 and 1, and a fourth part after the third stays in the last piece and
    // fails wholeNumber.
    const std::size_t end = k < 2 ? token.find(separator, 1) : token.size();
    if (end == std::string_view::npos) return false;
    if (!wholeNumber(token.substr(0, end), values[k])) return false;
    token = k < 2 ? token.substr(end + 1) : std::string_view();
  }
  return true;
}

// A colour as a slice gives it, in the table's model: HSV ones as hue in
// degrees, saturation and value 0..1 (kept as such for the blend).
struct Color {
  // The components as written: 0..255 for RGB, or the hue in degrees with saturation and value in
  // 0..1 for HSV.
  double c[3] = {0, 0, 0};
  bool hsv = false;
};

// HSV (180, 1, 1) hands hue 0.5 to rgbFromHsv; RGB (255, 128, 0) gives about (1, 0.502, 0), always
// with alpha 1.
Rgba rgbOf(const Color& color) {
  if (color.hsv) return rgbFromHsv(color.c[0] / 360, color.c[1], color.c[2]);
  return {color.c[0] / 255, color.c[1] / 255, color.c[2] / 255, 1};
}

// A colour of one or three tokens from `tokens[at]`; `used` the count.
bool colorAt(const std::vector<std::string_view>& tokens, std::size_t at, bool hsvModel,
             Color& color, std::size_t& used) {
  if (at >= tokens.size()) return false;
  const std::string_view t = tokens[at];
  double v[3];
  // Three separate numeric tokens are read as one colour, in the model the table declares.
  if (at + 2 < tokens.size() && wholeNumber(t, v[0]) && wholeNumber(tokens[at + 1], v[1]) &&
      wholeNumber(tokens[at + 2], v[2]) && at + 3 < tokens.size() + 1) {
    // Three numbers; unless they would leave no z1 for the slice.
    color.c[0] = v[0];
    color.c[1] = v[1];
    color.c[2] = v[2];
    color.hsv = hsvModel;
    used = 3;
    return true;
  }
  // Otherwise the colour is a single token: "r/g/b" in the table's model, "h-s-v" always as HSV,
  // one number as a grey such as "128" giving RGB (128,128,128), or a CSS name.
  used = 1;
  if (triple(t, '/', v)) {
    color = {{v[0], v[1], v[2]}, hsvModel};
    return true;
  }
  if (triple(t, '-', v)) {
    color = {{v[0], v[1], v[2]}, true};
    return true;
  }
  if (wholeNumber(t, v[0])) {  // a grey
    color = {{v[0], v[0], v[0]}, false};
    return true;
  }
  Rgba named;
  // Names are looked up in lowercase, and their 0..1 channels are scaled back to 0..255 so they
  // match written RGB components.
  const std::string lower = asciiLower(t);
  if (cssColor(lower, named)) {
    color = {{named.r * 255, named.g * 255, named.b * 255}, false};
    return true;
  }
  return false;
}

struct Slice {
  double z0 = 0, z1 = 0;
  Color c0, c1;
};

bool sliceOf(std::string_view line, bool hsvModel, Slice& slice) {
  // A label after ";" is no part of the slice.
  line = line.substr(0, line.find(';'));
  const std::vector<std::string_view> tokens = tokensOf(line);
  // Fewer than four tokens cannot hold z0, a colour, z1 and a colour.
  if (tokens.size() < 4) return false;
  std::size_t used = 0;
  if (!wholeNumber(tokens[0], slice.z0)) return false;
  // Eight tokens: z0 r g b z1 r g b; otherwise one token a colour.
  const bool wide = tokens.size() >= 8;
  std::size_t at = 1;
  if (wide) {
    if (!colorAt(tokens, at, hsvModel, slice.c0, used) || used != 3) return false;
  } else if (!colorAt({tokens[1]}, 0, hsvModel, slice.c0, used)) {
    return false;
  }
  at += used;
  // z1 must follow the first colour directly.
  if (at >= tokens.size() || !wholeNumber(tokens[at], slice.z1)) return false;
  ++at;
  if (wide) {
    if (!colorAt(tokens, at, hsvModel, slice.c1, used) || used != 3) return false;
  } else if (!colorAt({tokens[at]}, 0, hsvModel, slice.c1, used)) {
    return false;
  }
  at += used;
  // What may follow: an annotation letter.
  return at == tokens.size() ||
         (at + 1 == tokens.size() && tokens[at].size() == 1 &&
          std::string_view("ALUB").find(tokens[at][0]) != std::string_view::npos);
}

bool isComment(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t");
  // Blank and whitespace-only lines count as comments, so both readers skip them.
  return first == std::string_view::npos || line[first] == '#';
}

bool isBackForeNaN(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t");
  // A B, F or N followed by a blank, as in "B 0 0 0"; a line holding the letter alone does not
  // match.
  return first != std::string_view::npos &&
         (line[first] == 'B' || line[first] == 'F' || line[first] == 'N') &&
         first + 1 < line.size() && (line[first + 1] == ' ' || line[first + 1] == '\t');
}

bool hsvModelOf(std::string_view line) {
  // Any comment that names COLOR_MODEL together with HSV in upper or lower case; the callers never
  // switch the model back once it is set.
  return line.find("COLOR_MODEL") != std::string_view::npos &&
         (line.find("HSV") != std::string_view::npos || line.find("hsv") != std::string_view::npos);
}

}  // namespace

bool looksLike(std::string_view bytes) {
  bool hsv = false;
  std::size_t slices = 0;
  for (const std::string_view line : textLines(bytes)) {
    if (isComment(line)) {
      hsv = hsv || hsvModelOf(line);
      continue;
    }
    if (isBackForeNaN(line)) continue;
    Slice slice;
    if (!sliceOf(line, hsv, slice)) return false;
    ++slices;
  }
  // A text made only of comments or B, F and N lines is not taken for a table.
  return slices > 0;
}

GradientSet read(std::string_view bytes) {
  GradientSet set;
  bool hsv = false;
  std::vector<Slice> slices;
  for (const std::string_view line : textLines(bytes)) {
    if (isComment(line)) {
      hsv = hsv || hsvModelOf(line);
      continue;
    }
    Slice slice;
    if (!isBackForeNaN(line) && sliceOf(line, hsv, slice)) slices.push_back(slice);
  }
  if (slices.empty()) return set;
  // low and high cover every z0 and z1, so slices listed in any order, or with descending ranges,
  // still map into 0..1.
  double low = slices.front().z0, high = low;
  for (const Slice& s : slices) {
    low = std::min({low, s.z0, s.z1});
    high = std::max({high, s.z0, s.z1});
  }
  // When all z are equal every position is 0 instead of a division by zero; with z from -100 to
  // 100, z 0 maps to 0.5.
  auto at = [&](double z) { return high > low ? (z - low) / (high - low) : 0.0; };
  NamedGradient gradient;
  bool sampledAny = false;
  for (const Slice& s : slices) {
    const Rgba c0 = rgbOf(s.c0), c1 = rgbOf(s.c1);
    // The start stop is left out only when it repeats the previous end's colour at the same
    // position; a different colour at the same position gives two stops there.
    const bool withStart = gradient.stops.empty() || !(gradient.stops.back().color == c0) ||
                           std::fabs(gradient.stops.back().position - at(s.z0)) > 1e-12;
    // In an HSV table every slice blends through HSV, whatever form its
    // colours are written in (a name too); hues as written, so that 0 to
    // 360 goes the whole way round.
    double h0 = s.c0.c[0] / 360, s0 = s.c0.c[1], v0 = s.c0.c[2];
    // An HSV colour's hue is divided by 360 but not wrapped, so 0 to 360 spans a full turn; RGB
    // and named ends are converted with hsvOf instead.
    double h1 = s.c1.c[0] / 360, s1 = s.c1.c[1], v1 = s.c1.c[2];
    if (!s.c0.hsv) hsvOf(c0, h0, s0, v0);
    if (!s.c1.hsv) hsvOf(c1, h1, s1, v1);
    // A slice whose two ends are equal in HSV needs no sampling, even in an HSV table.
    const bool throughHsv = (hsv || s.c0.hsv || s.c1.hsv) && (h0 != h1 || s0 != s1 || v0 != v1);
    if (!throughHsv) {
      if (withStart) gradient.stops.push_back({at(s.z0), c0});
      gradient.stops.push_back({at(s.z1), c1});
      continue;
    }
    // Sampling changes the readAs text set below.
    sampledAny = true;
    addSampledBlend(
        gradient.stops, at(s.z0), at(s.z1),
        [&](double f) {
          // Each HSV component is linear in f across the slice; addSampledBlend picks the values
          // of f and the stop positions.
          return rgbFromHsv(h0 + (h1 - h0) * f, s0 + (s1 - s0) * f, v0 + (v1 - v0) * f);
        },
        withStart);
  }
  orderStops(gradient.stops);
  set.gradients.push_back(std::move(gradient));
  set.readAs = sampledAny ? u"read as GMT color table (HSV sampled)" : u"read as GMT color table";
  return set;
}

}  // namespace tintgrove::cpt
