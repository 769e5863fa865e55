// libFuzzer target: the readers of other layouts and formats straight from
// the input (GIMP gradients, GMT colour tables, SVG, JSON layouts, CSS
// gradients). Checked: no crash or UB, and every gradient they give is one
// an include can hold: positions from 0 to 1 in order, channels and alpha
// from 0 to 1.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "gradient/cpt_reader.h"
#include "gradient/css_gradient.h"
#include "gradient/ggr_reader.h"
#include "gradient/json_layouts.h"
#include "gradient/other_formats.h"
#include "gradient/svg_reader.h"

namespace {

using namespace tintgrove;

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "format readers fuzz: %s\n", what);
    std::abort();
  }
}

bool unit(double x) { return x >= 0 && x <= 1; }

void checkGradients(const std::vector<NamedGradient>& gradients) {
  for (const NamedGradient& g : gradients) {
    check(!g.stops.empty(), "a gradient has stops");
    double last = 0;
    for (const ColorStop& s : g.stops) {
      check(unit(s.position) && s.position >= last, "positions from 0 to 1 in order");
      last = s.position;
      check(unit(s.color.r) && unit(s.color.g) && unit(s.color.b) && unit(s.color.a),
            "channels from 0 to 1");
    }
  }
}

void checkSet(const GradientSet& set) {
  checkGradients(set.gradients);
  check(set.gradients.empty() || !set.readAs.empty(), "what it was read as is told");
  check(set.gradients.empty() || set.refused.empty(), "no refusal beside gradients");
  const std::vector<Text> identifiers = mapIdentifiers(set.gradients, u"g");
  check(identifiers.size() == set.gradients.size(), "an identifier for each map");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  checkSet(ggr::read(bytes));
  checkSet(cpt::read(bytes));
  checkSet(svg::read(bytes));
  checkSet(json::readLayouts(bytes, u"gradient"));
  checkGradients(css::gradients(bytes));
  checkSet(readOtherFormats(bytes, false, u"g"));
  return 0;
}
