#include "gradient/ggr_reader.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "gradient/sampled_blend.h"
#include "textfile/base/utf8.h"

namespace tintgrove::ggr {

namespace {

constexpr double kEpsilon = 1e-10;

struct Segment {
  double left = 0, middle = 0, right = 0;
  Rgba leftColor, rightColor;
  int blend = 0;     // 0 linear, 1 curved, 2 sine, 3 sphere increasing, 4 decreasing, 5 step
  int coloring = 0;  // 0 RGB, 1 HSV counter-clockwise, 2 HSV clockwise
};

bool segmentOf(std::string_view line, Segment& segment) {
  double values[13];
  int count = 0;
  while (count < 13) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.empty()) break;
    std::size_t used = 0;
    if (!leadingNumber(line, values[count], used)) return false;
    line.remove_prefix(used);
    ++count;
  }
  // Eleven numbers at least; the blend and colouring default as in the
  // oldest files, and the two ends' colour kinds that may follow are
  // read as the colours given.
  if (count < 11) return false;
  segment.left = values[0];
  segment.middle = values[1];
  segment.right = values[2];
  segment.leftColor = {values[3], values[4], values[5], values[6]};
  segment.rightColor = {values[7], values[8], values[9], values[10]};
  // Kinds are small whole numbers; anything else (a huge one among them,
  // which no int holds) is no segment.
  const auto kind = [](double value, int most, int& into) {
    if (!(value > -1 && value < most + 1)) return false;
    into = static_cast<int>(value);
    return true;
  };
  segment.blend = 0;
  segment.coloring = 0;
  return (count <= 11 || kind(values[11], 5, segment.blend)) &&
         (count <= 12 || kind(values[12], 2, segment.coloring));
}

// How far along the blend is at `t` (0..1 across the segment), with the
// middle at `m`.
double blendFactor(int blend, double t, double m) {
  auto linear = [&](double x) {
    if (x <= m) return m < kEpsilon ? 0.0 : 0.5 * x / m;
    return 1 - m < kEpsilon ? 1.0 : 0.5 + 0.5 * (x - m) / (1 - m);
  };
  switch (blend) {
    case 1: {
      if (m < kEpsilon) return 1.0;
      if (1 - m < kEpsilon) return 0.0;
      if (t <= 0) return 0.0;
      return std::exp(-std::numbers::ln2 * std::log(t) / std::log(m));
    }
    case 2:
      return (std::sin(-std::numbers::pi / 2 + std::numbers::pi * linear(t)) + 1) / 2;
    case 3: {
      const double f = linear(t) - 1;
      return std::sqrt(std::max(0.0, 1 - f * f));
    }
    case 4: {
      const double f = linear(t);
      return 1 - std::sqrt(std::max(0.0, 1 - f * f));
    }
    case 5:
      return t >= m ? 1.0 : 0.0;
    default:
      return linear(t);
  }
}

Rgba colorAt(const Segment& s, double f) {
  const Rgba& a = s.leftColor;
  const Rgba& b = s.rightColor;
  const double alpha = a.a + (b.a - a.a) * f;
  if (s.coloring == 0) {
    return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, alpha};
  }
  double h0, s0, v0, h1, s1, v1;
  hsvOf(a, h0, s0, v0);
  hsvOf(b, h1, s1, v1);
  double h;
  // Equal hues go the whole way round: the full spectrum's segment runs
  // from red to red.
  if (s.coloring == 1) {  // counter-clockwise: hue rising
    h = h0 + (h1 > h0 ? h1 - h0 : 1 - (h0 - h1)) * f;
  } else {  // clockwise: hue falling
    h = h0 - (h1 < h0 ? h0 - h1 : 1 - (h1 - h0)) * f;
  }
  h -= std::floor(h);
  return rgbFromHsv(h, s0 + (s1 - s0) * f, v0 + (v1 - v0) * f, alpha);
}

}  // namespace

bool looksLike(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  // GIMP's own gradients were for a while saved under the other name.
  return bytes.substr(0, 13) == "GIMP Gradient" || bytes.substr(0, 14) == "LIGMA Gradient";
}

GradientSet read(std::string_view bytes) {
  GradientSet set;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  const std::vector<std::string_view> lines = textLines(bytes);
  std::size_t next = 1;
  NamedGradient gradient;
  if (next < lines.size() && lines[next].substr(0, 5) == "Name:") {
    std::string_view name = lines[next].substr(5);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    gradient.name = utf8ToText(name);
    ++next;
  }
  double count = 0;
  std::size_t used = 0;
  if (next >= lines.size() || !leadingNumber(lines[next], count, used) || count < 1 ||
      count > 100000) {
    set.refused = u"not a GIMP gradient: no segment count (line " +
                  integerText(static_cast<std::int64_t>(next + 1)) + u")";
    return set;
  }
  ++next;
  std::vector<Segment> segments;
  for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i, ++next) {
    Segment segment;
    if (next >= lines.size() || !segmentOf(lines[next], segment)) {
      set.refused = u"not a GIMP gradient: segment " +
                    integerText(static_cast<std::int64_t>(i + 1)) + u" unreadable (line " +
                    integerText(static_cast<std::int64_t>(next + 1)) + u")";
      return set;
    }
    segments.push_back(segment);
  }
  bool sampled = false;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const Segment& s = segments[i];
    const double width = s.right - s.left;
    const double m = width > kEpsilon ? std::clamp((s.middle - s.left) / width, 0.0, 1.0) : 0.5;
    // The left end where it differs from the last one's right end (a hard
    // step), or is the first.
    const bool withStart = gradient.stops.empty() ||
                           !(gradient.stops.back().color == s.leftColor) ||
                           std::fabs(gradient.stops.back().position - s.left) > kEpsilon;
    if (s.blend == 0 && s.coloring == 0) {
      // A straight line each side of the middle: its three points exactly.
      if (withStart) gradient.stops.push_back({s.left, s.leftColor});
      if (m > kEpsilon && m < 1 - kEpsilon && std::fabs(m - 0.5) > kEpsilon) {
        gradient.stops.push_back({s.left + width * m, colorAt(s, 0.5)});
      }
      gradient.stops.push_back({s.right, s.rightColor});
    } else if (s.blend == 5 && s.coloring == 0) {
      // A step: the left colour up to the middle, the right from there.
      if (withStart) gradient.stops.push_back({s.left, s.leftColor});
      gradient.stops.push_back({s.left + width * m, s.leftColor});
      gradient.stops.push_back({s.left + width * m, s.rightColor});
      gradient.stops.push_back({s.right, s.rightColor});
    } else {
      sampled = true;
      addSampledBlend(
          gradient.stops, s.left, s.right,
          [&](double t) { return colorAt(s, blendFactor(s.blend, t, m)); }, withStart);
    }
  }
  orderStops(gradient.stops);
  set.gradients.push_back(std::move(gradient));
  set.readAs = sampled ? u"read as GIMP gradient (curves sampled)" : u"read as GIMP gradient";
  return set;
}

}  // namespace tintgrove::ggr
