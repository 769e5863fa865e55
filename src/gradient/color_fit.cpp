#include "gradient/color_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace tintgrove::colorFit {

namespace {

// Between two points whose colours differ by at most this many levels, a
// straight line in linear light strays from the straight sRGB one by at most
// 0.03 levels (worst just above black, where the sRGB curve bends).
constexpr double kPointStep = 2.0;
// The most points added between the stops to follow the sRGB line; past it
// the step grows, so that no gradient costs more than this.
constexpr double kMostPoints = 1 << 18;
// Coarse points, for a first search: where it ends this far off, the fine
// points are not searched.
constexpr double kCoarseStep = 24.0;
constexpr double kCoarseEnough = 20.0;

// The largest change of a colour channel between two stops, in levels.
double largestChange(const Stop& a, const Stop& b) {
  double change = 0.0;
  for (int c = 0; c < 3; ++c) {
    change = std::max(change, std::abs(static_cast<double>(b.levels[c]) - a.levels[c]));
  }
  return change;
}

// The sRGB curve's bend: codes up to this are linear light times 12.92.
constexpr double kLinearCodes = 0.04045;

// Linear light of the 256 whole levels, worked out once: every stop's
// colour is one, and the finer table below is made from them.
const std::array<double, 256>& wholeLevels() {
  static const auto made = [] {
    std::array<double, 256> levels{};
    for (std::size_t k = 0; k < levels.size(); ++k) {
      levels[k] = linearOfLevel(static_cast<double>(k));
    }
    return levels;
  }();
  return made;
}

// Linear light of sRGB levels, every 1/8 level, read between its points:
// the bands below ask for it at every point in every round of the search.
// Between two whole levels the curve is followed by the cubic through both
// with the curve's own slopes there (its slope is 2.4 times its value over
// level + 14.025, no power needed): within 1e-11 of it, but for the level
// where the curve's linear part ends, worked out.
class LinearOfLevel {
 public:
  static constexpr int kPerLevel = 8;
  LinearOfLevel() : table_(255 * kPerLevel + 2) {
    const std::array<double, 256>& whole = wholeLevels();
    const auto slope = [&](std::size_t k) {
      const double level = static_cast<double>(k);
      return level / 255.0 <= kLinearCodes ? 1.0 / (12.92 * 255.0)
                                           : 2.4 * whole[k] / (level + 0.055 * 255.0);
    };
    for (std::size_t k = 0; k < 255; ++k) {
      const bool bend = static_cast<double>(k) / 255.0 <= kLinearCodes &&
                        static_cast<double>(k + 1) / 255.0 > kLinearCodes;
      const double f0 = whole[k], f1 = whole[k + 1], d0 = slope(k), d1 = slope(k + 1);
      for (int i = 0; i < kPerLevel; ++i) {
        const double u = static_cast<double>(i) / kPerLevel;
        double value;
        if (i == 0) {
          value = f0;
        } else if (bend) {
          value = linearOfLevel(static_cast<double>(k) + u);
        } else {
          const double u2 = u * u, u3 = u2 * u;
          value = (2 * u3 - 3 * u2 + 1) * f0 + (u3 - 2 * u2 + u) * d0 + (3 * u2 - 2 * u3) * f1 +
                  (u3 - u2) * d1;
        }
        table_[k * kPerLevel + static_cast<std::size_t>(i)] = value;
      }
    }
    table_[255 * kPerLevel] = table_[255 * kPerLevel + 1] = whole[255];
  }
  // Below 0 and above 255 no value of a blend can stray: -1 and 2 leave it
  // free.
  double operator()(double level) const {
    if (!(level >= 0.0)) return -1.0;
    if (level > 255.0) return 2.0;
    return within(level);
  }
  // The same for a band's edge: there, below 0 and above 255, 0 and 1 leave
  // it as free, as no line between points of values from 0 to 1 passes
  // them (and no number reads as 0).
  double edge(double level) const { return within(std::min(level > 0.0 ? level : 0.0, 255.0)); }

 private:
  double within(double level) const {
    const double at = level * kPerLevel;
    const int below = static_cast<int>(at);
    const double fraction = at - below;
    return table_[below] + (table_[below + 1] - table_[below]) * fraction;
  }

  friend class LevelOfLinear;
  std::vector<double> table_;
};

const LinearOfLevel& linearTable() {
  static const LinearOfLevel table;
  return table;
}

// The linear light of a stop's level, exactly: a whole level, as every
// code's is, from the table of the 256.
double stopLinear(double level) {
  if (level >= 0.0 && level <= 255.0 && level == std::floor(level)) {
    return wholeLevels()[static_cast<std::size_t>(level)];
  }
  return linearOfLevel(level);
}

// sRGB levels of linear light from 0 to 1, every 1/1024, and from 0 to
// 0.02, where the curve bends most, every 1/65536, read between their
// points (within 0.004 levels): what a line of entries strays is measured at
// every point. Both are made by reading the table of linear light above
// backwards, no power needed; up to 0.0031308 the curve is a straight line.
class LevelOfLinear {
 public:
  static constexpr int kSteps = 1024;
  static constexpr int kDarkSteps = 65536;
  static constexpr double kDark = 0.02;
  LevelOfLinear()
      : table_(inverse(kSteps, kSteps + 2)),
        dark_(inverse(kDarkSteps, static_cast<std::size_t>(kDark * kDarkSteps) + 2)) {}
  double operator()(double linear) const {
    if (!(linear > 0.0031308)) return linear * (12.92 * 255.0);
    if (linear >= 1.0) return levelOfLinear(linear);
    return linear > kDark ? read(table_, linear * kSteps) : read(dark_, linear * kDarkSteps);
  }

 private:
  static double read(const std::vector<double>& table, double at) {
    const int below = static_cast<int>(at);
    const double fraction = at - below;
    return table[below] + (table[below + 1] - table[below]) * fraction;
  }
  // The levels of linear light 0, 1/steps, 2/steps and on, `size` of them.
  static std::vector<double> inverse(int steps, std::size_t size) {
    const std::vector<double>& linear = linearTable().table_;
    const std::size_t last = 255 * LinearOfLevel::kPerLevel;
    std::vector<double> levels(size);
    std::size_t k = 0;
    for (std::size_t i = 0; i < size; ++i) {
      const double value = std::min(1.0, static_cast<double>(i) / steps);
      while (k + 1 < last && linear[k + 1] < value) ++k;
      const double fraction =
          std::clamp((value - linear[k]) / (linear[k + 1] - linear[k]), 0.0, 1.0);
      levels[i] = (static_cast<double>(k) + fraction) / LinearOfLevel::kPerLevel;
    }
    return levels;
  }

  std::vector<double> table_;
  std::vector<double> dark_;
};

const LevelOfLinear& levelTable() {
  static const LevelOfLinear table;
  return table;
}

// A point the blend is checked at and an entry may stand on: a stop or a
// point added between two.
struct Point {
  double x = 0.0;                  // its position, a sharp edge's second side a hair later
  std::int64_t stop = -1;          // the stop it is, or -1
  double position = 0.0;           // what the include writes
  std::array<float, 4> levels{};   // the editor's blend here
  std::array<double, 4> values{};  // the entry's values here
};

// The points of a gradient's stops, those between them `step` levels apart
// at most in linear light, walked in order.
class PointWalk {
 public:
  PointWalk(const std::vector<Stop>& stops, int channels, Space space)
      : stops_(stops), channels_(channels), space_(space) {
    // Of stops at one position only the first and the last show: one side
    // of the edge each.
    for (std::size_t i = 0; i < stops.size(); ++i) {
      const std::size_t n = shown_.size();
      if (n >= 2 && stops[shown_[n - 1]].position == stops[i].position &&
          stops[shown_[n - 2]].position == stops[i].position) {
        shown_.back() = i;
      } else {
        shown_.push_back(i);
      }
    }
  }

  bool linearLight(int channel) const { return space_ == Space::linearLight && channel < 3; }
  // The smallest step that adds at most `most` points.
  double stepFor(double step, double most) const {
    if (space_ != Space::linearLight) return step;
    double totalChange = 0.0;
    for (std::size_t k = 1; k < shown_.size(); ++k) {
      totalChange += largestChange(stops_[shown_[k - 1]], stops_[shown_[k]]);
    }
    return std::max(step, totalChange / most);
  }
  // How many points there are `step` apart.
  std::size_t count(double step) const {
    std::size_t count = shown_.size();
    for (std::size_t k = 1; space_ == Space::linearLight && k < shown_.size(); ++k) {
      count += added(stops_[shown_[k - 1]], stops_[shown_[k]], step);
    }
    return count;
  }
  // The levels' range: no entry can stray further.
  double range() const {
    float low = std::numeric_limits<float>::max(), high = std::numeric_limits<float>::lowest();
    for (const std::size_t i : shown_) {
      for (int c = 0; c < channels_; ++c) {
        low = std::min(low, stops_[i].levels[c]);
        high = std::max(high, stops_[i].levels[c]);
      }
    }
    return shown_.empty() ? 0.0 : static_cast<double>(high) - low;
  }

  // Calls `take` with every point, `step` levels apart at most; with the
  // entries' values at them where `Values` (measuring needs only the levels).
  template <bool Values = true, class Take>
  void walk(double step, Take&& take) const {
    const LinearOfLevel* table = Values ? &linearTable() : nullptr;
    Point point;
    for (std::size_t k = 0; k < shown_.size(); ++k) {
      const Stop& stop = stops_[shown_[k]];
      const auto index = static_cast<std::int64_t>(shown_[k]);
      if (k > 0) {
        const Stop& before = stops_[shown_[k - 1]];
        if (before.position == stop.position) {
          // The edge's second side, a hair to the right: a line that passes
          // it must pass both sides.
          point.x += std::max(1.0, std::abs(stop.position)) * 1e-12;
          set<Values>(point, stop, index, table);
          take(point);
          continue;
        }
        const std::size_t between = space_ == Space::linearLight ? added(before, stop, step) : 0;
        for (std::size_t j = 1; j <= between; ++j) {
          const double f = static_cast<double>(j) / static_cast<double>(between + 1);
          Stop at;
          at.position = before.position + (stop.position - before.position) * f;
          for (int c = 0; c < 4; ++c) {
            at.levels[c] =
                static_cast<float>(before.levels[c] + (stop.levels[c] - before.levels[c]) * f);
          }
          point.x = at.position;
          set<Values>(point, at, -1, table);
          take(point);
        }
      }
      point.x = stop.position;
      set<Values>(point, stop, index, table);
      take(point);
    }
  }

 private:
  static std::size_t added(const Stop& before, const Stop& stop, double step) {
    if (before.position == stop.position) return 0;
    return static_cast<std::size_t>(
        std::max(0.0, std::ceil(largestChange(before, stop) / step) - 1));
  }
  template <bool Values>
  void set(Point& point, const Stop& stop, std::int64_t index, const LinearOfLevel* table) const {
    point.stop = index;
    point.position = stop.position;
    point.levels = stop.levels;
    if (!Values) return;
    // A stop's own value exactly; one between stops from the table, within
    // 1e-8 of it.
    for (int c = 0; c < channels_; ++c) {
      const double level = stop.levels[c];
      point.values[c] = !linearLight(c) ? level / 255.0
                        : index >= 0    ? stopLinear(level)
                                        : (*table)(level);
    }
  }

  const std::vector<Stop>& stops_;
  int channels_;
  Space space_;
  std::vector<std::size_t> shown_;
};

class Fitter {
 public:
  // The points are kept packed, what the passes read and no more: a stop's
  // index and position are found again for the few entries chosen.
  Fitter(const PointWalk& walk, int channels, Space space, double step)
      : walk_(walk), channels_(channels), space_(space), step_(step) {
    const std::size_t n = walk.count(step);
    const auto width = static_cast<std::size_t>(channels);
    xValues_.reserve(n * (1 + width));
    levels_.reserve(n * width);
    walk.walk(step, [&](const Point& point) {
      xValues_.push_back(point.x);
      xValues_.insert(xValues_.end(), point.values.begin(), point.values.begin() + channels);
      levels_.insert(levels_.end(), point.levels.begin(), point.levels.begin() + channels);
    });
  }

  // The entries needed within `tolerance` levels, past `limit` no longer
  // counted (then `estimate` tells how many the whole pass would have
  // needed, from how far it got); their points in `chosen` where given.
  std::int64_t entriesWithin(double tolerance, std::int64_t limit, std::vector<std::size_t>* chosen,
                             double* estimate = nullptr) const;

  // The points of the given numbers, in increasing order, as made.
  std::vector<Point> points(const std::vector<std::size_t>& numbers) const {
    std::vector<Point> found;
    found.reserve(numbers.size());
    std::size_t number = 0;
    auto wanted = numbers.begin();
    walk_.walk(step_, [&](const Point& point) {
      if (wanted != numbers.end() && *wanted == number) {
        found.push_back(point);
        ++wanted;
      }
      ++number;
    });
    return found;
  }

 private:
  template <int Channels, bool Linear>
  std::int64_t pass(double tolerance, std::int64_t limit, std::vector<std::size_t>* chosen,
                    double* estimate) const;

  const PointWalk& walk_;
  int channels_;
  Space space_;
  double step_;
  std::vector<double> xValues_;  // per point its x, then its values
  std::vector<float> levels_;    // per point its levels
};

// How far a line of entries (points, in order) strays from the editor's
// blend, at most, in levels, worked out rather than sampled. Between two
// neighbouring stops or entries the editor's level and the entries' value
// are both straight lines; in linear light the level POV-Ray shows, the
// sRGB curve of that value, bends one way only (its slope never grows), so
// the difference is largest at the ends or where the curve's slope equals
// the ratio of the two lines' slopes, one power to find, and smallest at the
// ends. The level table's 0.004 levels are added.
double strayOf(const std::vector<Point>& line, const PointWalk& walk, int channels) {
  // The sRGB curve's slope, in levels per unit of linear light: 12.92 * 255
  // on its straight part, and its power part's from the level it gives.
  constexpr double kStraightPart = 0.0031308;
  constexpr double kPowerSlope = 255.0 * 1.055 * 5.0 / 12.0;
  const auto slopeAt = [](double value, double level) {
    return value > kStraightPart ? (5.0 / 12.0) * (level + 0.055 * 255.0) / value : 12.92 * 255.0;
  };
  struct Mark {
    double x = 0.0;
    bool edge = false;  // the second side of a sharp edge: nothing shows between it and the first
    std::array<double, 4> editor{}, value{}, shown{};  // levels, entries' values, shown levels
  };
  const LevelOfLinear& levels = levelTable();
  double worst = 0.0;
  bool linear = false;
  Mark last, stop;
  bool started = false;
  const auto mark = [&](Mark& m) {
    for (int c = 0; c < channels; ++c) {
      m.shown[c] = walk.linearLight(c) ? levels(m.value[c]) : m.value[c] * 255.0;
      worst = std::max(worst, std::abs(m.shown[c] - m.editor[c]));
      if (!started || m.edge || !walk.linearLight(c) || !(m.x > last.x)) continue;
      linear = true;
      // Where in between the sRGB curve's slope is the ratio of the slopes.
      const double valueRise = m.value[c] - last.value[c];
      const double editorRise = m.editor[c] - last.editor[c];
      const double ratio = editorRise / valueRise;
      if (!(ratio > 0.0) || !std::isfinite(ratio)) continue;
      if ((slopeAt(last.value[c], last.shown[c]) - ratio) *
              (slopeAt(m.value[c], m.shown[c]) - ratio) >=
          0.0) {
        continue;
      }
      const double t = kPowerSlope / ratio;
      const double root = std::pow(t, 5.0 / 7.0);
      double value = root * t;
      double shown = (1.055 * root - 0.055) * 255.0;
      if (value <= kStraightPart) {
        value = kStraightPart;
        shown = kStraightPart * 12.92 * 255.0;
      }
      const double f = (value - last.value[c]) / valueRise;
      if (!(f > 0.0 && f < 1.0)) continue;
      worst = std::max(worst, std::abs(shown - (last.editor[c] + editorRise * f)));
    }
    last = m;
    started = true;
  };
  std::size_t next = 0;  // the first entry not yet marked
  double stopPosition = 0.0;
  walk.walk<false>(std::numeric_limits<double>::infinity(), [&](const Point& point) {
    // The entries before this stop, the editor's blend there read between
    // the stop before and this one.
    while (started && next < line.size() && line[next].x < point.x) {
      Mark m;
      m.x = line[next].x;
      const double f = (m.x - stop.x) / (point.x - stop.x);
      for (int c = 0; c < channels; ++c) {
        m.editor[c] = stop.editor[c] + (point.levels[c] - stop.editor[c]) * f;
        m.value[c] = line[next].values[c];
      }
      mark(m);
      ++next;
    }
    // The stop, the entries' line read between the entries about it.
    Mark m;
    m.x = point.x;
    m.edge = started && point.position == stopPosition;
    stopPosition = point.position;
    const bool onEntry = next < line.size() && line[next].x == point.x;
    const Point& right = line[std::min(next, line.size() - 1)];
    const Point& left = next > 0 ? line[next - 1] : right;
    const double f = onEntry || !(right.x > left.x)
                         ? 1.0
                         : std::clamp((point.x - left.x) / (right.x - left.x), 0.0, 1.0);
    for (int c = 0; c < channels; ++c) {
      m.editor[c] = point.levels[c];
      m.value[c] = left.values[c] + (right.values[c] - left.values[c]) * f;
    }
    if (onEntry) ++next;
    mark(m);
    stop = m;
  });
  return worst + (linear ? 0.004 : 0.0);
}

std::int64_t Fitter::entriesWithin(double tolerance, std::int64_t limit,
                                   std::vector<std::size_t>* chosen, double* estimate) const {
  const bool linear = space_ == Space::linearLight;
  if (channels_ == 3) {
    return linear ? pass<3, true>(tolerance, limit, chosen, estimate)
                  : pass<3, false>(tolerance, limit, chosen, estimate);
  }
  if (channels_ == 4) {
    return linear ? pass<4, true>(tolerance, limit, chosen, estimate)
                  : pass<4, false>(tolerance, limit, chosen, estimate);
  }
  return linear ? pass<0, true>(tolerance, limit, chosen, estimate)
                : pass<0, false>(tolerance, limit, chosen, estimate);
}

template <int Channels, bool Linear>
std::int64_t Fitter::pass(double tolerance, std::int64_t limit, std::vector<std::size_t>* chosen,
                          double* estimate) const {
  const int channels = Channels > 0 ? Channels : channels_;
  const auto width = static_cast<std::size_t>(channels);
  const std::size_t n = xValues_.size() / (width + 1);
  // Point j's x, values and levels.
  const auto xOf = [&](std::size_t j) { return xValues_[j * (width + 1)]; };
  const auto valuesOf = [&](std::size_t j) { return &xValues_[j * (width + 1) + 1]; };
  const auto levelsOf = [&](std::size_t j) { return &levels_[j * width]; };
  if (chosen != nullptr) chosen->assign(1, 0);
  std::int64_t count = 1;
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  const LinearOfLevel& table = linearTable();
  // From each entry, the line runs as far as one straight line from it can
  // stay within every point's band: the slopes that do form a range that
  // narrows point by point (its lower and upper end per channel). The
  // farthest point whose own slope still lies in that range is the next
  // entry.
  std::size_t from = 0;
  while (from + 1 < n) {
    const double startX = xOf(from);
    const double* const startValues = valuesOf(from);
    double lowest[4] = {-kInfinity, -kInfinity, -kInfinity, -kInfinity};
    double highest[4] = {kInfinity, kInfinity, kInfinity, kInfinity};
    std::size_t reach = from + 1;
    for (std::size_t j = from + 1; j < n; ++j) {
      const double* const values = valuesOf(j);
      const float* const levels = levelsOf(j);
      const double perX = 1.0 / (xOf(j) - startX);
      bool inside = true;
      bool open = true;
      const auto channel = [&](int c) {
        const double slope = (values[c] - startValues[c]) * perX;
        inside &= (slope >= lowest[c]) & (slope <= highest[c]);
        double low, high;
        if (Linear && c < 3) {
          low = table.edge(levels[c] - tolerance);
          high = table.edge(levels[c] + tolerance);
        } else {
          low = (levels[c] - tolerance) * (1.0 / 255.0);
          high = (levels[c] + tolerance) * (1.0 / 255.0);
        }
        lowest[c] = std::max(lowest[c], (low - startValues[c]) * perX);
        highest[c] = std::min(highest[c], (high - startValues[c]) * perX);
        open &= lowest[c] <= highest[c];
      };
      // Written out for three and four channels: this is the loop every
      // pass spends its time in.
      if (Channels > 0) {
        channel(0), channel(1), channel(2);
        if (Channels > 3) channel(3);
      } else {
        for (int c = 0; c < channels; ++c) channel(c);
      }
      if (inside) reach = j;
      if (!open) break;
    }
    from = reach;
    ++count;
    if (chosen != nullptr) chosen->push_back(from);
    if (count > limit) break;
  }
  if (estimate != nullptr) {
    *estimate = from + 1 < n ? static_cast<double>(count) * static_cast<double>(n - 1) /
                                   static_cast<double>(std::max<std::size_t>(from, 1))
                             : static_cast<double>(count);
  }
  return count;
}

}  // namespace

double linearOfLevel(double level) {
  const double code = level / 255.0;
  return code <= 0.04045 ? code / 12.92 : std::pow((code + 0.055) / 1.055, 2.4);
}

double levelOfLinear(double linear) {
  const double code =
      linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
  return code * 255.0;
}

namespace {

// The line of entries a search chose, and by what tolerance.
struct Search {
  std::vector<Point> line;
  double tolerance = 0.0;
  bool limited = false;
};

Search search(const Fitter& fitter, std::int64_t limit, double aim, double range) {
  Search found;
  found.tolerance = aim;
  std::vector<std::size_t> chosen, tried;
  double needed = 0.0;
  if (fitter.entriesWithin(aim, limit, &chosen, &needed) > limit) {
    // Fewer entries never stray less: the smallest tolerance that fits lies
    // between one known too small and one known enough. Each pass that does
    // not fit tells from how far it got about how many entries it would have
    // needed, and near the answer the entries needed fall about as the
    // tolerance to the power 0.7: the next tolerance tried is where that
    // puts the limit, kept well inside the interval so that it always
    // narrows. A pass that needs more entries than the limit stops there,
    // so the ones far too small cost a fraction of a pass.
    chosen.clear();
    const double most = std::max(aim, range + 0.01);
    const double wanted = static_cast<double>(limit);
    double tooSmall = aim, neededSmall = needed;
    double enough = most, neededEnough = 0.0;
    bool enoughTried = false;
    const auto closeEnough = [](double low, double high) {
      // To 1% or 0.005 levels: what the line chosen reaches is measured after.
      return high - low <= 0.005 + 0.01 * high;
    };
    while (!closeEnough(tooSmall, enough)) {
      double next;
      if (!enoughTried) {
        next = tooSmall * std::clamp(1.1 * std::pow(neededSmall / wanted, 1.5), 1.25, 16.0);
        next = std::max(next, 0.05);
      } else {
        // Between the two, where the line through them in logarithms puts
        // the limit.
        const double slope = std::log(neededEnough / neededSmall) / std::log(enough / tooSmall);
        next = slope < 0.0 ? tooSmall * std::exp(std::log(wanted / neededSmall) / slope)
                           : (tooSmall + enough) / 2;
        const double margin = 0.15 * (enough - tooSmall);
        next = std::clamp(next, tooSmall + margin, enough - margin);
        // Just under the one known enough, a pass that does not fit ends
        // the search.
        const double step = 0.95 * (0.005 + 0.01 * enough);
        if (next > enough - step) next = std::max(tooSmall + margin, enough - step);
      }
      if (next >= most) {
        enough = most;
        enoughTried = true;
        neededEnough = std::min(2.0, wanted - 0.5);
        chosen.clear();
        continue;
      }
      const std::int64_t count = fitter.entriesWithin(next, limit, &tried, &needed);
      if (count > limit) {
        tooSmall = next;
        neededSmall = std::max(needed, wanted + 0.5);
      } else {
        enough = next;
        enoughTried = true;
        neededEnough = std::min(static_cast<double>(count), wanted - 0.5);
        chosen.swap(tried);
      }
    }
    found.tolerance = enough;
    found.limited = true;
    if (chosen.empty()) fitter.entriesWithin(enough, limit, &chosen);
  }
  found.line = fitter.points(chosen);
  return found;
}

}  // namespace

Result fit(const std::vector<Stop>& stops, int channels, Space space, std::int64_t limit,
           double aim) {
  Result result;
  if (stops.empty()) return result;
  const PointWalk walk(stops, channels, space);
  const double range = walk.range();
  const double fine = walk.stepFor(kPointStep, kMostPoints);
  // Far off the editor's blend (more stops than entries can follow), the
  // fine points change nothing that shows: coarse ones choose the entries,
  // the fine ones measure them.
  Search found;
  bool searched = false;
  // Only where the coarse points are fewer by half is a first search on
  // them worth its pass.
  if (space == Space::linearLight && fine < kCoarseStep &&
      2 * walk.count(kCoarseStep) < walk.count(fine)) {
    found = search(Fitter(walk, channels, space, kCoarseStep), limit, aim, range);
    searched = found.limited && found.tolerance >= kCoarseEnough;
  }
  if (!searched) found = search(Fitter(walk, channels, space, fine), limit, aim, range);
  result.entries.reserve(found.line.size());
  for (const Point& point : found.line) {
    result.entries.push_back({point.stop, point.position, point.values});
  }
  result.limited = found.limited;
  // What the entries reach may be well within the tolerance they were
  // chosen by.
  result.deviation = strayOf(found.line, walk, channels);
  return result;
}

}  // namespace tintgrove::colorFit
