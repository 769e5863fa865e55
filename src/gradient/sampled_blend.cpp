#include "gradient/sampled_blend.h"

#include <algorithm>
#include <cmath>

namespace tintgrove {

namespace {

// Half a level of 255, a little less: what the kept entries may miss by.
constexpr double kTolerance = 0.45 / 255;
// Narrower than this is finer than an include's positions (three decimals)
// can tell apart.
constexpr double kNarrowest = 1.0 / 2048;

double channelGap(const Rgba& a, const Rgba& b) {
  return std::max(
      {std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b), std::fabs(a.a - b.a)});
}

Rgba mix(const Rgba& a, const Rgba& b, double f) {
  return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f,
          a.a + (b.a - a.a) * f};
}

// The points of [t0, t1] (at0 and at1 their colours) that a straight line
// needs, t1 included: the interval halved while the line misses the curve
// at any of a few points inside it.
void refine(const std::function<Rgba(double)>& at, double t0, const Rgba& at0, double t1,
            const Rgba& at1, std::vector<std::pair<double, Rgba>>& points) {
  bool close = t1 - t0 <= kNarrowest;
  for (int k = 1; k < 8 && !close; ++k) {
    const double f = k / 8.0;
    if (channelGap(at(t0 + (t1 - t0) * f), mix(at0, at1, f)) > kTolerance) break;
    if (k == 7) close = true;
  }
  if (close) {
    points.emplace_back(t1, at1);
    return;
  }
  const double middle = (t0 + t1) / 2;
  const Rgba atMiddle = at(middle);
  refine(at, t0, at0, middle, atMiddle, points);
  refine(at, middle, atMiddle, t1, at1, points);
}

}  // namespace

void addSampledBlend(std::vector<ColorStop>& stops, double from, double to,
                     const std::function<Rgba(double)>& at, bool withStart) {
  std::vector<std::pair<double, Rgba>> points;
  const Rgba start = at(0);
  points.emplace_back(0.0, start);
  // Four quarters to begin with, so that a curve that returns to its start
  // colour is not taken for a line.
  Rgba last = start;
  for (int q = 1; q <= 4; ++q) {
    const Rgba end = at(q / 4.0);
    refine(at, (q - 1) / 4.0, last, q / 4.0, end, points);
    last = end;
  }
  // A quarter that lies on the line between its neighbours is no entry of
  // its own.
  std::vector<std::pair<double, Rgba>> kept;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (!kept.empty() && i + 1 < points.size()) {
      const auto& [t0, c0] = kept.back();
      const auto& [t2, c2] = points[i + 1];
      const double f = (points[i].first - t0) / (t2 - t0);
      if (channelGap(points[i].second, mix(c0, c2, f)) < 1e-9) continue;
    }
    kept.push_back(points[i]);
  }
  points = std::move(kept);
  for (std::size_t i = withStart ? 0 : 1; i < points.size(); ++i) {
    stops.push_back({from + (to - from) * points[i].first, points[i].second});
  }
}

void hsvOf(const Rgba& color, double& h, double& s, double& v) {
  const double high = std::max({color.r, color.g, color.b});
  const double low = std::min({color.r, color.g, color.b});
  v = high;
  const double delta = high - low;
  s = high > 0 ? delta / high : 0;
  if (delta <= 0) {
    h = 0;
    return;
  }
  if (high == color.r) {
    h = (color.g - color.b) / delta;
  } else if (high == color.g) {
    h = 2 + (color.b - color.r) / delta;
  } else {
    h = 4 + (color.r - color.g) / delta;
  }
  h /= 6;
  if (h < 0) h += 1;
}

}  // namespace tintgrove
