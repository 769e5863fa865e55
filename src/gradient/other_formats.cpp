/*
 * Chooses a gradient reader by the file's content: the JSON layouts first when `json` is set, then
 * the ggr, SVG, cpt and CSS style-sheet checks in that order. It also turns gradient names into
 * identifiers that are unique within one include.
 */
#include "gradient/other_formats.h"

#include <set>

#include "gradient/cpt_reader.h"
#include "gradient/css_gradient.h"
#include "gradient/ggr_reader.h"
#include "gradient/json_layouts.h"
#include "gradient/pov_names.h"
#include "gradient/svg_reader.h"

namespace tintgrove {

GradientSet readOtherFormats(std::string_view bytes, bool json, TextView fileName) {
  if (json) return json::readLayouts(bytes, fileName);
  // By content: each format's own start or shape, whatever the file's name.
  if (ggr::looksLike(bytes)) return ggr::read(bytes);
  if (svg::looksLike(bytes)) {
    GradientSet set = svg::read(bytes);
    // An SVG that matched but yielded no gradient is refused here with a reason, and is not passed
    // on to the later checks.
    if (set.gradients.empty()) set.refused = u"SVG without a linearGradient or radialGradient";
    return set;
  }
  if (cpt::looksLike(bytes)) return cpt::read(bytes);
  if (css::looksLikeStyleSheet(bytes)) {
    GradientSet set;
    set.gradients = css::styleSheetGradients(bytes);
    if (!set.gradients.empty()) set.readAs = u"read as CSS gradients";
    return set;
  }
  // No check matched, so a default set is returned.
  return {};
}

std::vector<Text> mapIdentifiers(const std::vector<NamedGradient>& gradients, TextView baseName) {
  std::vector<Text> identifiers;
  std::set<Text> taken;
  for (std::size_t i = 0; i < gradients.size(); ++i) {
    const Text name = gradients[i].name.empty()
                          ? Text(baseName) + u"_" + integerText(static_cast<std::int64_t>(i + 1))
                          : gradients[i].name;
    const Text first = declaredName(name);
    Text identifier = first;
    // Duplicates get _2, _3 and so on: three gradients all named "sky" become sky, sky_2 and
    // sky_3.
    for (std::int64_t n = 2; taken.count(identifier) > 0; ++n) {
      identifier = first + u"_" + integerText(n);
    }
    taken.insert(identifier);
    identifiers.push_back(identifier);
  }
  return identifiers;
}

}  // namespace tintgrove
