#include "gradient/color_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace tintgrove::colorFit {
namespace {

// The sRGB transfer curve, written here from its definition, apart from
// the code's own.
double linearOf(double level) {
  const double code = level / 255.0;
  return code <= 0.04045 ? code / 12.92 : std::pow((code + 0.055) / 1.055, 2.4);
}
double levelOf(double linear) {
  const double code =
      linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
  return code * 255.0;
}

// The value a straight line between the entries takes at x, and the editor's
// level between the stops there; past the ends, the end's.
template <class Point, class Value>
double lineAt(const std::vector<Point>& points, double x, Value value) {
  if (x <= points.front().position) return value(points.front());
  if (x >= points.back().position) return value(points.back());
  const auto after = std::upper_bound(points.begin(), points.end(), x,
                                      [](double at, const Point& p) { return at < p.position; });
  const auto k = static_cast<std::size_t>(after - points.begin()) - 1;
  const double f = (x - points[k].position) / (points[k + 1].position - points[k].position);
  return value(points[k]) + (value(points[k + 1]) - value(points[k])) * f;
}

// How far the entries, blended as POV-Ray blends them, stray from the
// editor's blend of the stops: the worst channel, at many points between
// every two stops.
double measuredDeviation(const std::vector<Stop>& stops, const std::vector<Entry>& entries,
                         int channels, Space space) {
  double worst = 0.0;
  for (std::size_t k = 0; k + 1 < stops.size(); ++k) {
    for (int step = 0; step <= 16; ++step) {
      const double x =
          stops[k].position + (stops[k + 1].position - stops[k].position) * step / 16.0;
      for (int c = 0; c < channels; ++c) {
        const double want =
            lineAt(stops, x, [c](const Stop& stop) { return double{stop.levels[c]}; });
        const double value =
            lineAt(entries, x, [c](const Entry& entry) { return entry.values[c]; });
        const double got = space == Space::linearLight && c < 3 ? levelOf(value) : value * 255.0;
        worst = std::max(worst, std::abs(got - want));
      }
    }
  }
  return worst;
}

std::vector<Stop> randomStops(std::size_t count, unsigned seed, double roughness) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> step(-roughness, roughness);
  std::vector<Stop> stops(count);
  std::array<double, 4> level = {128, 64, 200, 100};
  for (std::size_t i = 0; i < count; ++i) {
    stops[i].position = static_cast<double>(i) / static_cast<double>(count - 1);
    for (int c = 0; c < 4; ++c) {
      level[c] = std::clamp(level[c] + step(random), 0.0, 255.0);
      stops[i].levels[c] = static_cast<float>(std::round(level[c]));
    }
  }
  return stops;
}

// Entries of the stops themselves, every k-th and the last, with their
// values as the fitting's would be.
std::vector<Entry> everyKth(const std::vector<Stop>& stops, std::size_t k, Space space) {
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < stops.size();
       i = i + k < stops.size() || i + 1 == stops.size() ? i + k : stops.size() - 1) {
    Entry entry{static_cast<std::int64_t>(i), stops[i].position, {}};
    for (int c = 0; c < 4; ++c) {
      entry.values[c] = space == Space::linearLight && c < 3 ? linearOf(stops[i].levels[c])
                                                             : stops[i].levels[c] / 255.0;
    }
    entries.push_back(entry);
  }
  return entries;
}

struct Input {
  const char* name;
  std::vector<Stop> stops;
};

std::vector<Input> inputs() {
  std::vector<Input> all;
  all.push_back({"two stops", {{0.0, {0, 0, 0, 0}}, {1.0, {255, 255, 255, 255}}}});
  all.push_back({"smooth 600", randomStops(600, 1, 2.0)});
  all.push_back({"rough 2000", randomStops(2000, 2, 255.0)});
  all.push_back({"walk 1000", randomStops(1000, 3, 12.0)});
  std::vector<Stop> edges = randomStops(300, 4, 40.0);
  for (std::size_t i = 1; i < edges.size(); i += 2) edges[i].position = edges[i - 1].position;
  all.push_back({"sharp edges", edges});
  return all;
}

// The first and the last stop are entries, the positions never go back, the
// limit is never exceeded, and the reported deviation holds.
TEST(ColorFitTest, EndsKeptLimitHeldDeviationBound) {
  for (const Input& input : inputs()) {
    for (const Space space : {Space::linearLight, Space::straight}) {
      for (const int channels : {3, 4}) {
        for (const std::int64_t limit : {2, 3, 17, 256}) {
          const std::string label = std::string(input.name) + " limit " + std::to_string(limit) +
                                    " channels " + std::to_string(channels) +
                                    (space == Space::straight ? " straight" : " linear");
          const Result result = fit(input.stops, channels, space, limit, 0.25);
          ASSERT_GE(result.entries.size(), 2u) << label;
          EXPECT_LE(static_cast<std::int64_t>(result.entries.size()), limit) << label;
          EXPECT_EQ(result.entries.front().stop, 0) << label;
          EXPECT_EQ(result.entries.back().stop, static_cast<std::int64_t>(input.stops.size()) - 1)
              << label;
          for (std::size_t e = 1; e < result.entries.size(); ++e) {
            EXPECT_LE(result.entries[e - 1].position, result.entries[e].position) << label;
          }
          const double measured = measuredDeviation(input.stops, result.entries, channels, space);
          EXPECT_LE(measured, result.deviation + 0.01) << label;
          // Measured between the points the deviation was found at, a
          // little less may show.
          EXPECT_GE(measured, result.deviation * 0.99 - 0.5) << label;
        }
      }
    }
  }
}

// Chosen to keep the largest deviation small, the entries do at least as well
// as keeping every k-th stop in as many entries.
TEST(ColorFitTest, AtLeastAsGoodAsEveryKthStop) {
  for (const Input& input : inputs()) {
    for (const Space space : {Space::linearLight, Space::straight}) {
      for (const std::size_t k : {2u, 3u, 8u, 40u}) {
        const std::vector<Entry> kept = everyKth(input.stops, k, space);
        if (kept.size() < 2 || kept.size() >= input.stops.size()) continue;
        const auto limit = static_cast<std::int64_t>(kept.size());
        const Result result = fit(input.stops, 3, space, limit, 0.0);
        const double fitted = measuredDeviation(input.stops, result.entries, 3, space);
        const double everyK = measuredDeviation(input.stops, kept, 3, space);
        EXPECT_LE(fitted, everyK + 0.01)
            << input.name << " every " << k << (space == Space::straight ? " straight" : "");
      }
    }
  }
}

// Black to white in linear light: entries are added between the two stops
// until POV-Ray's blend is within the aim, at their positions the editor's
// colour; with room enough the limit does not set it.
TEST(ColorFitTest, EntriesAddedWhereLinearLightParts) {
  const std::vector<Stop> stops = {{0.0, {0, 0, 0, 0}}, {1.0, {255, 255, 255, 0}}};
  const Result result = fit(stops, 3, Space::linearLight, 256, 0.25);
  EXPECT_FALSE(result.limited);
  EXPECT_GT(result.entries.size(), 10u);
  EXPECT_LE(result.deviation, 0.3);
  EXPECT_LE(measuredDeviation(stops, result.entries, 3, Space::linearLight), 0.3);
  for (const Entry& entry : result.entries) {
    EXPECT_NEAR(levelOf(entry.values[0]), 255.0 * entry.position, 1e-4);
  }
  // Without room for them, the two stops alone: a quarter of the way the
  // line in linear light is 73 levels too bright.
  const Result two = fit(stops, 3, Space::linearLight, 2, 0.25);
  EXPECT_TRUE(two.limited);
  ASSERT_EQ(two.entries.size(), 2u);
  EXPECT_NEAR(two.deviation, 73.0, 1.0);
  // Straight, the two stops are the blend already.
  const Result straight = fit(stops, 3, Space::straight, 256, 0.0);
  EXPECT_EQ(straight.entries.size(), 2u);
  EXPECT_FALSE(straight.limited);
}

// A sharp edge (two stops at one position) stays sharp where the limit allows;
// stops between its two sides never show and are left out.
TEST(ColorFitTest, SharpEdges) {
  const std::vector<Stop> stops = {{0.0, {0, 0, 0, 0}},
                                   {0.5, {0, 0, 0, 0}},
                                   {0.5, {90, 90, 90, 0}},
                                   {0.5, {255, 255, 255, 0}},
                                   {1.0, {255, 255, 255, 0}}};
  const Result result = fit(stops, 3, Space::linearLight, 256, 0.25);
  ASSERT_EQ(result.entries.size(), 4u);
  EXPECT_EQ(result.entries[1].stop, 1);
  EXPECT_EQ(result.entries[2].stop, 3);
  EXPECT_LE(result.deviation, 0.3);
}

}  // namespace
}  // namespace tintgrove::colorFit
