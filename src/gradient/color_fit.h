// Chooses the color_map entries that make POV-Ray's blend follow the
// editor's: the editor blends straight between the stops' 8-bit sRGB
// colours, POV-Ray straight between its entries' values. Where those are
// linear light (a scene with assumed_gamma 1.0) the two lines part between
// the stops, and entries are added there; where the stops are more than POV-Ray
// takes, the entries kept are the ones that keep the largest deviation
// smallest.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tintgrove::colorFit {

// How many entries POV-Ray 3.7 takes in one color_map ("Blend_Map too long").
constexpr std::int64_t kPovRayEntries = 256;

// A stop as the fitting sees it: its position and its channels in levels of
// 255 as the editor shows them (red, green, blue and, where asked for, the
// transmit times 255).
struct Stop {
  double position = 0.0;
  std::array<float, 4> levels{};
};

// How the entries' values relate to the editor's levels.
enum class Space {
  // The value is the level / 255, and POV-Ray blends the values as the
  // editor blends the levels: the default colours in a scene with
  // assumed_gamma 2.2, and every transmit.
  straight,
  // The colour channels' values are linear light, the levels sRGB codes.
  linearLight,
};

struct Entry {
  std::int64_t stop = -1;  // the index of the stop it is, or -1 when added
  double position = 0.0;
  std::array<double, 4> values{};  // what the include writes
};

struct Result {
  std::vector<Entry> entries;
  // The largest deviation from the editor's blend, in levels of 255, worst
  // channel, at most: the aim, or what the entry limit allowed.
  double deviation = 0.0;
  // The limit, not the aim, set the deviation.
  bool limited = false;
};

// The linear light of an sRGB level from 0 to 255, and back.
double linearOfLevel(double level);
double levelOfLinear(double linear);

// The entries for `stops` (positions never decreasing; stops at one position
// make a sharp edge there), `channels` of them (3, or 4 with the transmit),
// at most `limit` (at least 2) of them, within `aim` levels where the limit
// allows. The first and last stop are always entries.
Result fit(const std::vector<Stop>& stops, int channels, Space space, std::int64_t limit,
           double aim);

}  // namespace tintgrove::colorFit
