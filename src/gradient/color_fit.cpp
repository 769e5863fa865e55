#include "gradient/color_fit.h"

#include <algorithm>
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
// How far a straight line in linear light strays from the sRGB one between
// two points `step` levels apart, at most (measured: 0.03 at 2, 0.11 at 4,
// 0.40 at 8, 1.43 at 16).
double strayOfStep(double step) { return 0.0075 * step * step; }

// The largest change of a colour channel between two stops, in levels.
double largestChange(const Stop& a, const Stop& b) {
  double change = 0.0;
  for (int c = 0; c < 3; ++c) {
    change = std::max(change, std::abs(static_cast<double>(b.levels[c]) - a.levels[c]));
  }
  return change;
}

// Linear light of sRGB levels, every 1/32 level, read between its points:
// the bands below ask for it at every point in every round of the search.
class LinearOfLevel {
 public:
  static constexpr int kPerLevel = 32;
  LinearOfLevel() : table_(255 * kPerLevel + 2) {
    for (std::size_t i = 0; i < table_.size(); ++i) {
      table_[i] = linearOfLevel(std::min(255.0, static_cast<double>(i) / kPerLevel));
    }
  }
  // Below 0 and above 255 no value of a blend can stray: -1 and 2 leave it
  // free.
  double operator()(double level) const {
    if (level < 0.0) return -1.0;
    if (level > 255.0) return 2.0;
    const double at = level * kPerLevel;
    const auto below = static_cast<std::size_t>(at);
    const double fraction = at - static_cast<double>(below);
    return table_[below] + (table_[below + 1] - table_[below]) * fraction;
  }

 private:
  std::vector<double> table_;
};

const LinearOfLevel& linearTable() {
  static const LinearOfLevel table;
  return table;
}

// A point the blend is checked at and an entry may stand on: a stop or a
// point added between two.
struct Point {
  double x = 0.0;              // its position, a sharp edge's second side a hair later
  std::int64_t stop = -1;      // the stop it is, or -1
  double position = 0.0;       // what the include writes
  std::array<float, 4> levels{};   // the editor's blend here
  std::array<double, 4> values{};  // the entry's values here
};

class Fitter {
 public:
  Fitter(const std::vector<Stop>& stops, int channels, Space space)
      : channels_(channels), space_(space) {
    addPoints(stops);
  }

  // The entries needed within `tolerance` levels, past `limit` no longer
  // counted; their points in `chosen` where given.
  std::int64_t entriesWithin(double tolerance, std::int64_t limit,
                             std::vector<std::size_t>* chosen) const;

  // How far the line through the `chosen` points strays from the editor's
  // blend at the points, at most, in levels.
  double strayAtPoints(const std::vector<std::size_t>& chosen) const;

  const std::vector<Point>& points() const { return points_; }
  // Where the added points alone stray, at most.
  double pointStray() const { return space_ == Space::linearLight ? strayOfStep(step_) : 0.0; }
  // No entry can stray further than the levels' own range.
  double range() const { return range_; }

 private:
  bool linearLight(int channel) const { return space_ == Space::linearLight && channel < 3; }
  double valueOf(double level, int channel) const {
    return linearLight(channel) ? linearOfLevel(level) : level / 255.0;
  }
  double bandValue(double level, int channel) const {
    return linearLight(channel) ? linearTable()(level) : level / 255.0;
  }
  void addPoint(const Stop& stop, std::int64_t index, double x);
  void addPoints(const std::vector<Stop>& stops);

  int channels_;
  Space space_;
  double step_ = kPointStep;
  double range_ = 0.0;
  std::vector<Point> points_;
};

void Fitter::addPoint(const Stop& stop, std::int64_t index, double x) {
  Point point;
  point.x = x;
  point.stop = index;
  point.position = stop.position;
  point.levels = stop.levels;
  for (int c = 0; c < channels_; ++c) point.values[c] = valueOf(stop.levels[c], c);
  points_.push_back(point);
}

void Fitter::addPoints(const std::vector<Stop>& stops) {
  // Of stops at one position only the first and the last show: one side
  // of the edge each.
  std::vector<std::size_t> shown;
  for (std::size_t i = 0; i < stops.size(); ++i) {
    const bool sameAsLast = !shown.empty() && stops[shown.back()].position == stops[i].position;
    const bool sameAsTwoBack = shown.size() >= 2 &&
                               stops[shown[shown.size() - 2]].position == stops[i].position;
    if (sameAsLast && sameAsTwoBack) {
      shown.back() = i;
    } else {
      shown.push_back(i);
    }
  }
  // How far apart the added points stand: kPointStep, unless that would
  // add more than kMostPoints.
  float low = std::numeric_limits<float>::max(), high = std::numeric_limits<float>::lowest();
  double totalChange = 0.0;
  for (std::size_t k = 0; k < shown.size(); ++k) {
    for (int c = 0; c < channels_; ++c) {
      low = std::min(low, stops[shown[k]].levels[c]);
      high = std::max(high, stops[shown[k]].levels[c]);
    }
    if (k > 0) totalChange += largestChange(stops[shown[k - 1]], stops[shown[k]]);
  }
  range_ = shown.empty() ? 0.0 : static_cast<double>(high) - low;
  if (space_ == Space::linearLight) step_ = std::max(kPointStep, totalChange / kMostPoints);

  points_.reserve(shown.size());
  for (std::size_t k = 0; k < shown.size(); ++k) {
    const Stop& stop = stops[shown[k]];
    const auto index = static_cast<std::int64_t>(shown[k]);
    if (k == 0) {
      addPoint(stop, index, stop.position);
      continue;
    }
    const Stop& before = stops[shown[k - 1]];
    if (before.position == stop.position) {
      // The edge's second side, a hair to the right: a line that passes it
      // must pass both sides.
      const double hair = std::max(1.0, std::abs(stop.position)) * 1e-12;
      addPoint(stop, index, points_.back().x + hair);
      continue;
    }
    if (space_ == Space::linearLight) {
      const double change = largestChange(before, stop);
      const auto added = static_cast<int>(std::ceil(change / step_)) - 1;
      for (int j = 1; j <= added; ++j) {
        const double f = static_cast<double>(j) / (added + 1);
        Stop between;
        between.position = before.position + (stop.position - before.position) * f;
        for (int c = 0; c < 4; ++c) {
          between.levels[c] =
              static_cast<float>(before.levels[c] + (stop.levels[c] - before.levels[c]) * f);
        }
        addPoint(between, -1, between.position);
      }
    }
    addPoint(stop, index, stop.position);
  }
}

std::int64_t Fitter::entriesWithin(double tolerance, std::int64_t limit,
                                   std::vector<std::size_t>* chosen) const {
  const std::size_t n = points_.size();
  if (chosen != nullptr) chosen->assign(1, 0);
  std::int64_t count = 1;
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  // From each entry, the line runs as far as one straight line from it can
  // stay within every point's band: the slopes that do form a range that
  // narrows point by point (its lower and upper end per channel). The
  // farthest point whose own slope still lies in that range is the next
  // entry.
  std::size_t from = 0;
  while (from + 1 < n) {
    const Point& start = points_[from];
    double lowest[4] = {-kInfinity, -kInfinity, -kInfinity, -kInfinity};
    double highest[4] = {kInfinity, kInfinity, kInfinity, kInfinity};
    std::size_t reach = from + 1;
    for (std::size_t j = from + 1; j < n; ++j) {
      const Point& point = points_[j];
      const double dx = point.x - start.x;
      bool inside = true;
      bool open = true;
      for (int c = 0; c < channels_; ++c) {
        const double slope = (point.values[c] - start.values[c]) / dx;
        inside = inside && slope >= lowest[c] && slope <= highest[c];
        const double low = bandValue(point.levels[c] - tolerance, c);
        const double high = bandValue(point.levels[c] + tolerance, c);
        lowest[c] = std::max(lowest[c], (low - start.values[c]) / dx);
        highest[c] = std::min(highest[c], (high - start.values[c]) / dx);
        open = open && lowest[c] <= highest[c];
      }
      if (inside) reach = j;
      if (!open) break;
    }
    from = reach;
    ++count;
    if (chosen != nullptr) chosen->push_back(from);
    if (count > limit) break;
  }
  return count;
}

double Fitter::strayAtPoints(const std::vector<std::size_t>& chosen) const {
  double worst = 0.0;
  for (std::size_t e = 0; e + 1 < chosen.size(); ++e) {
    const Point& left = points_[chosen[e]];
    const Point& right = points_[chosen[e + 1]];
    for (std::size_t k = chosen[e] + 1; k < chosen[e + 1]; ++k) {
      const Point& point = points_[k];
      const double f = (point.x - left.x) / (right.x - left.x);
      for (int c = 0; c < channels_; ++c) {
        const double value = left.values[c] + (right.values[c] - left.values[c]) * f;
        const double level = linearLight(c) ? levelOfLinear(value) : value * 255.0;
        worst = std::max(worst, std::abs(level - point.levels[c]));
      }
    }
  }
  return worst;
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

Result fit(const std::vector<Stop>& stops, int channels, Space space, std::int64_t limit,
           double aim) {
  Result result;
  if (stops.empty()) return result;
  const Fitter fitter(stops, channels, space);
  double tolerance = aim;
  if (fitter.entriesWithin(aim, limit, nullptr) > limit) {
    // Fewer entries never stray less: the smallest tolerance that fits is
    // found by halving the interval known to hold it.
    double tooSmall = aim;
    double enough = std::max(aim, fitter.range() + 0.01);
    while (enough - tooSmall > 0.005 + 0.002 * enough) {
      const double middle = (tooSmall + enough) / 2;
      (fitter.entriesWithin(middle, limit, nullptr) <= limit ? enough : tooSmall) = middle;
    }
    tolerance = enough;
    result.limited = true;
  }
  std::vector<std::size_t> chosen;
  fitter.entriesWithin(tolerance, limit, &chosen);
  for (const std::size_t index : chosen) {
    const Point& point = fitter.points()[index];
    result.entries.push_back({point.stop, point.position, point.values});
  }
  // What the entries reach may be well within the tolerance they were
  // chosen by.
  result.deviation = fitter.strayAtPoints(chosen) + fitter.pointStray();
  return result;
}

}  // namespace tintgrove::colorFit
