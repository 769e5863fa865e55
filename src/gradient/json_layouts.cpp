#include "gradient/json_layouts.h"

#include "gradient/json_stops.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <rapidjson/reader.h>

#include "gradient/color_spaces.h"
#include "gradient/css_colors.h"
#include "gradient/css_gradient.h"
#include "gradient/sampled_blend.h"
#include "textfile/base/utf8.h"
#include "textfile/base/chars.h"

namespace tintgrove::json {

namespace {

// The document as a tree of our own, built from the parser's events: the
// parser reads the file's copy in place (strings decoded where they lie,
// numbers read straight away), so its own stack is never used, and the
// tree holds views into that copy.
class Value {
 public:
  // A member as the walk sees it: views of the name and value held.
  struct Member {
    const Value& name;
    const Value& value;
  };
  enum class Kind : std::uint8_t { null, boolean, number, string, array, object };

  bool IsString() const { return kind_ == Kind::string; }
  bool IsNumber() const { return kind_ == Kind::number; }
  bool IsArray() const { return kind_ == Kind::array; }
  bool IsObject() const { return kind_ == Kind::object; }
  const char* GetString() const { return text_.data(); }
  std::size_t GetStringLength() const { return text_.size(); }
  double GetDouble() const { return number_; }
  std::size_t Size() const { return elements_.size(); }
  const Value& operator[](std::size_t i) const { return elements_[i]; }
  const std::vector<Value>& GetArray() const { return elements_; }
  std::vector<Member> GetObject() const {
    std::vector<Member> members;
    for (std::size_t i = 0; i < names_.size(); ++i) members.push_back({names_[i], values_[i]});
    return members;
  }
  // The value of the member named `key`, or null.
  const Value* FindMember(std::string_view key) const;
  bool HasMember(std::string_view key) const { return FindMember(key) != nullptr; }

  static Value ofString(std::string_view text) {
    Value v;
    v.kind_ = Kind::string;
    v.text_ = text;
    return v;
  }
  static Value ofNumber(double number) {
    Value v;
    v.kind_ = Kind::number;
    v.number_ = number;
    return v;
  }
  static Value of(Kind kind) {
    Value v;
    v.kind_ = kind;
    return v;
  }
  std::vector<Value>& elements() { return elements_; }
  void addMember(Value name, Value value) {
    names_.push_back(std::move(name));
    values_.push_back(std::move(value));
  }

 private:
  Kind kind_ = Kind::null;
  double number_ = 0;
  std::string_view text_;
  std::vector<Value> elements_;
  std::vector<Value> names_, values_;  // an object's members
};

const Value* Value::FindMember(std::string_view key) const {
  // The last of a repeated key counts, as JSON readers commonly take it.
  for (std::size_t i = names_.size(); i-- > 0;) {
    if (std::string_view(names_[i].GetString(), names_[i].GetStringLength()) == key) {
      return &values_[i];
    }
  }
  return nullptr;
}

// Builds the tree from the parser's events, refusing nesting deeper than the
// JSON reading allows and documents of more values than a gradient file
// could hold.
class TreeBuilder {
 public:
  static constexpr std::size_t kMostValues = std::size_t{1} << 22;

  bool Null() { return add(Value::of(Value::Kind::null)); }
  bool Bool(bool) { return add(Value::of(Value::Kind::boolean)); }
  bool Int(int i) { return add(Value::ofNumber(i)); }
  bool Uint(unsigned u) { return add(Value::ofNumber(u)); }
  bool Int64(std::int64_t i) { return add(Value::ofNumber(static_cast<double>(i))); }
  bool Uint64(std::uint64_t u) { return add(Value::ofNumber(static_cast<double>(u))); }
  bool Double(double d) { return add(Value::ofNumber(d)); }
  bool RawNumber(const char*, std::size_t, bool) { return false; }
  bool String(const char* text, std::size_t size, bool) {
    return add(Value::ofString({text, size}));
  }
  bool Key(const char* text, std::size_t size, bool) {
    key_ = std::string_view(text, size);
    return true;
  }
  bool StartObject() { return open(Value::Kind::object); }
  bool EndObject(std::size_t) { return close(); }
  bool StartArray() { return open(Value::Kind::array); }
  bool EndArray(std::size_t) { return close(); }

  Value& root() { return root_; }

 private:
  bool add(Value value) {
    if (++values_ > kMostValues) return false;
    if (open_.empty()) {
      root_ = std::move(value);
      return true;
    }
    Value& parent = open_.back();
    if (parent.IsObject()) {
      parent.addMember(Value::ofString(key_), std::move(value));
    } else {
      parent.elements().push_back(std::move(value));
    }
    return true;
  }
  bool open(Value::Kind kind) {
    if (open_.size() >= json::kMaxDepth || ++values_ > kMostValues) return false;
    open_.push_back(Value::of(kind));
    keys_.push_back(key_);
    return true;
  }
  bool close() {
    Value done = std::move(open_.back());
    open_.pop_back();
    key_ = keys_.back();
    keys_.pop_back();
    --values_;
    return add(std::move(done));
  }

  Value root_;
  std::vector<Value> open_;             // containers being filled, innermost last
  std::vector<std::string_view> keys_;  // the key each was opened under
  std::string_view key_;
  std::size_t values_ = 0;
};

// Nesting deeper than this is not looked into: no gradient needs it.
constexpr int kMaxDepth = 200;

std::string_view view(const Value& v) { return {v.GetString(), v.GetStringLength()}; }

const Value* member(const Value& object, const char* key) { return object.FindMember(key); }

bool number(const Value* v, double& out) {
  if (v == nullptr || !v->IsNumber()) return false;
  out = v->GetDouble();
  return std::isfinite(out);
}

// A colour as read, before its gradient tells its scale: numbers without a
// "#" or a function may be 0..1 or 0..255.
struct Raw {
  Rgba color;
  bool numeric = false;  // channels as numbers, scale not yet known
  bool linear = false;   // linear light
};

bool colorOf(const Value& v, Raw& out, int depth, bool bareHex = false);

bool numericColor(const double (&c)[4], bool alpha, Raw& out) {
  out.color = {c[0], c[1], c[2], alpha ? c[3] : 1.0};
  out.numeric = true;
  return true;
}

bool colorOfObject(const Value& v, Raw& out, int depth) {
  double alpha = 1;
  const bool hasAlpha = number(member(v, "alpha"), alpha) || number(member(v, "a"), alpha);
  if (const Value* space = member(v, "colorSpace"); space != nullptr && space->IsString()) {
    const Value* components = member(v, "components");
    const std::string name = asciiLower(view(*space));
    if (components != nullptr && components->IsArray() && components->Size() >= 3 &&
        (name == "srgb" || name == "srgb-linear")) {
      double c[3];
      bool ok = true;
      for (std::size_t i = 0; i < 3; ++i) ok = ok && number(&(*components)[i], c[i]);
      if (ok) {
        const bool linear = name == "srgb-linear";
        for (double& channel : c) channel = linear ? srgbFromLinear(channel) : channel;
        out.color = {c[0], c[1], c[2], hasAlpha ? alpha : 1.0};
        return true;
      }
    }
  }
  if (const Value* hex = member(v, "hex"); hex != nullptr && hex->IsString()) {
    if (cssColor(view(*hex), out.color, true)) {
      if (hasAlpha) out.color.a = alpha;
      return true;
    }
  }
  for (const char* key : {"$value", "value"}) {
    if (const Value* inner = member(v, key); inner != nullptr) {
      return colorOf(*inner, out, depth + 1);
    }
  }
  double c[4] = {0, 0, 0, alpha};
  const bool short3 =
      number(member(v, "r"), c[0]) && number(member(v, "g"), c[1]) && number(member(v, "b"), c[2]);
  if (short3 || (number(member(v, "red"), c[0]) && number(member(v, "green"), c[1]) &&
                 number(member(v, "blue"), c[2]))) {
    return numericColor(c, true, out);
  }
  return false;
}

bool colorOf(const Value& v, Raw& out, int depth, bool bareHex) {
  if (depth > 8) return false;
  out = {};
  if (v.IsString()) return cssColor(view(v), out.color, bareHex);
  if (v.IsArray() && (v.Size() == 3 || v.Size() == 4)) {
    double c[4] = {0, 0, 0, 1};
    for (std::size_t i = 0; i < v.Size(); ++i) {
      if (!number(&v[i], c[i])) return false;
    }
    return numericColor(c, v.Size() == 4, out);
  }
  if (v.IsObject()) return colorOfObject(v, out, depth);
  return false;
}

// A position: a number, or a text of one, "50%" a percentage.
bool positionOf(const Value& v, double& position, bool& percent) {
  percent = false;
  if (v.IsNumber()) {
    position = v.GetDouble();
    return std::isfinite(position);
  }
  if (!v.IsString()) return false;
  const std::string_view text = view(v);
  std::size_t used = 0;
  if (!leadingNumber(text, position, used)) return false;
  const std::string_view rest = text.substr(used);
  percent = rest == "%";
  return rest.empty() || percent;
}

struct Pending {
  double position = 0;
  bool hasPosition = false;
  bool percent = false;
  Raw color;
};

// The smallest and largest of a gradient's plain positions (not
// percentages); `any` is false where it has none.
struct PlainRange {
  double low = 0, high = 0;
  bool any = false;
};

PlainRange plainRange(const std::vector<Pending>& pending) {
  PlainRange range;
  for (const Pending& p : pending) {
    if (!p.hasPosition || p.percent) continue;
    range.low = range.any ? std::min(range.low, p.position) : p.position;
    range.high = range.any ? std::max(range.high, p.position) : p.position;
    range.any = true;
  }
  return range;
}

constexpr const char* kColorKeys[] = {"color", "colour", "c",   "stop-color", "stopColor",
                                      "value", "$value", "hex", "rgb",        "rgba"};
constexpr const char* kPositionKeys[] = {"position", "offset", "pos",     "location", "stop",
                                         "t",        "at",     "percent", "ratio",    "point"};

// A stop object: a colour under one of the colour keys (or the object a
// colour itself), a position under one of the position keys when it has
// one, an opacity.
bool stopOf(const Value& object, Pending& stop, bool linearLight) {
  bool found = false;
  for (const char* key : kColorKeys) {
    if (const Value* v = member(object, key); v != nullptr) {
      found = colorOf(*v, stop.color, 0, std::strcmp(key, "hex") == 0);
      break;
    }
  }
  if (!found && (object.HasMember("r") || object.HasMember("red"))) {
    found = colorOfObject(object, stop.color, 0);
  }
  if (!found) return false;
  for (const char* key : kPositionKeys) {
    if (const Value* v = member(object, key); v != nullptr) {
      stop.hasPosition = positionOf(*v, stop.position, stop.percent);
      break;
    }
  }
  double opacity = 1;
  if (number(member(object, "opacity"), opacity) ||
      number(member(object, "stop-opacity"), opacity)) {
    stop.color.color.a *= std::clamp(opacity, 0.0, 1.0);
  }
  stop.color.linear = linearLight && stop.color.numeric;
  return true;
}

// What the readings found worth telling, once each.
using Notes = std::set<std::string>;

// The stops of a gradient from what was read: colours of unknown scale
// scaled as the gradient's largest says, missing positions filled as CSS
// does, positions brought to 0..1.
// The colour at `at` between two stops.
Raw between(const Pending& a, const Pending& b, double at) {
  Raw raw = a.color;
  const double f = b.position > a.position ? (at - a.position) / (b.position - a.position) : 0;
  raw.color = {a.color.color.r + (b.color.color.r - a.color.color.r) * f,
               a.color.color.g + (b.color.color.g - a.color.color.g) * f,
               a.color.color.b + (b.color.color.b - a.color.color.b) * f,
               a.color.color.a + (b.color.color.a - a.color.color.a) * f};
  return raw;
}

// Stops past 0..1 (a CSS gradient's "150%") cut off where the gradient is
// seen: the colour there put in their place.
void clipToUnit(std::vector<Pending>& pending) {
  std::stable_sort(pending.begin(), pending.end(),
                   [](const Pending& a, const Pending& b) { return a.position < b.position; });
  std::vector<Pending> kept;
  for (std::size_t i = 0; i < pending.size(); ++i) {
    const Pending& p = pending[i];
    if (p.position < 0) {
      if (i + 1 < pending.size() && pending[i + 1].position > 0) {
        Pending edge = p;
        edge.color = between(p, pending[i + 1], 0);
        edge.position = 0;
        kept.push_back(edge);
      }
      continue;
    }
    if (p.position > 1) {
      if (i > 0 && pending[i - 1].position < 1) {
        Pending edge = p;
        edge.color = between(pending[i - 1], p, 1);
        edge.position = 1;
        kept.push_back(edge);
      }
      break;
    }
    kept.push_back(p);
  }
  if (kept.empty() && !pending.empty()) {
    Pending only = pending.back().position < 0 ? pending.back() : pending.front();
    only.position = pending.back().position < 0 ? 1 : 0;
    kept.push_back(only);
  }
  pending = std::move(kept);
}

NamedGradient finish(std::vector<Pending> pending, Text name, Notes& notes, bool percentFile) {
  bool bytes = false;
  for (const Pending& p : pending) {
    if (p.color.numeric) {
      bytes = bytes || p.color.color.r > 1 || p.color.color.g > 1 || p.color.color.b > 1;
    }
  }
  for (Pending& p : pending) {
    Rgba& c = p.color.color;
    if (p.color.numeric && bytes) {
      c.r /= 255;
      c.g /= 255;
      c.b /= 255;
      if (c.a > 1) c.a /= 255;
    }
    if (p.color.linear) {
      c.r = srgbFromLinear(c.r);
      c.g = srgbFromLinear(c.g);
      c.b = srgbFromLinear(c.b);
      notes.insert("linear light");
    }
  }
  // Percentages and plain numbers; plain ones on a 0-100 scale or another
  // range are brought to 0..1.
  const PlainRange plain = plainRange(pending);
  const double low = plain.low, high = plain.high;
  const bool any = plain.any;
  // In a file whose other gradients are on 0..100, one past it is too, its
  // stops beyond 100 cut off.
  const bool hundred = any && ((low >= 0 && high > 1 && high <= 100) || (percentFile && high > 1));
  const bool range = any && !hundred && (low < 0 || high > 100) && high > low;
  if (hundred) notes.insert("positions 0 to 100");
  if (range) notes.insert("positions scaled to 0 to 1");
  std::size_t given = 0;
  for (Pending& p : pending) {
    if (!p.hasPosition) continue;
    ++given;
    if (p.percent || hundred) {
      p.position /= 100;
    } else if (range) {
      p.position = (p.position - low) / (high - low);
    }
  }
  if (given == 0 && pending.size() > 1) notes.insert("colors spread evenly");
  if (hundred && (high > 100 || low < 0)) {
    // Filled first where missing, so that the cut sees every stop.
    for (std::size_t i = 0; i < pending.size(); ++i) {
      if (!pending[i].hasPosition) {
        pending[i].position = i == 0 ? 0 : pending[i - 1].position;
        pending[i].hasPosition = true;
      }
    }
    clipToUnit(pending);
  }
  // Missing positions: the first 0, the last 1, the others evenly between
  // their neighbours.
  const std::size_t n = pending.size();
  if (n > 0 && !pending[0].hasPosition) {
    pending[0].position = 0;
    pending[0].hasPosition = true;
  }
  if (n > 1 && !pending[n - 1].hasPosition) {
    pending[n - 1].position = std::max(1.0, pending[0].position);
    pending[n - 1].hasPosition = true;
  }
  for (std::size_t i = 0; i < n;) {
    if (pending[i].hasPosition) {
      ++i;
      continue;
    }
    const std::size_t before = i - 1;
    std::size_t after = i;
    while (!pending[after].hasPosition) ++after;
    const double from = pending[before].position, to = pending[after].position;
    for (std::size_t k = i; k < after; ++k) {
      pending[k].position = from + (to - from) * static_cast<double>(k - before) /
                                       static_cast<double>(after - before);
      pending[k].hasPosition = true;
    }
    i = after;
  }
  NamedGradient gradient;
  gradient.name = std::move(name);
  for (const Pending& p : pending) gradient.stops.push_back({p.position, p.color.color});
  orderStops(gradient.stops);
  return gradient;
}

bool containsAny(const std::string& lower, std::initializer_list<const char*> words) {
  return std::any_of(words.begin(), words.end(),
                     [&](const char* w) { return lower.find(w) != std::string::npos; });
}

// Keys and names that say the colours below them are a gradient.
bool gradientWord(const std::string& lower) {
  return containsAny(lower, {"gradient", "stops", "ramp", "colorscale", "colormap", "color_map",
                             "cmap", "scale", "lut", "spectrum", "interpol"});
}

// Keys that name no gradient of their own: the name comes from further up.
bool genericKey(const std::string& lower) {
  static const std::set<std::string> kKeys = {
      "stops",      "colors",           "colours",   "color",      "colour",      "value",
      "$value",     "values",           "gradient",  "gradients",  "data",        "k",
      "g",          "points",           "rgbpoints", "colorscale", "colormap",    "color_map",
      "items",      "elements",         "steps",     "ramp",       "color_ramp",  "scale",
      "list",       "entries",          "stop",      "colorstops", "color_stops", "colorStops",
      "background", "background-image", "fill",      "paint"};
  return kKeys.count(lower) > 0;
}

struct Context {
  Text hint;                 // the name a gradient found here takes
  std::string key;           // the member's key, in lower case
  bool gradientish = false;  // something above says its colours are a gradient
  bool ownWord = false;      // its own key, or its object's type, says so
  bool linearLight = false;
  BlendSpace space = BlendSpace::rgb;  // a preset's "ColorSpace"
};

class Walker {
 public:
  // `inherited`: whether what an ancestor says (a key, the file's name)
  // makes a bare list of colours a gradient, or only its own key does.
  Walker(GradientSet& set, Notes& notes, bool inherited)
      : set_(set), notes_(notes), inherited_(inherited) {}

  void walk(const Value& v, const Context& context, int depth) {
    if (depth > kMaxDepth) return;
    if (v.IsString()) {
      walkString(view(v), context);
    } else if (v.IsArray()) {
      if (arrayGradient(v, context)) return;
      for (const Value& element : v.GetArray()) walk(element, context, depth + 1);
    } else if (v.IsObject()) {
      walkObject(v, context, depth);
    }
  }

  std::size_t colorsSeen() const { return colorsSeen_; }

 private:
  void add(std::vector<Pending> pending, const Text& name) {
    // On 0..100: plain positions, none below 0, some above 1.
    const PlainRange plain = plainRange(pending);
    const double low = plain.low, high = plain.high;
    const bool any = plain.any;
    if (any && low >= 0 && high > 1 && high <= 100) ++onHundred_;
    found_.push_back({std::move(pending), name});
  }

 public:
  // The gradients found, finished: a file most of whose gradients are on
  // 0..100 has them all there.
  void finishAll() {
    const bool percentFile = onHundred_ * 2 > found_.size();
    for (auto& [pending, name] : found_) {
      set_.gradients.push_back(finish(std::move(pending), name, notes_, percentFile));
    }
    found_.clear();
  }

 private:
  void walkString(std::string_view text, const Context& context) {
    if (text.find("gradient(") != std::string_view::npos) {
      std::vector<NamedGradient> layers = css::gradients(text);
      // In file order with the others: as stops yet to be finished, which
      // leaves them as they are.
      for (const NamedGradient& layer : layers) {
        std::vector<Pending> pending;
        for (const ColorStop& stop : layer.stops) {
          Pending p;
          p.position = stop.position;
          p.hasPosition = true;
          p.color.color = stop.color;
          pending.push_back(p);
        }
        add(std::move(pending), context.hint);
      }
      if (!layers.empty()) notes_.insert("CSS gradient");
      return;
    }
    Rgba color;
    if (cssColor(text, color)) ++colorsSeen_;
  }

  void walkObject(const Value& v, const Context& context, int depth) {
    if (lottieGradient(v, context)) return;
    Context inner = context;
    for (const char* key : {"name", "title", "label", "Name"}) {
      if (const Value* name = member(v, key); name != nullptr && name->IsString()) {
        inner.hint = utf8ToText(view(*name));
        break;
      }
    }
    bool typed = false;
    for (const char* key : {"type", "$type"}) {
      if (const Value* type = member(v, key); type != nullptr && type->IsString()) {
        const std::string t = asciiLower(view(*type));
        if (t.find("gradient") != std::string::npos || t == "linear" || t == "radial" ||
            t == "conic" || t == "angular" || t == "diamond" || t == "reflected") {
          inner.gradientish = typed = true;
        }
      }
    }
    if (const Value* space = member(v, "ColorSpace"); space != nullptr && space->IsString()) {
      inner.space = blendSpaceNamed(view(*space));
    }
    for (const char* key : {"colorSpace", "color_space", "colorspace", "space"}) {
      if (const Value* space = member(v, key); space != nullptr && space->IsString()) {
        if (asciiLower(view(*space)).find("linear") != std::string::npos) inner.linearLight = true;
      }
    }
    for (const auto& m : v.GetObject()) {
      Context child = inner;
      child.key = asciiLower(view(m.name));
      // A generic key leaves the name to the object's own or one further
      // up, where there is one.
      if (!genericKey(child.key) || child.hint.empty()) child.hint = utf8ToText(view(m.name));
      child.ownWord = typed || gradientWord(child.key);
      if (child.ownWord) child.gradientish = true;
      if (child.key.find("color_ramp") != std::string::npos ||
          child.key.find("colorramp") != std::string::npos) {
        child.linearLight = true;
      }
      walk(m.value, child, depth + 1);
    }
  }

  // The array shapes of a gradient; true when `v` is one.
  bool arrayGradient(const Value& v, const Context& context) {
    const std::size_t size = v.Size();
    if (size == 0) return false;
    // A map style's ["interpolate", ["linear"], input, stop, colour, ...].
    if (v[0].IsString() && size >= 5 && size % 2 == 1) {
      const std::string head = asciiLower(view(v[0]));
      if (head == "interpolate" || head == "interpolate-hcl" || head == "interpolate-lab") {
        std::vector<Pending> pending;
        for (std::size_t i = 3; i + 1 < size; i += 2) {
          Pending p;
          if (!v[i].IsNumber() || !colorOf(v[i + 1], p.color, 0)) return false;
          p.position = v[i].GetDouble();
          p.hasPosition = true;
          pending.push_back(p);
        }
        rangeOf(pending);
        notes_.insert("interpolate expression");
        add(std::move(pending), context.hint);
        return true;
      }
    }
    // A visualisation preset's flat [x, r, g, b, ...] over a data range.
    if (context.key == "rgbpoints" && size >= 8 && size % 4 == 0) {
      std::vector<Pending> pending;
      for (std::size_t i = 0; i < size; i += 4) {
        Pending p;
        double c[4] = {0, 0, 0, 1};
        if (!number(&v[i], p.position) || !number(&v[i + 1], c[0]) || !number(&v[i + 2], c[1]) ||
            !number(&v[i + 3], c[2])) {
          return false;
        }
        p.hasPosition = true;
        p.color.color = {c[0], c[1], c[2], 1};
        pending.push_back(p);
      }
      rangeOf(pending);
      notes_.insert("RGBPoints");
      // A point at the place of an earlier one replaces it, as presets are
      // loaded; then in order of place.
      std::stable_sort(pending.begin(), pending.end(),
                       [](const Pending& a, const Pending& b) { return a.position < b.position; });
      std::vector<Pending> last;
      for (const Pending& p : pending) {
        if (!last.empty() && last.back().position == p.position) last.pop_back();
        last.push_back(p);
      }
      pending = std::move(last);
      if (context.space != BlendSpace::rgb) {
        // Blended in the preset's own space: sampled between its points.
        std::vector<ColorStop> stops;
        for (std::size_t i = 0; i + 1 < pending.size(); ++i) {
          const Rgba a = pending[i].color.color, b = pending[i + 1].color.color;
          addSampledBlend(
              stops, pending[i].position, pending[i + 1].position,
              [&](double f) { return blendIn(context.space, a, b, f); }, i == 0);
        }
        pending.clear();
        for (const ColorStop& stop : stops) {
          Pending p;
          p.position = stop.position;
          p.hasPosition = true;
          p.color.color = stop.color;
          pending.push_back(p);
        }
        notes_.insert("blends sampled");
      }
      add(std::move(pending), context.hint);
      return true;
    }
    // A colour scale: [[position, colour], ...].
    if (v[0].IsArray() && v[0].Size() == 2) {
      std::vector<Pending> pending;
      for (const Value& pair : v.GetArray()) {
        Pending p;
        if (!pair.IsArray() || pair.Size() != 2 || !positionOf(pair[0], p.position, p.percent) ||
            !colorOf(pair[1], p.color, 0)) {
          pending.clear();
          break;
        }
        p.hasPosition = true;
        pending.push_back(p);
      }
      if (!pending.empty()) {
        add(std::move(pending), context.hint);
        return true;
      }
    }
    // Stop objects, or bare colours.
    std::vector<Pending> pending;
    bool positions = false;
    for (const Value& element : v.GetArray()) {
      Pending p;
      const bool stop = element.IsObject() ? stopOf(element, p, context.linearLight)
                                           : colorOf(element, p.color, 0);
      if (!stop) return false;
      p.color.linear = p.color.linear || (context.linearLight && p.color.numeric);
      positions = positions || p.hasPosition;
      pending.push_back(p);
    }
    const bool said = inherited_ ? context.gradientish : context.ownWord;
    // A list of plain numbers is no list of colours.
    if (!v[0].IsObject() && !v[0].IsString() && !said) return false;
    if (!positions && !said) {
      // Colours with nothing that makes them a gradient: a palette.
      colorsSeen_ += pending.size();
      return true;
    }
    if (!positions && pending.size() < 2) return false;
    add(std::move(pending), context.hint);
    return true;
  }

  // Positions of a data range brought to 0..1.
  void rangeOf(std::vector<Pending>& pending) {
    double low = pending.front().position, high = low;
    for (const Pending& p : pending) {
      low = std::min(low, p.position);
      high = std::max(high, p.position);
    }
    if (low >= 0 && high <= 1) return;
    for (Pending& p : pending) p.position = high > low ? (p.position - low) / (high - low) : 0;
  }

  // An animation format's gradient: {"p": colour count, "k": [pos, r, g, b,
  // ..., pos, alpha, ...]} (the numbers in "k", or in "k"'s own "k").
  bool lottieGradient(const Value& v, const Context& context) {
    double count = 0;
    const Value* k = member(v, "k");
    if (!number(member(v, "p"), count) || k == nullptr) return false;
    if (k->IsObject()) k = member(*k, "k");
    if (k == nullptr || !k->IsArray() || count < 1 || count > 10000) return false;
    const auto n = static_cast<std::size_t>(count);
    if (k->Size() < 4 * n) return false;
    std::vector<double> values;
    for (const Value& x : k->GetArray()) {
      if (!x.IsNumber()) return false;
      values.push_back(x.GetDouble());
    }
    std::vector<Pending> pending;
    for (std::size_t i = 0; i < n; ++i) {
      Pending p;
      p.position = values[4 * i];
      p.hasPosition = true;
      p.color.color = {values[4 * i + 1], values[4 * i + 2], values[4 * i + 3], 1};
      pending.push_back(p);
    }
    // The opacity stops, where given, interpolated at each colour stop.
    std::vector<std::pair<double, double>> alphas;
    for (std::size_t i = 4 * n; i + 1 < values.size(); i += 2) {
      alphas.emplace_back(values[i], values[i + 1]);
    }
    if (!alphas.empty()) {
      for (Pending& p : pending) p.color.color.a = alphaAt(alphas, p.position);
    }
    notes_.insert("animation gradient");
    add(std::move(pending), context.hint);
    return true;
  }

  static double alphaAt(const std::vector<std::pair<double, double>>& alphas, double at) {
    if (at <= alphas.front().first) return alphas.front().second;
    for (std::size_t i = 1; i < alphas.size(); ++i) {
      if (at <= alphas[i].first) {
        const auto [x0, a0] = alphas[i - 1];
        const auto [x1, a1] = alphas[i];
        return x1 > x0 ? a0 + (a1 - a0) * (at - x0) / (x1 - x0) : a1;
      }
    }
    return alphas.back().second;
  }

  GradientSet& set_;
  Notes& notes_;
  bool inherited_;
  std::size_t colorsSeen_ = 0;
  std::vector<std::pair<std::vector<Pending>, Text>> found_;
  std::size_t onHundred_ = 0;
};

}  // namespace

bool plainlyOneGradient(const Stops& stops, std::int64_t unkept) {
  if (unkept != 0 || stops.colorCount() == 0) return false;
  return stops.visit([](const auto& kept) {
    double last = 0;
    using Position = std::remove_cvref_t<decltype(*kept.positions.begin())>;
    const Position* previous = nullptr;
    for (const auto& position : kept.positions) {
      // The same text as the last one's, as most are, is in order; one
      // such as "0.125" is that many thousandths, the same double that
      // reading it gives (one exact division).
      const auto view = position.view();
      if (previous != nullptr && std::ranges::equal(view, previous->view())) continue;
      previous = &position;
      if (view.size() == 5 && isDigit(view[0]) && view[1] == '.' && isDigit(view[2]) &&
          isDigit(view[3]) && isDigit(view[4])) {
        const double value = ((view[0] - '0') * 1000 + (view[2] - '0') * 100 +
                              (view[3] - '0') * 10 + (view[4] - '0')) /
                             1000.0;
        if (value < last || value > 1) return false;
        last = value;
        continue;
      }
      std::string text;
      for (const auto unit : position.view()) text += static_cast<char>(unit);
      double value = 0;
      std::size_t used = 0;
      if (!leadingNumber(text, value, used) || value < last || value > 1) return false;
      last = value;
    }
    return true;
  });
}

GradientSet readLayouts(std::string_view bytes, TextView fileName) {
  GradientSet set;
  // A copy to parse in place, ended by a NUL as the parser wants it.
  std::string copy(bytes);
  copy.push_back('\0');
  TreeBuilder builder;
  rapidjson::Reader reader;
  rapidjson::InsituStringStream stream(copy.data());
  constexpr unsigned kFlags = rapidjson::kParseInsituFlag | rapidjson::kParseCommentsFlag |
                              rapidjson::kParseTrailingCommasFlag;
  if (!reader.Parse<kFlags>(stream, builder)) return set;
  const Value& document = builder.root();
  Notes notes;
  std::string name;
  for (const char16_t c : fileName) name += c < 0x80 ? static_cast<char>(c) : '_';
  Context top;
  top.gradientish = gradientWord(asciiLower(name));
  // First what says it is a gradient where it stands; only a file without
  // any such takes its lists of colours as gradients because a key above
  // them or the file's own name says so (a collection's "colors" lists, but
  // not its swatches beside gradients of their own).
  Walker strict(set, notes, false);
  strict.walk(document, top, 0);
  strict.finishAll();
  std::size_t colorsSeen = strict.colorsSeen();
  if (set.gradients.empty()) {
    notes.clear();
    Walker lenient(set, notes, true);
    lenient.walk(document, top, 0);
    lenient.finishAll();
    colorsSeen += lenient.colorsSeen();
  }
  if (set.gradients.empty()) {
    if (colorsSeen > 0) set.refused = u"colors but no gradient (a palette or a theme)";
    return set;
  }
  set.readAs = u"read as JSON";
  if (!notes.empty()) {
    set.readAs += u" (";
    bool first = true;
    for (const std::string& note : notes) {
      if (!first) set.readAs += u", ";
      first = false;
      set.readAs += Text(note.begin(), note.end());
    }
    set.readAs += u")";
  }
  return set;
}

}  // namespace tintgrove::json
