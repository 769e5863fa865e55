/*
 * Holds the helpers shared by the gradient readers: locale-free number parsing, line splitting,
 * whole-file reading under a size limit, sRGB and HSV conversions, and the clamping, sorting and
 * thinning of stops. keptStops then writes a NamedGradient's stops as the include's position, hex
 * colour and opacity texts. thinStops compares each stop with its two neighbours, so it expects
 * stops already ordered by position, as orderStops leaves them.
 */
#include "gradient/gradient_set.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "textfile/line_file.h"
#include "textfile/base/chars.h"

namespace tintgrove {

namespace {

// A channel 0..1 as 0..255, rounded to nearest.
int byteOf(double channel) {
  // Negative channels and NaN give 0. Inside the range, 0.5 gives 127.5, which lround takes away
  // from zero to 128.
  if (!(channel > 0)) return 0;  // NaN too
  if (channel >= 1) return 255;
  return static_cast<int>(std::lround(channel * 255.0));
}

}  // namespace

template <class Unit>
void keepStops(const NamedGradient& gradient, KeptTexts<Unit>& kept) {
  using View = typename Prefix<Unit, 5>::View;
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const ColorStop& stop : gradient.stops) {
    // Rounded to the three decimals an include keeps, rather than cut.
    char text[32];
    // Rounding to three decimals turns 0.12345 into 0.123, written with six decimals as "0.123000"
    // and kept as "0.123". A position of 1 is kept as "1.000".
    const double rounded = std::round(stop.position * 1000) / 1000;
    const auto written =
        std::to_chars(text, text + sizeof text, rounded, std::chars_format::fixed, 6);
    const std::size_t size = std::min<std::size_t>(static_cast<std::size_t>(written.ptr - text), 5);
    Unit position[5];
    std::copy_n(text, size, position);
    Unit color[6];
    const int channels[3] = {byteOf(stop.color.r), byteOf(stop.color.g), byteOf(stop.color.b)};
    for (int i = 0; i < 3; ++i) {
      // The high nibble comes first, so a channel of 200 (0xC8) is written as "C8".
      color[2 * i] = static_cast<Unit>(kHex[channels[i] >> 4]);
      color[2 * i + 1] = static_cast<Unit>(kHex[channels[i] & 15]);
    }
    kept.positions.emplace_back(View(position, size));
    kept.colors.emplace_back(View(color, 6));
    // A NaN alpha counts as fully opaque.
    kept.opacities.push_back(std::isnan(stop.color.a) ? 1.0 : std::clamp(stop.color.a, 0.0, 1.0));
  }
}

Stops keptStops(const NamedGradient& gradient) {
  Stops stops = Stops::inReadingUnits();
  // The lambda is generic, so keepStops is built for whichever unit type visit hands it.
  stops.visit([&](auto& kept) { keepStops(gradient, kept); });
  return stops;
}

void thinStops(std::vector<ColorStop>& stops, std::size_t most) {
  // The first and last stops are never candidates, so a limit below 2 cannot be reached and
  // nothing is thinned.
  if (most < 2) return;
  // What leaving out stop i costs: how far its colour lies from the blend
  // of its neighbours there.
  auto cost = [&](std::size_t i) {
    const ColorStop& a = stops[i - 1];
    const ColorStop& b = stops[i + 1];
    const ColorStop& s = stops[i];
    // A stop that shares its position with a neighbour is half of a hard step, and an infinite
    // cost keeps it from being chosen. Because the stops are sorted, this check also rules out a
    // zero divisor below.
    if (s.position == a.position || s.position == b.position) {
      return std::numeric_limits<double>::infinity();
    }
    // Take neighbours at 0 and 1 with red 0 and 1, and a stop at 0.25 with red 0.3: f is 0.25, the
    // blend is 0.25, and the cost is 0.05.
    const double f = (s.position - a.position) / (b.position - a.position);
    return std::max({std::fabs(a.color.r + (b.color.r - a.color.r) * f - s.color.r),
                     std::fabs(a.color.g + (b.color.g - a.color.g) * f - s.color.g),
                     std::fabs(a.color.b + (b.color.b - a.color.b) * f - s.color.b),
                     std::fabs(a.color.a + (b.color.a - a.color.a) * f - s.color.a)});
  };
  while (stops.size() > most) {
    std::size_t cheapest = 0;
    double least = std::numeric_limits<double>::infinity();
    // The strict comparison makes a tie go to the lowest index. Each pass scans every interior
    // stop, so thinning n stops is quadratic.
    for (std::size_t i = 1; i + 1 < stops.size(); ++i) {
      const double c = cost(i);
      if (c < least) {
        least = c;
        cheapest = i;
      }
    }
    // Only reached when every interior cost is infinite or NaN. The stops are then left above
    // `most`.
    if (cheapest == 0) return;  // hard steps only
    stops.erase(stops.begin() + static_cast<std::ptrdiff_t>(cheapest));
  }
}

void orderStops(std::vector<ColorStop>& stops) {
  // Channels past 0..1 (a table's 257, a number of the wrong scale) are
  // the nearest an include can hold.
  auto unit = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); };
  for (ColorStop& stop : stops) {
    stop.position = unit(stop.position);
    stop.color = {unit(stop.color.r), unit(stop.color.g), unit(stop.color.b), unit(stop.color.a)};
  }
  // A stable sort keeps stops at equal positions in file order, so each hard step keeps its
  // direction.
  std::stable_sort(stops.begin(), stops.end(),
                   [](const ColorStop& a, const ColorStop& b) { return a.position < b.position; });
}

double srgbFromLinear(double linear) {
  // Out-of-range values and NaN are clamped before the piecewise sRGB curve is applied.
  if (!(linear > 0)) return 0;
  if (linear >= 1) return 1;
  return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

double linearFromSrgb(double srgb) {
  if (!(srgb > 0)) return 0;
  if (srgb >= 1) return 1;
  return srgb <= 0.04045 ? srgb / 12.92 : std::pow((srgb + 0.055) / 1.055, 2.4);
}

Rgba rgbFromHsv(double h, double s, double v, double a) {
  // Wraps the hue into [0, 1): 1.25 becomes 0.25 and -0.25 becomes 0.75.
  h = h - std::floor(h);
  const double sector = h * 6;
  // If h sits just below 1, h * 6 can round to 6. The modulo folds that sector back to 0 with f of
  // 0, which is the same red.
  const int i = static_cast<int>(std::floor(sector)) % 6;
  const double f = sector - std::floor(sector);
  const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  switch (i) {
    case 0:
      return {v, t, p, a};
    case 1:
      return {q, v, p, a};
    case 2:
      return {p, v, t, a};
    case 3:
      return {p, q, v, a};
    case 4:
      return {t, p, v, a};
    default:
      return {v, p, q, a};
  }
}

Result<WholeFile> readWholeFile(TextView path, std::size_t limit) {
  Result<LineFile> file = LineFile::openForReading(path, std::size_t{1} << 16);
  if (!file) return file.failure();
  WholeFile whole;
  for (bool first = true;; first = false) {
    const Result<bool> end = file->atEnd();
    if (!end.ok()) return end.failure();
    if (*end) return whole;
    // Lines are joined by a single LF, with none after the last one.
    if (!first) whole.bytes += '\n';
    for (bool last = false; !last;) {
      ByteView part;
      // One line may come in several parts. The call returns true on the part that ends it.
      last = file->readLineBytes(part);
      // The check runs before each append, so a file of exactly `limit` bytes is still read. A
      // larger one is reported as tooLarge rather than as a failure.
      if (whole.bytes.size() + part.size() > limit) {
        whole.bytes.clear();
        whole.tooLarge = true;
        return whole;
      }
      whole.bytes.append(reinterpret_cast<const char*>(part.data()), part.size());
    }
  }
}

bool leadingNumber(std::string_view text, double& value, std::size_t& used) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  const std::size_t digitsStart = i;
  while (i < text.size() && isDigit(text[i])) ++i;
  std::size_t digits = i - digitsStart;
  if (i < text.size() && text[i] == '.') {
    const std::size_t fraction = ++i;
    while (i < text.size() && isDigit(text[i])) ++i;
    digits += i - fraction;
  }
  // A lone sign or a bare "." is not a number.
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '-' || text[j] == '+')) ++j;
    const std::size_t exponent = j;
    while (j < text.size() && isDigit(text[j])) ++j;
    // An exponent counts only when it has digits: in "2e" only "2" is used.
    if (j > exponent) i = j;
  }
  // from_chars takes no "+"; the sign is put back by hand.
  const bool plus = text[0] == '+';
  const char* begin = text.data() + (plus ? 1 : 0);
  const auto [end, ec] = std::from_chars(begin, text.data() + i, value);
  if (ec != std::errc() || end != text.data() + i) return false;
  if (!std::isfinite(value)) return false;
  used = i;
  return true;
}

std::vector<std::string_view> textLines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  // The <= makes text that ends in LF give a final empty line. "a\r\nb\n" splits into "a", "b" and
  // "", and empty text gives one empty line.
  while (start <= bytes.size()) {
    const std::size_t end = std::min(bytes.find('\n', start), bytes.size());
    std::string_view line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace tintgrove
