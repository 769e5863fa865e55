// The readings after the fixed columns and the JSON reading of the editor's
// stops: other JSON layouts and other gradient formats, chosen by content.
#pragma once

#include <vector>

#include "gradient/gradient_set.h"
#include "textfile/base/text.h"

namespace tintgrove {

// Files larger than this are not read this way: no gradient file comes near.
inline constexpr std::size_t kOtherFormatLimit = std::size_t{64} << 20;

// The gradients of `bytes` (the whole file), read as what its content is;
// `json` where the JSON reading found it valid JSON. `fileName` is the base
// name, a hint for a bare list of colours.
GradientSet readOtherFormats(std::string_view bytes, bool json, TextView fileName);

// The POV-Ray identifiers of the gradients' maps, in order: each name made
// an identifier, a gradient without one named after the file and its place,
// each unique in the include.
std::vector<Text> mapIdentifiers(const std::vector<NamedGradient>& gradients, TextView baseName);

}  // namespace tintgrove
