#include "gradient/json_stops.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <numeric>
#include <string_view>
#include <utility>
#include <vector>

#include <rapidjson/error/error.h>
#include <rapidjson/reader.h>

#include "textfile/line_file.h"
#include "textfile/platform_file.h"

namespace tintgrove::json {

namespace {

// The file's bytes for the parser, read through LineFile like every file of
// the program, one refill at a time: a file of any size costs one buffer.
// Lines come without their terminators; one LF stands between them. The
// parser never writes into the file's bytes: what it would put back of a
// string (the "in place" parsing) goes to a small scratch area, enough for
// every key and colour, so that a string of any length costs nothing either.
class Input {
 public:
  using Ch = char;
  static constexpr std::size_t kScratch = 64;
  static constexpr std::size_t kHistory = 256;

  explicit Input(LineFile& file) : file_(file) {}

  // Called for every byte: inlined in the parser's loops.
  RAPIDJSON_FORCEINLINE Ch Peek() {
    if (p_ == end_ && !refill()) return '\0';
    return static_cast<Ch>(*p_);
  }
  RAPIDJSON_FORCEINLINE Ch Take() {
    if (p_ == end_ && !refill()) return '\0';
    return static_cast<Ch>(*p_++);
  }
  std::size_t Tell() const { return base_ + static_cast<std::size_t>(p_ - chunk_); }

  Ch* PutBegin() {
    put_ = 0;
    return scratch_;
  }
  RAPIDJSON_FORCEINLINE void Put(Ch c) {
    if (put_ < kScratch) scratch_[put_] = c;
    ++put_;
  }
  // A string longer than the scratch area is seen as its first characters,
  // which no key or colour of interest can be.
  std::size_t PutEnd(Ch* /*begin*/) { return std::min(put_, kScratch); }

  // The last `size` bytes taken, or nothing for more than kHistory of them,
  // wherever they lay.
  std::string_view lastTaken(std::size_t size) {
    if (size > kHistory) return {};
    const auto inChunk = static_cast<std::size_t>(p_ - chunk_);
    if (size <= inChunk) return {reinterpret_cast<const char*>(p_ - size), size};
    const std::size_t before = size - inChunk;
    if (before > historySize_) return {};
    // Between refills chunk_ is null: memcpy wants a pointer even for 0.
    std::memcpy(joined_, history_ + historySize_ - before, before);
    if (inChunk > 0) std::memcpy(joined_ + before, chunk_, inChunk);
    return {joined_, size};
  }

  // Line and column (1-based, in bytes after a byte-order mark) of an
  // offset at or shortly before the reading position.
  void place(std::size_t offset, std::size_t& line, std::size_t& column) const {
    if (offset >= lineStart_ || line_ <= 1) {
      line = std::max<std::size_t>(line_, 1);
      column = offset >= lineStart_ ? offset - lineStart_ + 1 : 1;
    } else {
      line = line_ - 1;
      column = offset >= previousLineStart_ ? offset - previousLineStart_ + 1 : 1;
    }
  }

 private:
  [[gnu::noinline]] bool refill() {
    keepHistory();
    base_ += static_cast<std::size_t>(end_ - chunk_);
    chunk_ = p_ = end_ = nullptr;
    for (;;) {
      if (lineEnded_) {
        // A NUL that ends the file is given too.
        if (file_.atEnd() && (newlineGiven_ || !nulEnded_)) return false;
        if (!newlineGiven_) {
          // Between two lines, never after the last one: a file that ends
          // early is reported at the end of its last line.
          static constexpr unsigned char kNewline[] = {'\n'};
          // A NUL ends a line for LineFile but is no JSON blank: the parser
          // gets a control character in its place, refused wherever it
          // stands (a NUL of its own would end the data).
          static constexpr unsigned char kNulStandIn[] = {0x01};
          newlineGiven_ = true;
          setChunk(nulEnded_ ? kNulStandIn : kNewline, 1);
          return true;
        }
        lineEnded_ = newlineGiven_ = false;
        previousLineStart_ = lineStart_;
        lineStart_ = base_;
        ++line_;
      }
      ByteView part;
      lineEnded_ = file_.readLineBytes(part);
      nulEnded_ = lineEnded_ && file_.lineEndedByNul();
      if (line_ == 1 && base_ == 0 && part.size() >= 3 && part[0] == 0xEF && part[1] == 0xBB &&
          part[2] == 0xBF) {
        // A byte-order mark: not part of the text.
        part = part.subspan(3);
        base_ = lineStart_ = 3;
      }
      if (!part.empty()) {
        setChunk(part.data(), part.size());
        return true;
      }
    }
  }

  void setChunk(const unsigned char* data, std::size_t size) {
    chunk_ = p_ = data;
    end_ = data + size;
  }

  // The end of the chunk about to be left, for a number that began in it.
  void keepHistory() {
    const auto size = static_cast<std::size_t>(end_ - chunk_);
    if (size >= kHistory) {
      std::memcpy(history_, end_ - kHistory, kHistory);
      historySize_ = kHistory;
      return;
    }
    if (historySize_ + size > kHistory) {
      const std::size_t drop = historySize_ + size - kHistory;
      std::memmove(history_, history_ + drop, historySize_ - drop);
      historySize_ -= drop;
    }
    if (size > 0) std::memcpy(history_ + historySize_, chunk_, size);
    historySize_ += size;
  }

  LineFile& file_;
  const unsigned char* chunk_ = nullptr;
  const unsigned char* p_ = nullptr;
  const unsigned char* end_ = nullptr;
  std::size_t base_ = 0;  // offset of chunk_
  // Before the first line: as if a line had ended and its LF been given.
  bool lineEnded_ = true;
  bool newlineGiven_ = true;
  bool nulEnded_ = false;  // the line that ended was ended by a NUL
  std::size_t line_ = 0;
  std::size_t lineStart_ = 0;
  std::size_t previousLineStart_ = 0;
  char scratch_[kScratch];
  std::size_t put_ = 0;
  char history_[kHistory];
  std::size_t historySize_ = 0;
  char joined_[kHistory];
};

// The parser's own stack (open containers) from the heap, with a failed
// allocation thrown rather than left to a null pointer.
struct Allocator {
  [[maybe_unused]] static constexpr bool kNeedFree = true;
  void* Malloc(std::size_t size) {
    if (size == 0) return nullptr;
    void* memory = std::malloc(size);
    if (memory == nullptr) throw std::bad_alloc();
    return memory;
  }
  void* Realloc(void* old, std::size_t /*oldSize*/, std::size_t size) {
    if (size == 0) {
      std::free(old);
      return nullptr;
    }
    void* memory = std::realloc(old, size);
    if (memory == nullptr) throw std::bad_alloc();
    return memory;
  }
  static void Free(void* memory) { std::free(memory); }
};

bool isHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

constexpr double kPositionLimit = 1e9;

// A JSON number's text as the nearest double; NaN for one too large or too
// long to be read here (more than Input::kHistory characters).
double numberOf(std::string_view text) {
  double value = std::numeric_limits<double>::quiet_NaN();
  const char* const end = text.data() + text.size();
  const auto [stop, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || stop != end) return std::numeric_limits<double>::quiet_NaN();
  if (ec == std::errc::result_out_of_range) {
    // Too small in size is zero; too large is no number for us.
    const bool tiny = text.find("e-") != std::string_view::npos ||
                      text.find("E-") != std::string_view::npos;
    if (!tiny) return std::numeric_limits<double>::quiet_NaN();
    return text.front() == '-' ? -0.0 : 0.0;
  }
  return ec == std::errc() ? value : std::numeric_limits<double>::quiet_NaN();
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The first five characters of a position's number written with six
// decimals, as the editor writes it; false for a number beyond 1e9 in size
// or one that cannot be read.
bool positionText(std::string_view number, char (&kept)[5], std::uint8_t& size) {
  // The usual number, plain with at most six decimals, is exactly its own
  // text with zeros added: no double needed.
  std::size_t i = !number.empty() && number[0] == '-' ? 1 : 0;
  const std::size_t integerStart = i;
  while (i < number.size() && isDigit(number[i])) ++i;
  const std::size_t integerDigits = i - integerStart;
  std::size_t decimals = 0;
  if (i < number.size() && number[i] == '.') {
    while (++i < number.size() && isDigit(number[i])) ++decimals;
  }
  if (i == number.size() && integerDigits >= 1 && integerDigits <= 9 && decimals <= 6) {
    char text[24];
    std::size_t length = number.size();
    std::memcpy(text, number.data(), length);
    if (decimals == 0 && (length == 0 || text[length - 1] != '.')) text[length++] = '.';
    std::memset(text + length, '0', 6 - decimals);
    length += 6 - decimals;
    size = static_cast<std::uint8_t>(std::min<std::size_t>(length, 5));
    std::memcpy(kept, text, size);
    return true;
  }
  const double value = numberOf(number);
  if (!(std::fabs(value) <= kPositionLimit)) return false;  // NaN too
  // At most 1e9 in size, the text fits well.
  char text[32];
  const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
  size = static_cast<std::uint8_t>(std::min<std::size_t>(static_cast<std::size_t>(written.ptr - text), 5));
  std::memcpy(kept, text, size);
  return true;
}

// Collects the stops from the parser's events. Which object a stop is, and
// so its place, is known only at its end; an object that holds a stop ends
// after it, which is why each stop keeps the number of its object's start.
template <class Unit>
class Collector {
 public:
  explicit Collector(KeptTexts<Unit>& kept) : kept_(kept) {}

  bool Null() { return other(); }
  bool Bool(bool) { return other(); }
  bool Int(int) { return other(); }
  bool Uint(unsigned) { return other(); }
  bool Int64(std::int64_t) { return other(); }
  bool Uint64(std::uint64_t) { return other(); }
  bool Double(double) { return other(); }
  bool RawNumber(const char*, rapidjson::SizeType size, bool) {
    const Member member = take();
    if (member == Member::other) return true;
    Open& object = objects_.back();
    // The number's own text, read exactly whatever the locale.
    const std::string_view text = input_->lastTaken(size);
    if (member == Member::position) {
      object.hasPosition = positionText(text, object.position, object.positionSize);
    } else if (member == Member::opacity) {
      object.opacity = numberOf(text);
    } else {
      object.hasColor = false;
    }
    return true;
  }
  bool String(const char* text, rapidjson::SizeType size, bool) {
    const Member member = take();
    if (member == Member::other) return true;
    Open& object = objects_.back();
    if (member == Member::color) {
      bool hex = (size == 7 || size == 9) && text[0] == '#';
      for (rapidjson::SizeType i = 1; hex && i < size; ++i) hex = isHex(text[i]);
      object.hasColor = hex;
      if (object.hasColor) std::memcpy(object.color, text + 1, 6);
    } else {
      clear(member, object);
    }
    return true;
  }
  bool Key(const char* text, rapidjson::SizeType size, bool) {
    const std::string_view key(text, size);
    if (key == "color" && !objects_.empty()) objects_.back().colorKey = true;
    pending_ = key == "color"      ? Member::color
               : key == "position" ? Member::position
               : key == "opacity"  ? Member::opacity
                                   : Member::other;
    return true;
  }
  bool StartObject() {
    other();
    if (!enter()) return false;
    objects_.push_back(Open{started_++});
    return true;
  }
  bool EndObject(rapidjson::SizeType) {
    const Open object = objects_.back();
    objects_.pop_back();
    --depth_;
    if (object.hasColor && object.hasPosition) {
      keep(object);
    } else if (object.colorKey) {
      ++unkept_;
    }
    return true;
  }
  bool StartArray() {
    other();
    return enter();
  }
  bool EndArray(rapidjson::SizeType) {
    --depth_;
    return true;
  }

  void setInput(Input& input) { input_ = &input; }
  bool tooDeep() const { return tooDeep_; }
  std::int64_t unkept() const { return unkept_; }
  // Puts stops held inside other stops in the order the objects started.
  void order();

 private:
  enum class Member : std::uint8_t { other, color, position, opacity };
  struct Open {
    std::uint64_t start;
    char position[5] = {};  // the first characters of its text
    std::uint8_t positionSize = 0;
    double opacity = 1.0;  // none: opaque, as in the editor's layout
    char color[6] = {};
    bool hasColor = false;
    bool hasPosition = false;
    bool colorKey = false;  // has a "color" member, of any value
  };

  // The member the value now given belongs to; a value in an array or at the
  // top belongs to none.
  Member take() { return std::exchange(pending_, Member::other); }
  bool other() {
    const Member member = take();
    if (member != Member::other) clear(member, objects_.back());
    return true;
  }
  // The last of a repeated member counts: a value of the wrong kind unsets.
  static void clear(Member member, Open& object) {
    if (member == Member::color) object.hasColor = false;
    if (member == Member::position) object.hasPosition = false;
    if (member == Member::opacity) object.opacity = std::numeric_limits<double>::quiet_NaN();
  }
  bool enter() {
    if (depth_ == kMaxDepth) {
      tooDeep_ = true;
      return false;
    }
    ++depth_;
    return true;
  }

  void keep(const Open& object) {
    using View = typename Prefix<Unit, 5>::View;
    Unit position[5];
    const std::size_t size = std::min<std::size_t>(object.positionSize, 5);
    std::copy_n(object.position, size, position);
    Unit color[6];
    std::copy_n(object.color, 6, color);
    kept_.positions.emplace_back(View(position, size));
    kept_.colors.emplace_back(View(color, 6));
    kept_.opacities.push_back(object.opacity);
    starts_.push_back(object.start);
    if (object.start < lastStart_) outOfOrder_ = true;
    lastStart_ = object.start;
  }

  KeptTexts<Unit>& kept_;
  Input* input_ = nullptr;
  std::vector<Open> objects_;  // the open objects, innermost last
  std::size_t depth_ = 0;      // open objects and arrays
  bool tooDeep_ = false;
  Member pending_ = Member::other;
  std::uint64_t started_ = 0;
  BlockList<std::uint64_t> starts_;
  std::uint64_t lastStart_ = 0;
  bool outOfOrder_ = false;
  std::int64_t unkept_ = 0;
};

template <class T>
std::vector<T> copied(const BlockList<T>& list) {
  std::vector<T> values;
  values.reserve(list.size());
  for (const T& value : list) values.push_back(value);
  return values;
}

template <class Unit>
void Collector<Unit>::order() {
  if (!outOfOrder_) return;
  // Rare (a stop inside a stop): copied out, sorted, copied back.
  using Position = Prefix<Unit, 5>;
  using Color = Prefix<Unit, 6>;
  const std::vector<Position> positions = copied(kept_.positions);
  const std::vector<Color> colors = copied(kept_.colors);
  const std::vector<double> opacities = copied(kept_.opacities);
  const std::vector<std::uint64_t> starts = copied(starts_);
  std::vector<std::size_t> index(starts.size());
  std::iota(index.begin(), index.end(), std::size_t{0});
  std::sort(index.begin(), index.end(),
            [&](std::size_t a, std::size_t b) { return starts[a] < starts[b]; });
  kept_ = {};
  for (const std::size_t i : index) {
    kept_.positions.push_back(positions[i]);
    kept_.colors.push_back(colors[i]);
    kept_.opacities.push_back(opacities[i]);
  }
}

// Short reasons in the program's words.
std::u16string_view reason(rapidjson::ParseErrorCode code) {
  using namespace rapidjson;
  switch (code) {
    case kParseErrorDocumentEmpty: return u"no value";
    case kParseErrorDocumentRootNotSingular: return u"more after the end";
    case kParseErrorValueInvalid: return u"not a value";
    case kParseErrorObjectMissName: return u"missing member name";
    case kParseErrorObjectMissColon: return u"missing colon";
    case kParseErrorObjectMissCommaOrCurlyBracket: return u"missing comma or }";
    case kParseErrorArrayMissCommaOrSquareBracket: return u"missing comma or ]";
    case kParseErrorStringUnicodeEscapeInvalidHex: return u"bad \\u escape";
    case kParseErrorStringUnicodeSurrogateInvalid: return u"bad surrogate pair";
    case kParseErrorStringEscapeInvalid: return u"bad escape";
    case kParseErrorStringMissQuotationMark: return u"string not closed";
    case kParseErrorStringInvalidEncoding: return u"bad encoding";
    case kParseErrorNumberTooBig: return u"number too big";
    case kParseErrorNumberMissFraction: return u"missing digits after the point";
    case kParseErrorNumberMissExponent: return u"missing exponent";
    default: return u"syntax error";
  }
}

template <class Unit>
void parse(LineFile& file, KeptTexts<Unit>& kept, Result& result) {
  Input input(file);
  Collector<Unit> collector(kept);
  collector.setInput(input);
  // In place, so that strings go to the input's scratch area; numbers as
  // their text, read exactly here. The parser's own stack then holds
  // nothing; its recursion goes as deep as the collector lets it.
  constexpr unsigned kFlags = rapidjson::kParseInsituFlag | rapidjson::kParseNumbersAsStringsFlag;
  Allocator allocator;
  rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, Allocator> reader(&allocator,
                                                                                  256);
  const rapidjson::ParseResult parsed = reader.Parse<kFlags>(input, collector);
  if (parsed) {
    collector.order();
    result.unkept = collector.unkept();
    return;
  }
  // Whatever was found before the error does not count.
  kept = {};
  std::size_t line = 0;
  std::size_t column = 0;
  // Refused nesting is reported just past its bracket: the bracket's place.
  input.place(parsed.Offset() - (collector.tooDeep() ? 1 : 0), line, column);
  const Text where = u"line " + integerText(static_cast<std::int64_t>(line)) + u", column " +
                     integerText(static_cast<std::int64_t>(column));
  if (collector.tooDeep()) {
    result.notJson = u"nested more than " + integerText(static_cast<std::int64_t>(kMaxDepth)) +
                     u" levels deep (" + where + u")";
  } else {
    result.notJson = u"not JSON (" + where + u": " + Text(reason(parsed.Code())) + u")";
  }
}

}  // namespace

Result read(TextView path) {
  Result result;
  result.stops = Stops::inReadingUnits();
  LineFile file = LineFile::openForReading(path, std::size_t{1} << 16);
  result.problem = file.problem();
  if (result.problem != FileProblem::none) {
    result.openFailed = true;
    return result;
  }
  try {
    result.stops.visit([&](auto& kept) { parse(file, kept, result); });
  } catch (const std::bad_alloc&) {
    result.problem = FileProblem::notEnoughMemory;
  }
  // A failed read looks like the end of the data to the parser: whatever it
  // made of that is not the file.
  if (file.readFailed()) {
    result = {};
    result.problem = file.problem();
    result.readFailed = true;
  }
  return result;
}

}  // namespace tintgrove::json
