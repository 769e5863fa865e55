#include "gradient/sampled_blend.h"

#include <algorithm>
#include <cmath>

namespace tintgrove {

namespace {

constexpr int kSamples = 256;
// Half a level of 255, a little less: what the kept entries may miss by.
constexpr double kTolerance = 0.45 / 255;

double channelGap(const Rgba& a, const Rgba& b) {
  return std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b),
                   std::fabs(a.a - b.a)});
}

Rgba mix(const Rgba& a, const Rgba& b, double f) {
  return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f,
          a.a + (b.a - a.a) * f};
}

// Keeps samples[first..last] as few as the tolerance allows (split where
// the straight line misses most).
void keep(const std::vector<Rgba>& samples, int first, int last, std::vector<bool>& kept) {
  if (last - first < 2) return;
  double worst = 0;
  int at = first;
  for (int i = first + 1; i < last; ++i) {
    const double f = static_cast<double>(i - first) / (last - first);
    const double gap = channelGap(samples[i], mix(samples[first], samples[last], f));
    if (gap > worst) {
      worst = gap;
      at = i;
    }
  }
  if (worst <= kTolerance) return;
  kept[at] = true;
  keep(samples, first, at, kept);
  keep(samples, at, last, kept);
}

}  // namespace

void addSampledBlend(std::vector<ColorStop>& stops, double from, double to,
                     const std::function<Rgba(double)>& at, bool withStart) {
  std::vector<Rgba> samples(kSamples + 1);
  for (int i = 0; i <= kSamples; ++i) samples[i] = at(static_cast<double>(i) / kSamples);
  std::vector<bool> kept(kSamples + 1, false);
  kept[0] = kept[kSamples] = true;
  keep(samples, 0, kSamples, kept);
  for (int i = withStart ? 0 : 1; i <= kSamples; ++i) {
    if (kept[i]) stops.push_back({from + (to - from) * i / kSamples, samples[i]});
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
