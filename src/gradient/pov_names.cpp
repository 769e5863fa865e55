#include "gradient/pov_names.h"

#include "gradient/reserved_words.h"
#include "textfile/base/chars.h"

namespace tintgrove {

Text declaredName(TextView baseName) {
  Text name;
  name.reserve(baseName.size() + 1);
  for (std::size_t i = 0; i < baseName.size(); ++i) {
    const char16_t c = baseName[i];
    const bool keep =
        (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || isDigit(c) || c == u'_';
    name.push_back(keep ? c : u'_');
    // A character outside the Basic Multilingual Plane is one character,
    // though it takes two units.
    if (isHighSurrogate(c) && i + 1 < baseName.size() && isLowSurrogate(baseName[i + 1])) {
      ++i;
    }
  }
  // The reserved words are checked on the mended name: "color map" becomes
  // one.
  if (name.empty() || isDigit(name[0]) || isReservedWord(name)) {
    name.insert(name.begin(), u'_');
  }
  return name;
}

Text commentText(TextView name) {
  Text text(name);
  for (char16_t& c : text) {
    if (c < 0x20 || c == 0x7F) c = u'_';
  }
  return text;
}

}  // namespace tintgrove
