/*
 * Finds CSS gradient functions in text and turns each into a list of colour stops, and names the
 * gradients of a style sheet after their rules' selectors. styleSheetGradients walks the rules and
 * hands each body to gradients. That function lowercases the text, matches each function's
 * parentheses and passes the inside to gradientOf. gradientOf splits it with arguments, reads each
 * argument with stopArgument and fills the positions CSS leaves out. Arguments that are no colour,
 * such as a direction, add nothing.
 */
#include "gradient/css_gradient.h"

#include <algorithm>
#include <string>

#include "gradient/css_colors.h"
#include "textfile/base/chars.h"

namespace tintgrove::css {

namespace {

// The arguments of a function, split at its top-level commas.
std::vector<std::string_view> arguments(std::string_view inside) {
  std::vector<std::string_view> parts;
  // Commas inside nested parentheses, as in rgb(0, 255, 0), stay in their argument; an empty
  // inside still gives one empty argument.
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < inside.size(); ++i) {
    if (inside[i] == '(') ++depth;
    if (inside[i] == ')') --depth;
    if (inside[i] == ',' && depth == 0) {
      parts.push_back(inside.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.push_back(inside.substr(start));
  return parts;
}

// Only spaces, tabs and newlines are trimmed; a carriage return stays.
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

// A stop while its position may still be missing: hasPosition tells a given or filled position
// from the default 0.
struct Stop {
  Rgba color;
  double position = 0;
  bool hasPosition = false;
};

// One stop argument: a colour, then none, one or two positions.
bool stopArgument(std::string_view argument, std::vector<Stop>& stops) {
  argument = trim(argument);
  std::size_t end = 0;
  // A colour written as a function is the text up to the first ')' after its '(', provided no
  // space comes before the '('; otherwise the colour ends at the first space.
  if (const std::size_t open = argument.find('(');
      open != std::string_view::npos && argument.find(' ') > open) {
    const std::size_t close = argument.find(')', open);
    if (close == std::string_view::npos) return false;
    end = close + 1;
  } else {
    end = std::min(argument.find(' '), argument.size());
  }
  Stop stop;
  // When the first word is no colour, as with a direction, nothing is added for this argument.
  if (!cssColor(argument.substr(0, end), stop.color)) return false;
  std::string_view rest = trim(argument.substr(end));
  int added = 0;
  while (!rest.empty()) {
    const std::size_t space = std::min(rest.find(' '), rest.size());
    const std::string_view token = rest.substr(0, space);
    rest = trim(rest.substr(space));
    double value = 0;
    std::size_t used = 0;
    // Only a number directly followed by '%' is a position, so a length such as 10px is passed
    // over. Two percentages give two stops of one colour: "red 20% 40%" adds red at 0.2 and red at
    // 0.4.
    if (leadingNumber(token, value, used) && token.substr(used) == "%") {
      Stop positioned = stop;
      positioned.position = value / 100;
      positioned.hasPosition = true;
      stops.push_back(positioned);
      ++added;
    }
  }
  // Without any position the stop is added once, its position left for gradientOf to fill.
  if (added == 0) stops.push_back(stop);
  return true;
}

NamedGradient gradientOf(std::string_view inside) {
  std::vector<Stop> stops;
  for (const std::string_view argument : arguments(inside)) {
    // The direction, shape or a colour hint (a bare percentage) are no stop.
    stopArgument(argument, stops);
  }
  NamedGradient gradient;
  const std::size_t n = stops.size();
  if (n == 0) return gradient;
  // The first stop defaults to 0 and, when there is more than one stop, the last defaults to 1; a
  // single stop only gets 0.
  if (!stops[0].hasPosition) {
    stops[0].position = 0;
    stops[0].hasPosition = true;
  }
  if (n > 1 && !stops[n - 1].hasPosition) {
    stops[n - 1].position = 1;
    stops[n - 1].hasPosition = true;
  }
  // A position before an earlier one is that earlier one.
  double highest = stops[0].position;
  // Clamping runs before filling, so each run of missing positions lies between neighbours already
  // in order: "red 50%, blue 20%" moves blue to 0.5.
  for (Stop& stop : stops) {
    if (!stop.hasPosition) continue;
    stop.position = std::max(stop.position, highest);
    highest = stop.position;
  }
  for (std::size_t i = 1; i < n;) {
    if (stops[i].hasPosition) {
      ++i;
      continue;
    }
    std::size_t after = i;
    while (!stops[after].hasPosition) ++after;
    const double from = stops[i - 1].position, to = stops[after].position;
    for (std::size_t k = i; k < after; ++k) {
      stops[k].position =
          from + (to - from) * static_cast<double>(k - i + 1) / static_cast<double>(after - i + 1);
      stops[k].hasPosition = true;
    }
    i = after;
  }
  for (const Stop& stop : stops) gradient.stops.push_back({stop.position, stop.color});
  orderStops(gradient.stops);
  return gradient;
}

}  // namespace

std::vector<NamedGradient> gradients(std::string_view text) {
  std::vector<NamedGradient> found;
  // The whole text is lowercased once, so functions match in any letter case and stops are read
  // from the lowered copy.
  const std::string lower = asciiLower(text);
  std::size_t at = 0;
  while ((at = lower.find("gradient(", at)) != std::string::npos) {
    // "gradient(" matches linear-, radial-, conic- and their repeating forms; open indexes its
    // '(', which the depth scan counts as the first level.
    const std::size_t open = at + 8;
    int depth = 0;
    std::size_t close = open;
    for (; close < lower.size(); ++close) {
      if (lower[close] == '(') ++depth;
      if (lower[close] == ')' && --depth == 0) break;
    }
    // A function whose parentheses never close ends the search, dropping it and anything after it.
    if (close >= lower.size()) break;
    NamedGradient gradient = gradientOf(std::string_view(lower).substr(open + 1, close - open - 1));
    if (!gradient.stops.empty()) found.push_back(std::move(gradient));
    // Scanning resumes at the closing parenthesis, so a gradient( inside one already read is not
    // read again.
    at = close;
  }
  return found;
}

bool looksLikeStyleSheet(std::string_view bytes) {
  // Unlike gradients, this search is case-sensitive. A '{' must come before the first "gradient(",
  // so a lone "linear-gradient(red, blue)" is no style sheet.
  const std::size_t open = bytes.find('{');
  const std::size_t gradient = bytes.find("gradient(");
  return open != std::string_view::npos && gradient != std::string_view::npos && open < gradient;
}

std::vector<NamedGradient> styleSheetGradients(std::string_view bytes) {
  std::vector<NamedGradient> found;
  std::string selector;
  std::size_t i = 0;
  while (i < bytes.size()) {
    // An unclosed comment runs to the end of the input.
    if (bytes.substr(i, 2) == "/*") {
      const std::size_t end = bytes.find("*/", i + 2);
      i = end == std::string_view::npos ? bytes.size() : end + 2;
      continue;
    }
    const char c = bytes[i];
    if (c == '{') {
      // The rule's body, to its closing brace (nested blocks kept inside).
      int depth = 1;
      std::size_t end = i + 1;
      // end stops one past the matching '}', or at the end of the input when none closes; the body
      // handed to gradients includes that brace.
      for (; end < bytes.size() && depth > 0; ++end) {
        if (bytes[end] == '{') ++depth;
        if (bytes[end] == '}') --depth;
      }
      // The selector is what came since the last '}', ';' or rule, so an "@import ...;" before it
      // is dropped. Gradients in a nested block all take the outer selector's name.
      std::string_view name = trim(selector);
      while (!name.empty() && (name.front() == '.' || name.front() == '#')) name.remove_prefix(1);
      for (NamedGradient& g : gradients(bytes.substr(i + 1, end - i - 1))) {
        g.name = Text(name.begin(), name.end());
        // Each byte became one unit, so every byte of a UTF-8 character, being 0x80 or above,
        // becomes one '_'.
        for (char16_t& unit : g.name) {
          if (unit >= 0x80) unit = u'_';
        }
        found.push_back(std::move(g));
      }
      selector.clear();
      i = end;
      continue;
    }
    if (c == '}' || c == ';') {
      selector.clear();
    } else {
      selector += c;
    }
    ++i;
  }
  return found;
}

}  // namespace tintgrove::css
