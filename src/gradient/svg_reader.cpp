// A reader of our own, limited to what gradients need: tags, attributes,
// comments, CDATA, processing instructions and the doctype are recognised;
// text content and namespaces are not looked at (a prefix is dropped from a
// name), entities only in the forms an attribute of a stop can hold. See
// docs/FORMATS.md for why no XML library.
#include "gradient/svg_reader.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gradient/css_colors.h"
#include "textfile/base/utf8.h"

namespace tintgrove::svg {

namespace {

// One tag as elementsOf reads it. Attributes are kept in source order and duplicates are all kept;
// attribute() returns the first match.
struct Element {
  std::string name;  // without a namespace prefix
  std::vector<std::pair<std::string, std::string>> attributes;
  bool closing = false;      // </name>
  bool selfClosing = false;  // <name/>

  // Linear search returning a pointer into attributes, or nullptr when the key is absent. The
  // pointer is valid only while this Element and its vector are unchanged.
  const std::string* attribute(std::string_view key) const {
    for (const auto& [k, v] : attributes) {
      if (k == key) return &v;
    }
    return nullptr;
  }
};

// Drops everything up to the first colon, so "svg:stop" becomes "stop" and "a:b:c" becomes "b:c".
// A name with no colon is returned unchanged.
std::string withoutPrefix(std::string_view name) {
  const std::size_t colon = name.find(':');
  // "xlink:href" is kept whole: it is the attribute's own name.
  if (colon != std::string_view::npos && name.substr(0, colon) != "xlink") {
    name = name.substr(colon + 1);
  }
  return std::string(name);
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// A name runs until whitespace, '/', '>', '=' or '<'. Quote characters count as name characters
// here.
bool isNameChar(char c) { return !isSpace(c) && c != '/' && c != '>' && c != '=' && c != '<'; }

// The few entities an attribute of a stop may use.
std::string decoded(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '&') {
      out += value[i];
      continue;
    }
    const std::size_t end = value.find(';', i);
    // An '&' with no ';' within ten characters is copied literally. An entity name not listed
    // below is copied whole, with its ';'. For example, "a&b" stays "a&b" and "&#37;" becomes "%".
    if (end == std::string_view::npos || end - i > 10) {
      out += value[i];
      continue;
    }
    const std::string_view entity = value.substr(i + 1, end - i - 1);
    if (entity == "amp")
      out += '&';
    else if (entity == "lt")
      out += '<';
    else if (entity == "gt")
      out += '>';
    else if (entity == "quot")
      out += '"';
    else if (entity == "apos")
      out += '\'';
    else if (entity == "#37" || entity == "#x25")
      out += '%';
    else if (entity == "#35" || entity == "#x23")
      out += '#';
    else
      out.append(value.substr(i, end - i + 1));
    // Lands on the ';', which the loop's ++i then steps past.
    i = end;
  }
  return out;
}

// The elements of the document in order; what is no element is skipped.
std::vector<Element> elementsOf(std::string_view xml) {
  std::vector<Element> elements;
  std::size_t i = 0;
  // Each pass starts at the next '<'. Text between tags is skipped by the find and never read.
  while ((i = xml.find('<', i)) != std::string_view::npos) {
    // Comments and CDATA end only at their own terminators, so a '>' inside them does not end
    // them. An unterminated one consumes the rest of the input.
    if (xml.substr(i, 4) == "<!--") {
      const std::size_t end = xml.find("-->", i + 4);
      i = end == std::string_view::npos ? xml.size() : end + 3;
      continue;
    }
    if (xml.substr(i, 9) == "<![CDATA[") {
      const std::size_t end = xml.find("]]>", i + 9);
      i = end == std::string_view::npos ? xml.size() : end + 3;
      continue;
    }
    // Processing instructions and the doctype end at the next '>'. A doctype with an internal
    // subset that holds '>' ends early there.
    if (xml.substr(i, 2) == "<?" || xml.substr(i, 2) == "<!") {
      const std::size_t end = xml.find('>', i + 2);
      i = end == std::string_view::npos ? xml.size() : end + 1;
      continue;
    }
    Element element;
    ++i;
    if (i < xml.size() && xml[i] == '/') {
      element.closing = true;
      ++i;
    }
    const std::size_t nameStart = i;
    while (i < xml.size() && isNameChar(xml[i])) ++i;
    // An empty name (as in "< x>" or "</>") still has its attributes consumed, but the element is
    // dropped.
    element.name = withoutPrefix(xml.substr(nameStart, i - nameStart));
    // Attributes up to the tag's end.
    while (i < xml.size() && xml[i] != '>') {
      if (isSpace(xml[i])) {
        ++i;
        continue;
      }
      // A '/' anywhere among the attributes marks the tag self-closing, not only one just before
      // '>'.
      if (xml[i] == '/') {
        element.selfClosing = true;
        ++i;
        continue;
      }
      const std::size_t keyStart = i;
      while (i < xml.size() && isNameChar(xml[i])) ++i;
      const std::string key = withoutPrefix(xml.substr(keyStart, i - keyStart));
      // Reached only on '=' or '<', which end a name at once. Skipping one character keeps the
      // loop moving.
      if (i == keyStart) {  // a stray character
        ++i;
        continue;
      }
      while (i < xml.size() && isSpace(xml[i])) ++i;
      if (i >= xml.size() || xml[i] != '=') continue;
      ++i;
      while (i < xml.size() && isSpace(xml[i])) ++i;
      // An unquoted value drops the key. In offset=5, the "5" is then read as a key with no '='
      // and dropped as well.
      if (i >= xml.size() || (xml[i] != '"' && xml[i] != '\'')) continue;
      const char quote = xml[i++];
      const std::size_t valueEnd = xml.find(quote, i);
      // An unterminated quote ends the whole scan. The element is still kept, without that
      // attribute.
      if (valueEnd == std::string_view::npos) {
        i = xml.size();
        break;
      }
      element.attributes.emplace_back(key, decoded(xml.substr(i, valueEnd - i)));
      i = valueEnd + 1;
    }
    if (i < xml.size()) ++i;
    if (!element.name.empty()) elements.push_back(std::move(element));
  }
  return elements;
}

// A property of a style attribute: "stop-color: #fff; stop-opacity: .5".
std::string styleProperty(const std::string& style, std::string_view property) {
  // Splits the style on ';' and trims only the key. The value is returned untrimmed, so
  // "stop-color: #fff" yields " #fff". The first matching declaration wins, and an empty string
  // means none was found.
  std::size_t at = 0;
  while (at < style.size()) {
    const std::size_t end = std::min(style.find(';', at), style.size());
    const std::string_view declaration = std::string_view(style).substr(at, end - at);
    const std::size_t colon = declaration.find(':');
    if (colon != std::string_view::npos) {
      std::string_view key = declaration.substr(0, colon);
      while (!key.empty() && isSpace(key.front())) key.remove_prefix(1);
      while (!key.empty() && isSpace(key.back())) key.remove_suffix(1);
      if (key == property) return std::string(declaration.substr(colon + 1));
    }
    at = end + 1;
  }
  return {};
}

// A stop's property: the style's before the attribute, as CSS ranks them.
std::string propertyOf(const Element& stop, std::string_view property) {
  // The style's value is preferred. An empty one falls back to the plain attribute, and that may
  // also be empty.
  if (const std::string* style = stop.attribute("style")) {
    std::string value = styleProperty(*style, property);
    if (!value.empty()) return value;
  }
  const std::string* value = stop.attribute(property);
  return value != nullptr ? *value : std::string();
}

// Accepts a number with nothing after it, or, when allowPercent, followed by exactly "%". So "0.5"
// gives 0.5, "50%" gives 0.5, and "5px" or an empty text give the fallback.
double numberOr(const std::string& text, double fallback, bool allowPercent) {
  std::string_view t = text;
  while (!t.empty() && isSpace(t.front())) t.remove_prefix(1);
  while (!t.empty() && isSpace(t.back())) t.remove_suffix(1);
  double value = 0;
  std::size_t used = 0;
  if (!leadingNumber(t, value, used)) return fallback;
  if (allowPercent && t.substr(used) == "%") return value / 100;
  return t.substr(used).empty() ? value : fallback;
}

// A gradient as collected: id possibly empty, href with its '#' removed, and its own stops in file
// order.
struct Gradient {
  std::string id;
  std::string href;
  std::vector<ColorStop> stops;
};

}  // namespace

// The start test and the svg tag are searched only in the first 65536 bytes; the gradient names
// are searched in all of the bytes. After whitespace and the three bytes listed, the first
// character must be '<'.
bool looksLike(std::string_view bytes) {
  const std::string_view head = bytes.substr(0, 1 << 16);
  const std::size_t first = head.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
  if (first == std::string_view::npos || head[first] != '<') return false;
  return head.find("<svg") != std::string_view::npos ||
         head.find(":svg") != std::string_view::npos ||
         bytes.find("linearGradient") != std::string_view::npos ||
         bytes.find("radialGradient") != std::string_view::npos;
}

// Collects each gradient with its own stops, resolves href chains, then keeps each gradient whose
// stops differ from every earlier kept one.
GradientSet read(std::string_view bytes) {
  GradientSet set;
  std::vector<Gradient> gradients;
  // Stops count only between a gradient's opening and closing tags. Any gradient closing tag
  // clears this, even inside a nested one.
  bool inGradient = false;
  for (const Element& element : elementsOf(bytes)) {
    const bool gradientElement =
        element.name == "linearGradient" || element.name == "radialGradient";
    if (gradientElement && element.closing) {
      inGradient = false;
      continue;
    }
    if (gradientElement) {
      Gradient gradient;
      if (const std::string* id = element.attribute("id")) gradient.id = *id;
      const std::string* href = element.attribute("xlink:href");
      if (href == nullptr) href = element.attribute("href");
      // Only a reference starting with '#' is followed. A reference such as "other.svg#g" is
      // ignored.
      if (href != nullptr && !href->empty() && (*href)[0] == '#') gradient.href = href->substr(1);
      gradients.push_back(std::move(gradient));
      inGradient = !element.selfClosing;
      continue;
    }
    if (!inGradient || element.closing || element.name != "stop") continue;
    std::vector<ColorStop>& stops = gradients.back().stops;
    ColorStop stop;
    // A missing offset gives 0. An offset of "150%" gives 1.5, which is clamped to 1.
    stop.position = std::clamp(numberOr(propertyOf(element, "offset"), 0, true), 0.0, 1.0);
    // Each offset at least the one before it.
    if (!stops.empty()) stop.position = std::max(stop.position, stops.back().position);
    const std::string color = propertyOf(element, "stop-color");
    // No colour (or one we cannot tell, as currentColor) is black, as SVG's
    // initial value.
    if (color.empty() || !cssColor(color, stop.color)) stop.color = {0, 0, 0, 1};
    // Scales whatever alpha the parsed colour carries. A missing or unreadable opacity gives 1 and
    // leaves the alpha unchanged.
    stop.color.a *= std::clamp(numberOr(propertyOf(element, "stop-opacity"), 1, true), 0.0, 1.0);
    stops.push_back(stop);
  }
  // Stops inherited through href, a chain of at most as many as there are.
  std::map<std::string, std::size_t> byId;
  // emplace keeps the first index for a repeated id, so an href reaches the earliest gradient with
  // that id.
  for (std::size_t i = 0; i < gradients.size(); ++i) byId.emplace(gradients[i].id, i);
  std::vector<std::vector<ColorStop>> resolved;
  for (const Gradient& g : gradients) {
    const Gradient* source = &g;
    // The href is followed only while the current gradient has no stops. The hop cap ends a cycle
    // such as a→b→a. A chain that stops at a gradient without stops resolves to none.
    for (std::size_t hops = 0;
         source->stops.empty() && !source->href.empty() && hops < gradients.size(); ++hops) {
      const auto found = byId.find(source->href);
      if (found == byId.end()) break;
      source = &gradients[found->second];
    }
    resolved.push_back(source->stops);
    orderStops(resolved.back());
  }
  // The key flattens each stop's position and four channels. A gradient that only borrows an
  // earlier one's stops through href matches it, and is therefore left out.
  std::set<std::vector<double>> seen;
  for (std::size_t i = 0; i < gradients.size(); ++i) {
    if (resolved[i].empty()) continue;
    std::vector<double> key;
    for (const ColorStop& s : resolved[i]) {
      key.insert(key.end(), {s.position, s.color.r, s.color.g, s.color.b, s.color.a});
    }
    if (!seen.insert(std::move(key)).second) continue;
    set.gradients.push_back({utf8ToText(gradients[i].id), resolved[i]});
  }
  // readAs is set only when at least one gradient was kept.
  if (!set.gradients.empty()) set.readAs = u"read as SVG gradient";
  return set;
}

}  // namespace tintgrove::svg
