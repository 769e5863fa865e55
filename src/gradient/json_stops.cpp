#include "gradient/json_stops.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <rapidjson/error/error.h>
#include <rapidjson/reader.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "textfile/line_ends.h"
#include "textfile/platform/platform_file.h"
#include "textfile/base/chars.h"

namespace tintgrove::json {

namespace {

// The file's raw bytes for the parser, one read of up to 64 KiB at a time
// from the platform file: a file of any size costs one buffer. The parser
// goes over a chunk where the read put it; a NUL of our own behind it says
// that the chunk is used up, so that no byte costs a test for the chunk's
// end. The parser never writes into the file's bytes: what it would put back
// of a string (the "in place" parsing) goes to a small scratch area, enough
// for every key and colour, so that a string of any length costs nothing
// either. A number's text is read where it lies: the bytes at the end of a
// read that may be the start of a number wait for the next chunk, in front
// of it, so that the parser never finds a number cut.
class Source {
 public:
  static constexpr std::size_t kChunk = std::size_t{1} << 16;
  static constexpr std::size_t kScratch = 64;
  // A number longer than this is read as none.
  static constexpr std::size_t kLongestNumber = 256;

  Source(platform::File& file, std::stop_token stop) : file_(file), stop_(std::move(stop)) {
    // Without the large buffer, the small one still reads the file.
    unsigned char* memory = new (std::nothrow) unsigned char[kChunk + kBehind];
    if (memory != nullptr) {
      owned_.reset(memory);
      buffer_ = memory;
      chunkSize_ = kChunk;
    }
    data_ = end_ = readEnd_ = buffer_;
    *end_ = 0;
  }

  const unsigned char* begin() const { return data_; }
  const unsigned char* end() const { return end_; }
  std::size_t offsetOf(const unsigned char* p) const {
    return base_ + static_cast<std::size_t>(p - data_);
  }

  // The next chunk in place of the one used up; false at the end of the
  // data, and after a failed read, which is remembered.
  [[gnu::noinline]] bool refill() {
    if (ended_) return false;
    if (stop_.stop_requested()) {
      ended_ = true;
      return false;
    }
    *end_ = held_;
    countLineEnds(data_, end_);
    base_ += static_cast<std::size_t>(end_ - data_);
    // What waited at the end of the last read goes first.
    const auto waiting = static_cast<std::size_t>(readEnd_ - end_);
    std::memmove(buffer_, end_, waiting);
    data_ = end_ = buffer_;
    readEnd_ = buffer_ + waiting;
    // Reads until the buffer is full or the data ends, so that a run of
    // number bytes as long as the chunk is always too long to be a number.
    std::size_t got = 0;
    while (!failure_ && readEnd_ < buffer_ + chunkSize_) {
      Result<std::size_t> more =
          file_.read(readEnd_, chunkSize_ - static_cast<std::size_t>(readEnd_ - buffer_));
      if (!more) {
        failure_ = more.failure();
      } else if (*more == 0) {
        break;
      } else {
        readEnd_ += *more;
        got += *more;
      }
    }
    if (failure_) {
      readEnd_ = buffer_ + waiting;
      got = 0;
    }
    end_ = readEnd_;
    if (got > 0) {
      // Bytes that may start a number wait, unless the chunk holds nothing
      // else: a number that long is too long to be read anyway.
      const unsigned char* cut = end_;
      while (cut > data_ && isNumberByte(cut[-1])) --cut;
      if (cut > data_) end_ = const_cast<unsigned char*>(cut);
    }
    *readEnd_ = 0;
    // The byte behind the chunk: a NUL of ours that leads back here, over
    // the first waiting byte (put back when the chunk is used up).
    held_ = *end_;
    *end_ = 0;
    ended_ = end_ == data_;
    return !ended_;
  }

  // Right after the first refill: the length of a byte-order mark, which is
  // not part of the text.
  std::size_t byteOrderMark() {
    if (end_ - data_ < 3 || data_[0] != 0xEF || data_[1] != 0xBB || data_[2] != 0xBF) return 0;
    counts_.lineStart = 3;
    return 3;
  }

  // Where the last string or number began: the parser asks for a place to
  // put a value just before it hands the value over, and a number's own
  // bytes are then still where they were read.
  void began(const unsigned char* p) { began_ = p; }
  // The text of a number of `size` bytes that began there; nothing for one
  // too long.
  std::string_view number(std::size_t size) const {
    if (size > kLongestNumber) return {};
    return {reinterpret_cast<const char*>(began_), size};
  }

  char* scratch() { return reinterpret_cast<char*>(scratch_); }
  void put(std::size_t at, char c) { scratch_[at] = static_cast<char8_t>(c); }

  // Line and column (1-based, in bytes after a byte-order mark) of an
  // offset at or shortly before the reading position. Lines end where
  // LineFile ends them (LF, CR LF, lone CR); an offset at the end of data
  // that ends with a line end is the end of that line, as the end of the
  // last line LineFile gives.
  void place(std::size_t offset, std::size_t& line, std::size_t& column) const {
    Counts counts = counts_;
    if (offset > base_) {
      const auto in = std::min(offset - base_, static_cast<std::size_t>(end_ - data_));
      countLineEnds(data_, data_ + in, counts);
    }
    if (ended_ && offset == base_ && counts.lines > 0 && counts.lineStart == offset) {
      line = counts.lines;
      column = counts.lastEnd - counts.previousLineStart + 1;
      return;
    }
    line = counts.lines + 1;
    column = offset >= counts.lineStart ? offset - counts.lineStart + 1 : 1;
  }

  // The failed read that ended the data, if one did.
  const std::optional<Failure>& failure() const { return failure_; }

 private:
  // Behind the data: the NUL, and room for reading 64 bytes together from
  // any byte before it.
  static constexpr std::size_t kBehind = lineEnds::kSpan;
  static constexpr std::size_t kSmallChunk = 2 * kLongestNumber;

  static bool isNumberByte(unsigned char c) {
    return isDigit(c) || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
  }

  // The line ends before a place.
  struct Counts {
    std::size_t lines = 0;
    std::size_t lineStart = 0;  // offset where the line after them starts
    std::size_t previousLineStart = 0;
    std::size_t lastEnd = 0;                             // offset of the last of them
    std::size_t afterCr = static_cast<std::size_t>(-1);  // offset right after the last CR
  };

  void countLineEnds(const unsigned char* from, const unsigned char* to) {
    countLineEnds(from, to, counts_);
  }
  // Counts the line ends in [from, to), bytes of the chunk. Most 64-byte
  // spans of a gradient hold none: one test each.
  void countLineEnds(const unsigned char* from, const unsigned char* to, Counts& counts) const {
    for (; to - from >= static_cast<std::ptrdiff_t>(lineEnds::kSpan); from += lineEnds::kSpan) {
      for (std::uint64_t flags = lineEnds::lowByteMask(from); flags != 0; flags &= flags - 1) {
        countByte(from + std::countr_zero(flags), counts);
      }
    }
    for (; from < to; ++from) countByte(from, counts);
  }
  void countByte(const unsigned char* at, Counts& counts) const {
    if (*at != '\n' && *at != '\r') return;
    const std::size_t offset = offsetOf(at);
    if (*at == '\n' && offset == counts.afterCr) {
      counts.lineStart = offset + 1;  // the LF of a CR LF
      return;
    }
    if (*at == '\r') counts.afterCr = offset + 1;
    ++counts.lines;
    counts.previousLineStart = counts.lineStart;
    counts.lastEnd = offset;
    counts.lineStart = offset + 1;
  }

  platform::File& file_;
  std::stop_token stop_;
  std::unique_ptr<unsigned char[]> owned_;
  unsigned char small_[kSmallChunk + kBehind] = {};
  unsigned char* buffer_ = small_;
  std::size_t chunkSize_ = kSmallChunk;
  unsigned char* data_ = nullptr;  // the chunk, at the buffer's start
  unsigned char* end_ = nullptr;
  unsigned char* readEnd_ = nullptr;  // past the bytes waiting behind the chunk
  unsigned char held_ = 0;            // the first of them, where the NUL of ours is
  const unsigned char* began_ = nullptr;
  std::size_t base_ = 0;  // the file offset of data_
  bool ended_ = false;
  std::optional<Failure> failure_;
  Counts counts_;  // up to data_
  // Not of char, whose stores could alias the parser's copy of the Input
  // and keep it out of registers.
  char8_t scratch_[kScratch];
};

// Where a string's plain run from `p` ends: at its closing quote, an
// escape or a control byte (the NUL at a chunk's end among them).
[[gnu::always_inline]] inline const unsigned char* plainStringEnd(const unsigned char* p) {
#if defined(__SSE2__)
  // 16 bytes at a time: there are readable bytes behind the chunk.
  for (;; p += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(0x1F)), bytes);
    const __m128i stops =
        _mm_or_si128(low, _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                                       _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))));
    if (const int mask = _mm_movemask_epi8(stops); mask != 0) {
      return p + std::countr_zero(static_cast<unsigned>(mask));
    }
  }
#else
  while (*p >= 0x20 && *p != '"' && *p != '\\') ++p;
  return p;
#endif
}

// The parser's view of the Source: a position in the chunk and how much a
// string has put so far, small enough that the parser's loops copy it into
// registers (StreamTraits below) and take a byte with one load and one test.
class Input {
 public:
  using Ch = char;
  // What the parser gets for a NUL in the data: a NUL of its own would end
  // the data there; this control byte is refused wherever it stands.
  static constexpr Ch kNulStandIn = '\x01';

  explicit Input(Source& source) : source_(&source), p_(source.begin()) {}

  // The first chunk, past a byte-order mark.
  void start() {
    p_ = source_->refill() ? source_->begin() + source_->byteOrderMark() : source_->begin();
  }

  RAPIDJSON_FORCEINLINE Ch Peek() {
    const unsigned char c = *p_;
    if (c == 0) [[unlikely]] {
      const Next next = atNul(*source_, p_);
      p_ = next.p;
      return next.c;
    }
    return static_cast<Ch>(c);
  }
  RAPIDJSON_FORCEINLINE Ch Take() {
    const Ch c = Peek();
    // The end of the data is never passed.
    if (c != '\0') [[likely]]
      ++p_;
    return c;
  }
  std::size_t Tell() const { return source_->offsetOf(p_); }

  Ch* PutBegin() {
    source_->began(p_);
    put_ = 0;
    return source_->scratch();
  }
  RAPIDJSON_FORCEINLINE void Put(Ch c) {
    if (put_ < Source::kScratch) source_->put(put_, c);
    ++put_;
  }
  // A string longer than the scratch area is seen as its first characters,
  // which no key or colour of interest can be.
  std::size_t PutEnd(Ch* /*begin*/) { return std::min(put_, Source::kScratch); }

  // Past the blanks, as the parser's own loop would go (below).
  RAPIDJSON_FORCEINLINE void skipBlanks() {
    for (;;) {
      const unsigned char c = *p_;
      if (c > ' ') [[likely]]
        return;  // minified JSON has no blanks at all
      if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
        ++p_;
        continue;
      }
      if (c != 0) return;
      const Next next = atNul(*source_, p_);
      p_ = next.p;
      // The data's end, or a NUL in it: no blank.
      if (next.c == '\0' || next.c == kNulStandIn) return;
    }
  }

  // A string's characters up to its end, an escape or a control byte (the
  // NUL at a chunk's end among them) taken and put in one go, as the
  // parser's loop would take and put them one by one (below).
  RAPIDJSON_FORCEINLINE void takePlainString() {
    const unsigned char* const start = p_;
    const unsigned char* const p = plainStringEnd(start);
    const auto size = static_cast<std::size_t>(p - start);
    if (put_ < Source::kScratch) {
      std::memcpy(source_->scratch() + put_, start, std::min(size, Source::kScratch - put_));
    }
    put_ += size;
    p_ = p;
  }

 private:
  struct Next {
    const unsigned char* p;
    Ch c;
  };
  // At a NUL: the chunk's end, where the next one is read; the data's end;
  // or a NUL in the data. Out of line, and given the position rather than
  // the Input, which then stays in registers.
  [[gnu::noinline]] static Next atNul(Source& source, const unsigned char* p) {
    while (p == source.end()) {
      if (!source.refill()) return {source.end(), '\0'};
      p = source.begin();
    }
    return {p, *p == 0 ? kNulStandIn : static_cast<Ch>(*p)};
  }

  Source* source_;
  const unsigned char* p_;
  std::size_t put_ = 0;
};

}  // namespace
}  // namespace tintgrove::json

// The Input is copied into the parser's loops and back.
template <>
struct rapidjson::StreamTraits<tintgrove::json::Input> {
  enum { copyOptimization = 1 };
};

// The parser's blanks and the plain run of a string, taken by the Input
// many bytes at a time: the parser's own loops would test and take each
// byte on its own.
template <>
inline __attribute__((always_inline)) void rapidjson::SkipWhitespace<tintgrove::json::Input>(
    tintgrove::json::Input& is) {
  is.skipBlanks();
}

namespace tintgrove::json {
namespace {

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

}  // namespace
}  // namespace tintgrove::json

// The parser calls this before it looks at a string's next byte; the same
// Input is read and written (in place).
template <>
template <>
inline __attribute__((always_inline)) void
rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, tintgrove::json::Allocator>::
    ScanCopyUnescapedString<tintgrove::json::Input, tintgrove::json::Input>(
        tintgrove::json::Input& is, tintgrove::json::Input& /*os: is*/) {
  is.takePlainString();
}

namespace tintgrove::json {
namespace {

constexpr double kPositionLimit = 1e9;

// A JSON number's text as the nearest double; NaN for one too large or too
// long to be read here (more than Source::kLongestNumber characters).
double numberOf(std::string_view text) {
  // The usual number, plain with at most 15 digits: its digits as an integer
  // and the power of ten are both exact doubles, and one division rounds
  // as reading the text does.
  static constexpr double kTens[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  std::uint64_t digits = 0;
  std::size_t count = 0;
  std::size_t decimals = 0;
  bool point = false;
  bool plain = !text.empty() && text.size() <= 16;
  for (std::size_t i = plain && text[0] == '-' ? 1 : 0; plain && i < text.size(); ++i) {
    const char c = text[i];
    if (isDigit(c)) {
      digits = digits * 10 + static_cast<unsigned>(c - '0');
      ++count;
      decimals += point;
    } else {
      plain = c == '.' && !point;
      point = true;
    }
  }
  if (plain && count >= 1 && count <= 15) {
    const double value = static_cast<double>(digits) / kTens[decimals];
    return text[0] == '-' ? -value : value;
  }
  double value = std::numeric_limits<double>::quiet_NaN();
  const char* const end = text.data() + text.size();
  const auto [stop, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || stop != end) return std::numeric_limits<double>::quiet_NaN();
  if (ec == std::errc::result_out_of_range) {
    // Too small in size is zero; too large is no number for us.
    const bool tiny =
        text.find("e-") != std::string_view::npos || text.find("E-") != std::string_view::npos;
    if (!tiny) return std::numeric_limits<double>::quiet_NaN();
    return text.front() == '-' ? -0.0 : 0.0;
  }
  return ec == std::errc() ? value : std::numeric_limits<double>::quiet_NaN();
}

// The first five characters of a non-negative number of at most 15
// significant digits and at most 1e9, written with six decimals, worked out
// from its digits; false for any other number, and for one exactly halfway
// between two six-decimal values, whose double decides which way it goes.
// Elsewhere the nearest double rounds to six decimals as the number does:
// it lies within 2^-53 of the number, relatively, and a number of so few
// digits that is not halfway lies at least a unit of its last digit away
// from halfway, much further.
bool sixDecimalsFromDigits(std::string_view number, char (&kept)[5], std::uint8_t& size) {
  static constexpr std::uint64_t kTens[] = {1,
                                            10,
                                            100,
                                            1'000,
                                            10'000,
                                            100'000,
                                            1'000'000,
                                            10'000'000,
                                            100'000'000,
                                            1'000'000'000,
                                            10'000'000'000,
                                            100'000'000'000,
                                            1'000'000'000'000,
                                            10'000'000'000'000,
                                            100'000'000'000'000,
                                            1'000'000'000'000'000};
  constexpr std::uint64_t kMostMillionths = kTens[15];  // 1e9
  std::uint64_t digits = 0;
  int significant = 0;
  int exponent = 0;
  bool any = false;
  std::size_t i = 0;
  const auto take = [&](char c) {
    if (digits != 0 || c != '0') ++significant;
    digits = digits * 10 + static_cast<unsigned>(c - '0');
    any = true;
  };
  for (; i < number.size() && isDigit(number[i]) && significant < 15; ++i) take(number[i]);
  if (i < number.size() && number[i] == '.') {
    for (++i; i < number.size() && isDigit(number[i]) && significant < 15; ++i) {
      take(number[i]);
      --exponent;
    }
  }
  if (!any) return false;
  if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
    ++i;
    const bool minus = i < number.size() && number[i] == '-';
    if (i < number.size() && (number[i] == '-' || number[i] == '+')) ++i;
    int value = 0;
    const std::size_t start = i;
    for (; i < number.size() && isDigit(number[i]) && i - start < 3; ++i) {
      value = value * 10 + (number[i] - '0');
    }
    if (i == start) return false;
    exponent += minus ? -value : value;
  }
  // Anything left: more digits than are worked out here, or no number.
  if (i != number.size()) return false;
  // The number in millionths, rounded: digits times 10^(exponent + 6).
  const int shift = exponent + 6;
  std::uint64_t millionths = 0;
  if (digits == 0 || shift <= -16) {
    // Below half a millionth: fewer than 16 digits.
  } else if (shift >= 0) {
    if (shift > 15 || digits > kMostMillionths / kTens[shift]) return false;
    millionths = digits * kTens[shift];
  } else {
    const std::uint64_t unit = kTens[-shift];
    const std::uint64_t rest = digits % unit;
    if (rest * 2 == unit) return false;
    millionths = digits / unit + (rest * 2 > unit ? 1 : 0);
  }
  if (millionths > kMostMillionths) return false;
  char text[32];
  char* end = std::to_chars(text, text + 16, millionths / 1'000'000).ptr;
  const std::uint64_t fraction = millionths % 1'000'000;
  *end++ = '.';
  for (std::uint64_t unit = 100'000; unit != 0; unit /= 10) {
    *end++ = static_cast<char>('0' + fraction / unit % 10);
  }
  size = static_cast<std::uint8_t>(std::min<std::ptrdiff_t>(end - text, 5));
  std::memcpy(kept, text, size);
  return true;
}

// The first five characters of a position's number written with six
// decimals, as the editor writes it; false for a number beyond 1e9 in size
// or one that cannot be read.
bool keptPositionText(std::string_view number, char (&kept)[5], std::uint8_t& size) {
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
    // The number, its point where it has none, then zeros: always more
    // than five characters.
    const bool point = number.back() != '.' && decimals == 0;
    for (std::size_t k = 0; k < 5; ++k) {
      kept[k] = k < number.size() ? number[k] : point && k == number.size() ? '.' : '0';
    }
    size = 5;
    return true;
  }
  if (sixDecimalsFromDigits(number, kept, size)) return true;
  const double value = numberOf(number);
  if (!(std::fabs(value) <= kPositionLimit)) return false;  // NaN too
  // At most 1e9 in size, the text fits well.
  char text[32];
  const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
  size = static_cast<std::uint8_t>(
      std::min<std::size_t>(static_cast<std::size_t>(written.ptr - text), 5));
  std::memcpy(kept, text, size);
  return true;
}

// Collects the stops from the parser's events, their opacities only when
// asked for. Which object a stop is, and so its place, is known only at its
// end; an object that holds stops ends after them, and is put back before
// them at the end (order()).
template <class Unit>
class Collector {
 public:
  Collector(KeptTexts<Unit>& kept, bool opacities) : kept_(kept), opacities_(opacities) {}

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
    const std::string_view text = source_->number(size);
    if (member == Member::position) {
      object.hasPosition = keptPositionText(text, object.position, object.positionSize);
    } else if (member == Member::opacity) {
      if (opacities_) object.opacity = numberOf(text);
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
      // Every digit tested, without a branch for each: one bit a digit.
      const auto digit = [&](std::size_t i) { return static_cast<unsigned>(isHexDigit(text[i])); };
      unsigned digits = 0;
      if (size == 7 || size == 9) {
        digits = digit(1) & digit(2) & digit(3) & digit(4) & digit(5) & digit(6);
        if (size == 9) digits &= digit(7) & digit(8);
      }
      object.hasColor = digits != 0 && text[0] == '#';
      if (object.hasColor) std::memcpy(object.color, text + 1, 6);
    } else {
      clear(member, object);
    }
    return true;
  }
  bool Key(const char* text, rapidjson::SizeType size, bool) {
    // By length first: each name is then one compare of a known size.
    const auto is = [&](std::string_view name) {
      return std::memcmp(text, name.data(), name.size()) == 0;
    };
    pending_ = size == 5 && is("color")      ? Member::color
               : size == 8 && is("position") ? Member::position
               : size == 7 && is("opacity")  ? Member::opacity
                                             : Member::other;
    if (pending_ == Member::color && !objects_.empty()) objects_.back().colorKey = true;
    return true;
  }
  bool StartObject() {
    other();
    if (!enter()) return false;
    objects_.push_back(Open{kept_.colors.size()});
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

  void setSource(Source& source) { source_ = &source; }
  bool tooDeep() const { return tooDeep_; }
  std::int64_t unkept() const { return unkept_; }
  // Puts stops that held other stops before those, in the order the
  // objects started.
  void order();

 private:
  enum class Member : std::uint8_t { other, color, position, opacity };
  struct Open {
    std::size_t keptBefore;  // stops kept when it started
    char position[5] = {};   // the first characters of its text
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
    // Set where they are kept, each as one block of fixed size.
    const std::size_t size = std::min<std::size_t>(object.positionSize, 5);
    if constexpr (std::is_same_v<Unit, unsigned char>) {
      kept_.positions.add().setFirst(reinterpret_cast<const Unit*>(object.position), size);
      kept_.colors.add().setFirst(reinterpret_cast<const Unit*>(object.color), 6);
    } else {
      Unit position[5];
      std::copy_n(object.position, 5, position);
      Unit color[6];
      std::copy_n(object.color, 6, color);
      kept_.positions.add().setFirst(position, size);
      kept_.colors.add().setFirst(color, 6);
    }
    if (opacities_) kept_.opacities.push_back(object.opacity);
    // The stops kept since it started lie inside it.
    if (const std::size_t inside = kept_.colors.size() - 1 - object.keptBefore; inside > 0) {
      holders_.push_back({kept_.colors.size() - 1, inside});
    }
  }

  KeptTexts<Unit>& kept_;
  Source* source_ = nullptr;
  std::vector<Open> objects_;  // the open objects, innermost last
  std::size_t depth_ = 0;      // open objects and arrays
  bool tooDeep_ = false;
  Member pending_ = Member::other;
  bool opacities_;
  // The stops that hold others (rare): where each was kept and how many
  // stops kept just before it it holds.
  struct Holder {
    std::size_t at;
    std::size_t inside;
  };
  std::vector<Holder> holders_;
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
  if (holders_.empty()) return;
  // Rare (a stop inside a stop): copied out, put in order, copied back. The
  // stops were kept as they ended, each after those inside it; in the
  // order they started each comes before those instead.
  using Position = Prefix<Unit, 5>;
  using Color = Prefix<Unit, 6>;
  const std::vector<Position> positions = copied(kept_.positions);
  const std::vector<Color> colors = copied(kept_.colors);
  const std::vector<double> opacities = copied(kept_.opacities);
  std::vector<std::size_t> inside(colors.size(), 0);
  for (const Holder& holder : holders_) inside[holder.at] = holder.inside;
  // Still to place: a stop with those inside it (a tree), or the stops kept
  // in [first, end) (a row of trees).
  struct Work {
    bool tree;
    std::size_t first;
    std::size_t end;
  };
  std::vector<Work> work{{false, 0, colors.size()}};
  std::vector<std::size_t> index;
  index.reserve(colors.size());
  while (!work.empty()) {
    const Work next = work.back();
    work.pop_back();
    if (next.tree) {
      index.push_back(next.end);
      work.push_back({false, next.end - inside[next.end], next.end});
      continue;
    }
    // The row's last stop is a tree's top; the trees before it are found
    // from there, and the first of them is placed first.
    for (std::size_t end = next.end; end > next.first; end -= inside[end - 1] + 1) {
      work.push_back({true, 0, end - 1});
    }
  }
  kept_ = {};
  for (const std::size_t i : index) {
    kept_.positions.push_back(positions[i]);
    kept_.colors.push_back(colors[i]);
    if (!opacities.empty()) kept_.opacities.push_back(opacities[i]);
  }
}

// The usual file read without the general parser: plain JSON (no escape in
// any string, numbers of at most kLongestPlainNumber characters and
// exponents of at most two digits) taken in
// one pass over each chunk, with the same events for the collector that the
// general parser gives. Anything else it meets, an error among them, ends
// it with false: the general parser then reads the file again from its
// start and says what and where. What it takes is exactly what the general
// parser takes alike; the tests read many files both ways.
template <class Unit>
class QuickReading {
 public:
  QuickReading(Source& source, Collector<Unit>& collector)
      : source_(source), collector_(collector) {}

  // True when the whole file was read.
  bool run() {
    p_ = source_.refill() ? source_.begin() + source_.byteOrderMark() : source_.begin();
    // What each open container is: an object (true) or an array. The
    // collector refuses nesting deeper than kMaxDepth.
    bool object[kMaxDepth];
    std::size_t depth = 0;
    unsigned char c = significant();
    for (;;) {
      // A value.
      if (c == '{' || c == '[') {
        ++p_;
        const bool isObject = c == '{';
        if (!(isObject ? collector_.StartObject() : collector_.StartArray())) return false;
        object[depth++] = isObject;
        c = significant();
        if (c == (isObject ? '}' : ']')) {
          close(isObject);
          --depth;
        } else if (isObject) {
          if (!key()) return false;
          c = significant();
          continue;
        } else {
          continue;
        }
      } else if (c == '"') {
        std::size_t size = 0;
        const char* text = string(size);
        if (text == nullptr) return false;
        collector_.String(text, static_cast<rapidjson::SizeType>(size), false);
      } else if (c == '-' || isDigit(c)) {
        if (!number()) return false;
      } else if (c == 't') {
        if (!word("true")) return false;
        collector_.Bool(true);
      } else if (c == 'f') {
        if (!word("false")) return false;
        collector_.Bool(false);
      } else if (c == 'n') {
        if (!word("null")) return false;
        collector_.Null();
      } else {
        return false;
      }
      // After a value: the end of the data, or what its container takes.
      for (;;) {
        c = significant();
        if (depth == 0) return c == kEnd;
        const bool isObject = object[depth - 1];
        if (c == ',') {
          ++p_;
          if (isObject && !key()) return false;
          c = significant();
          break;  // the next value
        }
        if (c != (isObject ? '}' : ']')) return false;
        close(isObject);
        --depth;
      }
    }
  }

 private:
  // A number longer than this goes to the general parser, which knows
  // which are too large (some hundreds of digits).
  static constexpr std::size_t kLongestPlainNumber = 64;
  // What significant() gives at the end of the data; a NUL in the data is
  // given as a control byte, which nothing here takes.
  static constexpr unsigned char kEnd = 0;
  static constexpr unsigned char kNulInData = 1;

  // Past a container's closing bracket, p_ at it.
  void close(bool isObject) {
    ++p_;
    if (isObject) {
      collector_.EndObject(0);
    } else {
      collector_.EndArray(0);
    }
  }

  // At a NUL: true where it was the chunk's end and more was read; at the
  // end of the data p_ is left at it, where it stays.
  bool nextChunk() {
    if (p_ != source_.end()) return false;  // a NUL in the data
    p_ = source_.refill() ? source_.begin() : source_.end();
    return p_ != source_.end();
  }

  // The next byte that is no blank, not taken.
  RAPIDJSON_FORCEINLINE unsigned char significant() {
    for (;;) {
      const unsigned char c = *p_;
      if (c > ' ') [[likely]]
        return c;
      if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
        ++p_;
      } else if (c != 0) {
        return c;
      } else if (p_ != source_.end()) {
        return kNulInData;
      } else if (!nextChunk()) {
        return kEnd;
      }
    }
  }

  // A member's name and its colon, p_ at the name's quote.
  bool key() {
    if (significant() != '"') return false;
    if (const std::size_t taken = usualKey(); taken != 0) {
      p_ += taken;
      return true;
    }
    std::size_t size = 0;
    const char* text = string(size);
    if (text == nullptr) return false;
    collector_.Key(text, static_cast<rapidjson::SizeType>(size), false);
    if (significant() != ':') return false;
    ++p_;
    return true;
  }

  // The names a stop has, each written as "name": with nothing between:
  // told by one compare of the bytes that follow (readable behind the
  // chunk too; the NUL that ends a chunk matches none), and given as the
  // general way would. The bytes taken, or 0 for any other name.
  std::size_t usualKey() {
    const char* const name = reinterpret_cast<const char*>(p_ + 1);
    // Compares of a known size: a few loads each, no call.
    if (std::memcmp(p_, "\"color\":", 8) == 0) {
      collector_.Key(name, 5, false);
      return 8;
    }
    if (std::memcmp(p_, "\"position\":", 11) == 0) {
      collector_.Key(name, 8, false);
      return 11;
    }
    if (std::memcmp(p_, "\"opacity\":", 10) == 0) {
      collector_.Key(name, 7, false);
      return 10;
    }
    return 0;
  }

  // A string without escapes, p_ at its quote: its first characters (as
  // many as the general parser gives, Source::kScratch - 1) and its size
  // in `size`, cut to those; nullptr for anything else. One read across
  // chunks is put together in the source's scratch area, as the general
  // parser's strings are.
  const char* string(std::size_t& size) {
    constexpr std::size_t kGiven = Source::kScratch - 1;
    char* const held = source_.scratch();
    const unsigned char* start = ++p_;
    std::size_t before = 0;  // bytes in earlier chunks, their first in held
    for (;;) {
      const unsigned char* end = plainStringEnd(start);
      if (*end == '"') {
        p_ = end + 1;
        const auto here = static_cast<std::size_t>(end - start);
        if (before == 0) {
          size = std::min(here, kGiven);
          return reinterpret_cast<const char*>(start);
        }
        if (before < kGiven) {
          std::memcpy(held + before, start, std::min(here, kGiven - before));
        }
        size = std::min(before + here, kGiven);
        return held;
      }
      p_ = end;
      if (*end != 0) return nullptr;  // an escape or a control byte
      // A string across chunks: what is read of it is kept before the
      // buffer is used again.
      const auto here = static_cast<std::size_t>(end - start);
      if (before < kGiven) std::memcpy(held + before, start, std::min(here, kGiven - before));
      before += here;
      if (!nextChunk()) return nullptr;
      start = p_;
    }
  }

  // A number as JSON writes one, p_ at its first byte. The source never
  // ends a chunk inside a number that can be read, so a NUL ends it here.
  bool number() {
    const unsigned char* const start = p_;
    const unsigned char* p = start;
    if (*p == '-') ++p;
    if (*p == '0') {
      ++p;
    } else if (*p >= '1' && *p <= '9') {
      while (isDigit(*p)) ++p;
    } else {
      return false;
    }
    if (*p == '.') {
      if (!isDigit(*++p)) return false;
      while (isDigit(*p)) ++p;
    }
    if (*p == 'e' || *p == 'E') {
      ++p;
      if (*p == '+' || *p == '-') ++p;
      // At most two digits: a larger exponent may make the number too
      // large for the general parser, which then says so.
      if (!isDigit(*p)) return false;
      ++p;
      if (isDigit(*p)) ++p;
      if (isDigit(*p)) return false;
    }
    const auto size = static_cast<std::size_t>(p - start);
    if (*p == 0 || size > kLongestPlainNumber) return false;
    p_ = p;
    source_.began(start);
    collector_.RawNumber(nullptr, static_cast<rapidjson::SizeType>(size), false);
    return true;
  }

  // The word `text` (true, false, null), which may lie across chunks.
  bool word(std::string_view text) {
    for (const char expected : text) {
      if (*p_ == 0 && !nextChunk()) return false;
      if (*p_ != static_cast<unsigned char>(expected)) return false;
      ++p_;
    }
    return true;
  }

  Source& source_;
  Collector<Unit>& collector_;
  const unsigned char* p_ = nullptr;
};

// Short reasons in the program's words.
std::u16string_view reason(rapidjson::ParseErrorCode code) {
  using namespace rapidjson;
  switch (code) {
    case kParseErrorDocumentEmpty:
      return u"no value";
    case kParseErrorDocumentRootNotSingular:
      return u"more after the end";
    case kParseErrorValueInvalid:
      return u"not a value";
    case kParseErrorObjectMissName:
      return u"missing member name";
    case kParseErrorObjectMissColon:
      return u"missing colon";
    case kParseErrorObjectMissCommaOrCurlyBracket:
      return u"missing comma or }";
    case kParseErrorArrayMissCommaOrSquareBracket:
      return u"missing comma or ]";
    case kParseErrorStringUnicodeEscapeInvalidHex:
      return u"bad \\u escape";
    case kParseErrorStringUnicodeSurrogateInvalid:
      return u"bad surrogate pair";
    case kParseErrorStringEscapeInvalid:
      return u"bad escape";
    case kParseErrorStringMissQuotationMark:
      return u"string not closed";
    case kParseErrorStringInvalidEncoding:
      return u"bad encoding";
    case kParseErrorNumberTooBig:
      return u"number too big";
    case kParseErrorNumberMissFraction:
      return u"missing digits after the point";
    case kParseErrorNumberMissExponent:
      return u"missing exponent";
    default:
      return u"syntax error";
  }
}

template <class Unit>
void parse(Source& source, KeptTexts<Unit>& kept, bool opacities, Findings& result) {
  Input input(source);
  input.start();
  Collector<Unit> collector(kept, opacities);
  collector.setSource(source);
  // In place, so that strings go to the input's scratch area; numbers as
  // their text, read exactly here. The parser's own stack then holds
  // nothing; its recursion goes as deep as the collector lets it.
  constexpr unsigned kFlags = rapidjson::kParseInsituFlag | rapidjson::kParseNumbersAsStringsFlag;
  Allocator allocator;
  rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, Allocator> reader(&allocator, 256);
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
  source.place(parsed.Offset() - (collector.tooDeep() ? 1 : 0), line, column);
  const Text where = u"line " + integerText(static_cast<std::int64_t>(line)) + u", column " +
                     integerText(static_cast<std::int64_t>(column));
  if (collector.tooDeep()) {
    result.notJson = u"nested more than " + integerText(static_cast<std::int64_t>(kMaxDepth)) +
                     u" levels deep (" + where + u")";
  } else {
    result.notJson = u"not JSON (" + where + u": " + Text(reason(parsed.Code())) + u")";
  }
}

template <class Unit>
bool quickParse(Source& source, KeptTexts<Unit>& kept, bool opacities, Findings& result) {
  Collector<Unit> collector(kept, opacities);
  collector.setSource(source);
  if (!QuickReading<Unit>(source, collector).run()) return false;
  collector.order();
  result.unkept = collector.unkept();
  return true;
}

}  // namespace

Result<Findings> read(TextView path, Stops& stops, bool opacities, Reading reading,
                      std::stop_token stop) {
  stops = Stops::inReadingUnits();
  Result<platform::File> file = platform::File::openForReading(path);
  if (!file) return file.failure();
  // A failed read looks like the end of the data to either reading: whatever
  // it made of that is not the file.
  const auto readFailed = [&](const Source& source) {
    stops = {};
    return Failure{source.failure()->kind, Step::read, Text(path)};
  };
  Findings findings;
  if (reading == Reading::quickFirst) {
    bool read = false;
    {
      Source source(*file, stop);
      stops.visit([&](auto& kept) { read = quickParse(source, kept, opacities, findings); });
      if (source.failure()) return readFailed(source);
    }
    if (read) return findings;
    // Again from the start, by the general parser.
    stops = Stops::inReadingUnits();
    file = platform::File::openForReading(path);
    if (!file) return file.failure();
  }
  Source source(*file, stop);
  stops.visit([&](auto& kept) { parse(source, kept, opacities, findings); });
  if (source.failure()) return readFailed(source);
  return findings;
}

}  // namespace tintgrove::json
