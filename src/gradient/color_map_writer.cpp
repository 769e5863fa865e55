#include "gradient/color_map_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <vector>

#include "gradient/color_fit.h"
#include "gradient/entry_text.h"
#include "gradient/pov_names.h"
#include "textfile/line_file.h"
#include "textfile/platform/code_page.h"

namespace tintgrove::colorMap {

namespace {

// A channel's text, "0.250" or "-0.035": a few ASCII characters, kept in
// a block of fixed size that copies without a call.
struct ChannelText {
  char bytes[8] = {};
  std::size_t size = 0;

  static ChannelText of(float channelInteger) { return of(channelNumberText(channelInteger)); }
  static ChannelText of(const Text& text) {
    ChannelText channel;
    channel.size = std::min(text.size(), sizeof channel.bytes);
    std::copy_n(text.begin(), channel.size, channel.bytes);
    return channel;
  }
  std::string_view view() const { return std::string_view(bytes, size); }
};

// The longest entry line: eleven pieces, the position seven bytes at most,
// the keyword's piece nine ("   rgbt <") and a channel eight.
constexpr std::size_t kMostEntryBytes = 5 + 7 + 9 + 4 * 8 + 3 * 2 + 2;

// One entry line put together as the code page's bytes at `out`, where the
// kept texts are the file's bytes: a million of them cost no allocation.
// Each piece is copied as a block of fixed size, at most eight bytes, which
// costs no call; the bytes a block puts past its piece are overwritten by
// the next one or lie past the line. kMostEntryBytes and eight more bytes
// must be writable at `out`.
class BytePen {
 public:
  explicit BytePen(unsigned char* out) : start_(out), out_(out) {}
  // The fixed pieces, ASCII and so their own bytes.
  template <std::size_t N>
  void put(const char (&literal)[N]) {
    static_assert(N - 1 <= 10);
    std::memcpy(out_, literal, N - 1);
    out_ += N - 1;
  }
  void put(const ChannelText& channel) {
    std::memcpy(out_, channel.bytes, sizeof channel.bytes);
    out_ += channel.size;
  }
  template <std::size_t N>
  void put(const BytePrefix<N>& position) {
    static_assert(N <= 8);
    std::memcpy(out_, position.view().data(), N);
    out_ += position.size();
  }
  std::size_t size() const { return static_cast<std::size_t>(out_ - start_); }

 private:
  unsigned char* start_;
  unsigned char* out_;
};

// The same line put together on its own, where the file's buffer has no room
// for it.
class ByteLine {
 public:
  template <class Piece>
  void put(const Piece& piece) {
    pen_.put(piece);
  }
  ByteView view() const { return ByteView(bytes_, pen_.size()); }

 private:
  unsigned char bytes_[kMostEntryBytes + 8];
  BytePen pen_{bytes_};
};

// The same line as text, where the kept texts are characters.
class TextLine {
 public:
  void put(std::string_view ascii) { text_.append(ascii.begin(), ascii.end()); }
  void put(const ChannelText& channel) { put(channel.view()); }
  void put(const TextPrefix<7>& position) { text_ += position.view(); }
  TextView view() const { return text_; }

 private:
  Text text_;
};

// The channel texts of one entry, red, green and blue, and its transmit in
// the modes that write one.
struct Channels {
  std::array<const ChannelText*, 3> rgb;
  const ChannelText* transmit = nullptr;
};

// The colour mode as types, so that each mode's loop is compiled on its own
// and the default one holds nothing of the others.
template <bool kTransmit>
struct Mode {
  static constexpr bool transmit = kTransmit;
  static constexpr auto& keyword() {
    if constexpr (kTransmit) {
      return "   rgbt <";
    } else {
      return "   rgb <";
    }
  }
};
using RgbMode = Mode<false>;
using RgbtMode = Mode<true>;

// "    [0.250   rgb <0.109, 0.109, 0.230>]": nine pieces, and two more
// for a transmit: "    [0.250   rgbt <0.109, 0.109, 0.230, 0.500>]".
template <class M, class Line, class Position>
void putEntry(Line& line, const Position& position, const Channels& channels) {
  line.put("    [");
  line.put(position);
  line.put(M::keyword());
  line.put(*channels.rgb[0]);
  line.put(", ");
  line.put(*channels.rgb[1]);
  line.put(", ");
  line.put(*channels.rgb[2]);
  if constexpr (M::transmit) {
    line.put(", ");
    line.put(*channels.transmit);
  }
  line.put(">]");
}

// The entries of the file's bytes go straight into the file's buffer, as
// many as it has room for, and the file takes them all at once.
template <class M>
class ByteEntries {
 public:
  explicit ByteEntries(LineFile& file) : file_(file), room_(file.lineRoom()) {}

  template <std::size_t N>
  void write(const BytePrefix<N>& position, const Channels& channels) {
    if (used_ + kMostEntryBytes + 2 > room_.size()) [[unlikely]] {
      finish();
      room_ = file_.lineRoom();
      if (kMostEntryBytes + 2 > room_.size()) {
        // Near the buffer's end: writeLineBytes tells what goes out when.
        ByteLine line;
        putEntry<M>(line, position, channels);
        file_.writeLineBytes(line.view());
        room_ = file_.lineRoom();
        return;
      }
    }
    BytePen pen(room_.data() + used_);
    putEntry<M>(pen, position, channels);
    pen.put("\r\n");
    used_ += pen.size();
  }
  // The file takes the entries put so far.
  void finish() {
    file_.tookLines(used_);
    used_ = 0;
  }

 private:
  LineFile& file_;
  std::span<unsigned char> room_;
  std::size_t used_ = 0;
};

// Entries of characters, each a line of text.
template <class M>
class TextEntries {
 public:
  explicit TextEntries(LineFile& file) : file_(file) {}
  void write(const TextPrefix<7>& position, const Channels& channels) {
    TextLine line;
    putEntry<M>(line, position, channels);
    file_.writeLine(line.view());
  }
  void finish() {}

 private:
  LineFile& file_;
};

// The table line of a colour code, or 0.
std::int64_t lineOfCode(const HexCodeTable& table, TextView code, Text&) {
  return table.lineOf(code);
}

std::int64_t lineOfCode(const HexCodeTable& table, ByteView code, Text& decoded) {
  // ASCII bytes are their characters; the rare others go through the code
  // page.
  char16_t units[2];
  for (std::size_t i = 0; i < code.size(); ++i) {
    if (code[i] >= 0x80) {
      platform::decodeAnsi(code.data(), code.size(), decoded);
      return table.lineOf(decoded);
    }
    units[i] = code[i];
  }
  return table.lineOf(TextView(units, code.size()));
}

// A code that is not in the table reads as its leading number.
float notFoundInteger(TextView code, Text& text) {
  text = code;
  text += u" ? ";
  return std::nearbyint(readPlainDecimal(text));
}

float notFoundInteger(ByteView code, Text& text) {
  Text decoded;
  platform::decodeAnsi(code.data(), code.size(), decoded);
  return notFoundInteger(decoded, text);
}

// The channel texts of a colour code the table has, one for each of its
// lines.
using ChannelTexts = std::array<ChannelText, HexCodeTable::kLookupLines + 1>;

// A found code gives a line number from 1 to 256: each is formatted once a
// run, not once an include (a library of small gradients would otherwise
// spend most of its time here).
const ChannelTexts& lineChannelTexts() {
  static const ChannelTexts texts = [] {
    ChannelTexts made;
    for (std::size_t k = 1; k < made.size(); ++k) {
      made[k] = ChannelText::of(static_cast<float>(k));
    }
    return made;
  }();
  return texts;
}

// The usual colour of the file's bytes, six ASCII characters whose codes
// each have a table line of their own: its channels found straight away,
// or false.
bool usualChannels(ByteView color, const HexCodeTable& table, const ChannelTexts& texts,
                   Channels& channels) {
  if (color.size() != 6) return false;
  const unsigned char* const c = color.data();
  // One test for all six being ASCII, one for all three codes being found:
  // the usual colour passes both, on no branch of its own per code.
  if ((c[0] | c[1] | c[2] | c[3] | c[4] | c[5]) >= 128) return false;
  const std::int16_t lines[3] = {table.lineOfKnownAsciiPair(c[0], c[1]),
                                 table.lineOfKnownAsciiPair(c[2], c[3]),
                                 table.lineOfKnownAsciiPair(c[4], c[5])};
  if ((lines[0] == 0) | (lines[1] == 0) | (lines[2] == 0)) return false;
  channels.rgb = {&texts[static_cast<std::size_t>(lines[0])],
                  &texts[static_cast<std::size_t>(lines[1])],
                  &texts[static_cast<std::size_t>(lines[2])]};
  return true;
}

bool usualChannels(TextView, const HexCodeTable&, const ChannelTexts&, Channels&) { return false; }

// Any other colour, code by code, the rare way: out of the entries' loop,
// which then keeps its values in registers. The channel integers go to
// `integers` where given.
template <class View>
[[gnu::noinline]] Channels otherChannels(View color, const HexCodeTable& table,
                                         const ChannelTexts& texts, ChannelText (&notFound)[3],
                                         Outcome& outcome,
                                         std::array<float, 3>* integers = nullptr) {
  Text scratch;
  Channels channels;
  for (std::size_t channel = 0; channel < 3; ++channel) {
    // Slice(color, 1 + 2 * channel, 2): past the colour's end, no code.
    const std::size_t start = std::min(2 * channel, color.size());
    const View code(color.data() + start, std::min<std::size_t>(color.size() - start, 2));
    float integer = 0.0f;
    if (const std::int64_t tableLine = lineOfCode(table, code, scratch); tableLine >= 1) {
      channels.rgb[channel] = &texts[static_cast<std::size_t>(tableLine)];
      integer = static_cast<float>(tableLine);
    } else {
      ++outcome.codesNotFound;
      integer = notFoundInteger(code, scratch);
      notFound[channel] = ChannelText::of(integer);
      channels.rgb[channel] = &notFound[channel];
    }
    if (integers != nullptr) (*integers)[channel] = integer;
  }
  return channels;
}

// The summary names the first stop whose colour has a code not in the table.
void noteFirstNotFound(std::int64_t stop, TextView color, Outcome& outcome) {
  outcome.firstStopNotFound = stop;
  outcome.firstColorNotFound = Text(color);
}

void noteFirstNotFound(std::int64_t stop, ByteView color, Outcome& outcome) {
  outcome.firstStopNotFound = stop;
  platform::decodeAnsi(color.data(), color.size(), outcome.firstColorNotFound);
}

// The transmits of a stop's opacities, in step with the colours: a stop
// without one, or whose opacity is no number from 0 to 1, is opaque.
class Transmits {
 public:
  explicit Transmits(const BlockList<double>& opacities)
      : next_(opacities.begin()), end_(opacities.end()) {}
  const ChannelText* next(Outcome& outcome) {
    if (next_ == end_) return &opaque_;
    const double opacity = *next_;
    ++next_;
    if (!isOpacity(opacity)) {
      ++outcome.opacitiesNotRead;
      return &opaque_;
    }
    // Most stops of a gradient share one opacity: it is formatted once.
    if (!(opacity == last_)) {
      last_ = opacity;
      text_ = ChannelText::of(transmitText(opacity));
    }
    return &text_;
  }

 private:
  BlockList<double>::const_iterator next_, end_;
  ChannelText opaque_ = ChannelText::of(transmitText(1.0));
  double last_ = 1.0;
  ChannelText text_ = opaque_;
};

// The entries of the kept texts, whether bytes or characters.
template <class M, class Unit>
void writeEntries(LineFile& file, const KeptTexts<Unit>& stops, const HexCodeTable& table,
                  Outcome& outcome, std::int64_t& stop) {
  const ChannelTexts& channelTexts = lineChannelTexts();
  using View = typename Prefix<Unit, 6>::View;
  ChannelText notFound[3];
  std::conditional_t<std::is_same_v<Unit, unsigned char>, ByteEntries<M>, TextEntries<M>> entries(
      file);
  // Only the modes with a transmit look at the opacities.
  struct NoTransmits {
    explicit NoTransmits(const BlockList<double>&) {}
  };
  [[maybe_unused]] std::conditional_t<M::transmit, Transmits, NoTransmits> transmits(
      stops.opacities);
  // Walked in step with the colours.
  auto nextPosition = stops.positions.begin();
  const auto positionsEnd = stops.positions.end();
  for (const Prefix<Unit, 6>& colorText : stops.colors) {
    const View color = colorText.view();
    ++stop;
    Channels channels;
    if (!usualChannels(color, table, channelTexts, channels)) {
      channels = otherChannels(color, table, channelTexts, notFound, outcome);
      if (outcome.codesNotFound > 0 && outcome.firstStopNotFound == 0) {
        noteFirstNotFound(stop, color, outcome);
      }
    }
    if constexpr (M::transmit) channels.transmit = transmits.next(outcome);
    // A stop without a position of its own gets the empty one.
    const Prefix<Unit, 5>* ownPosition = nullptr;
    if (nextPosition != positionsEnd) {
      ownPosition = &*nextPosition;
      ++nextPosition;
    }
    if constexpr (std::is_same_v<Unit, unsigned char>) {
      // The usual position, four or five characters, needs no padding: it
      // is written as it was kept.
      if (ownPosition != nullptr && ownPosition->size() >= 4) {
        entries.write(*ownPosition, channels);
        continue;
      }
    }
    entries.write(positionText(ownPosition != nullptr ? ownPosition->view() : View()), channels);
  }
  entries.finish();
}

template <class M>
void writeAllEntries(LineFile& file, const Stops& stops, const HexCodeTable& table,
                     Outcome& outcome, std::int64_t& stop) {
  stops.visit([&](const auto& kept) { writeEntries<M>(file, kept, table, outcome, stop); });
}

// The fitted entries: the srgb colours, or the default ones fitted into the
// entry limit.

// How close to the editor's blend the srgb entries aim to be, in levels of
// 255; more entries are added where the limit allows, fewer where it does
// not.
constexpr double kSrgbAim = 0.25;

// A fitted entry's line, as the file's bytes or as text.
template <class Unit>
class FitLine;

template <>
class FitLine<unsigned char> {
 public:
  void put(std::string_view ascii) { append(ascii.data(), ascii.size()); }
  void put(const ChannelText& channel) { put(channel.view()); }
  void put(const BytePrefix<7>& position) {
    append(position.view().data(), position.view().size());
  }
  void writeTo(LineFile& file) const {
    file.writeLineBytes(longer_.empty() ? ByteView(room_.data(), size_)
                                        : ByteView(longer_.data(), longer_.size()));
  }

 private:
  // Every usual line fits the room ("    [0.250   rgbt <" and four
  // six-decimal values); only a longer one is put on the heap.
  void append(const void* bytes, std::size_t size) {
    if (size == 0) return;
    const auto* first = static_cast<const unsigned char*>(bytes);
    if (longer_.empty() && size <= room_.size() - size_) {
      std::memcpy(room_.data() + size_, first, size);
      size_ += size;
      return;
    }
    if (longer_.empty()) longer_.assign(room_.data(), room_.data() + size_);
    longer_.insert(longer_.end(), first, first + size);
  }

  std::array<unsigned char, 128> room_;
  std::size_t size_ = 0;
  std::vector<unsigned char> longer_;
};

template <>
class FitLine<char16_t> {
 public:
  void put(std::string_view ascii) { text_.append(ascii.begin(), ascii.end()); }
  void put(const ChannelText& channel) { put(channel.view()); }
  void put(const TextPrefix<7>& position) { text_ += position.view(); }
  void writeTo(LineFile& file) const { file.writeLine(text_); }

 private:
  Text text_;
};

// The position of an entry added between two stops, where the fitting put it.
std::string addedPositionText(double position) {
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, position + 0.0, std::chars_format::general, 8);
  return std::string(buffer, result.ptr);
}

// A position text read as POV-Ray reads it; false for one that is no number.
template <class Unit>
bool positionNumber(const Prefix<Unit, 7>& text, double& number) {
  const auto units = text.view();
  // The editor's "0.250" at once: the integer of its digits over 1000 is,
  // both exact, divided once, the double nearest to it, as the reading
  // below gives.
  if (units.size() == 5 && units[1] == '.') {
    const unsigned digits[4] = {units[0] - 48u, units[2] - 48u, units[3] - 48u, units[4] - 48u};
    if ((digits[0] | digits[1] | digits[2] | digits[3]) < 10) {
      number = (digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3]) / 1000.0;
      return true;
    }
  }
  char ascii[8];
  std::size_t size = 0;
  for (const Unit unit : units) {
    if (unit >= 0x80) return false;
    ascii[size++] = static_cast<char>(unit);
  }
  const char* first = ascii;
  const char* const last = ascii + size;
  if (first != last && *first == '+') ++first;  // POV-Ray takes a unary plus
  const auto result = std::from_chars(first, last, number);
  return result.ec == std::errc() && result.ptr == last && std::isfinite(number);
}

// A channel or transmit text as the number POV-Ray reads.
double numberOf(const ChannelText& text) {
  double number = 0.0;
  std::from_chars(text.bytes, text.bytes + text.size, number);
  return number;
}

// The level of 255 the fitting sees for each table line: in the srgb mode
// the code's own value, its line number - 1; by default the number written,
// times 255.
using LineLevels = std::array<float, HexCodeTable::kLookupLines + 1>;
const LineLevels& lineLevels(bool srgb) {
  static const auto made = [](bool ofCodes) {
    LineLevels levels{};
    const ChannelTexts& texts = lineChannelTexts();
    for (std::size_t k = 1; k < levels.size(); ++k) {
      levels[k] =
          ofCodes ? static_cast<float>(k - 1) : static_cast<float>(numberOf(texts[k]) * 255.0);
    }
    return levels;
  };
  static const LineLevels ofCodes = made(true);
  static const LineLevels ofNumbers = made(false);
  return srgb ? ofCodes : ofNumbers;
}

// What the include writes of one stop in the default colours.
template <class Unit>
struct StopTexts {
  Prefix<Unit, 7> position;
  std::array<ChannelText, 3> channels;
  ChannelText transmit;
};

// The stops one by one, each read only as far as it is asked for: the
// fitting's levels of every stop, the texts of the few it keeps.
template <class Unit>
class StopReader {
 public:
  using View = typename Prefix<Unit, 6>::View;

  StopReader(const KeptTexts<Unit>& kept, const HexCodeTable& table, ColorMode mode)
      : table_(table),
        mode_(mode),
        levels_(lineLevels(mode.srgb)),
        nextColor_(kept.colors.begin()),
        colorsEnd_(kept.colors.end()),
        nextPosition_(kept.positions.begin()),
        positionsEnd_(kept.positions.end()),
        nextOpacity_(kept.opacities.begin()),
        opacitiesEnd_(kept.opacities.end()) {}

  // The current stop's colour text.
  View color() const { return color_; }

  // Steps to the next stop; false past the last.
  bool next() {
    if (nextColor_ == colorsEnd_) return false;
    color_ = nextColor_->view();
    ++nextColor_;
    position_ = nullptr;
    if (nextPosition_ != positionsEnd_) {
      position_ = &*nextPosition_;
      ++nextPosition_;
    }
    opacity_ = 1.0;
    if (mode_.opacity && nextOpacity_ != opacitiesEnd_) {
      opacity_ = *nextOpacity_;
      ++nextOpacity_;
    }
    return true;
  }

  // The stop as the fitting sees it, counting codes not found and opacities
  // not read in `outcome`; false when its position is no number.
  bool fitStop(colorFit::Stop& stop, Outcome& outcome) {
    Channels channels;
    if (usualChannels(color_, table_, lineChannelTexts(), channels)) {
      for (std::size_t c = 0; c < 3; ++c) {
        stop.levels[c] =
            levels_[static_cast<std::size_t>(channels.rgb[c] - lineChannelTexts().data())];
      }
    } else {
      std::array<float, 3> integers{};
      channels = otherChannels(color_, table_, lineChannelTexts(), notFound_, outcome, &integers);
      for (std::size_t c = 0; c < 3; ++c) {
        if (channels.rgb[c] != &notFound_[c]) {
          stop.levels[c] = levels_[static_cast<std::size_t>(integers[c])];
        } else {
          stop.levels[c] = mode_.srgb ? std::clamp(integers[c] - 1.0f, 0.0f, 255.0f)
                                      : static_cast<float>(numberOf(notFound_[c]) * 255.0);
        }
      }
    }
    if (!isOpacity(opacity_)) ++outcome.opacitiesNotRead;
    stop.levels[3] = static_cast<float>(transmitNumber() * 255.0);
    return positionNumberOf(stop.position);
  }

  // The stop's position text.
  const Prefix<Unit, 7>& position() {
    if (position_ != lastPosition_ || position_ == nullptr) {
      lastPosition_ = position_;
      const Prefix<Unit, 7> text = positionText(position_ != nullptr ? position_->view() : View());
      const auto units = text.view();
      const auto lastUnits = positionText_.view();
      if (!std::equal(units.begin(), units.end(), lastUnits.begin(), lastUnits.end())) {
        positionText_ = text;
        positionRead_ = false;
      }
    }
    return positionText_;
  }

  // The stop's texts in the default colours.
  StopTexts<Unit> texts() {
    StopTexts<Unit> texts;
    Outcome uncounted;
    Channels channels;
    if (!usualChannels(color_, table_, lineChannelTexts(), channels)) {
      channels = otherChannels(color_, table_, lineChannelTexts(), notFound_, uncounted);
    }
    for (std::size_t c = 0; c < 3; ++c) texts.channels[c] = *channels.rgb[c];
    texts.transmit = ChannelText::of(transmitText(isOpacity(opacity_) ? opacity_ : 1.0));
    texts.position = position();
    return texts;
  }

 private:
  // The transmit as the include writes it: 1 - opacity in the srgb mode,
  // its three-decimal text by default; opaque for no opacity from 0 to 1.
  double transmitNumber() {
    const double opacity = isOpacity(opacity_) ? opacity_ : 1.0;
    if (mode_.srgb) return 1.0 - opacity;
    // Most stops of a gradient share one opacity: it is read once.
    if (!(opacity == lastOpacity_)) {
      lastOpacity_ = opacity;
      lastTransmit_ = numberOf(ChannelText::of(transmitText(opacity)));
    }
    return lastTransmit_;
  }
  // The position as a number; the same text as the last stop's is not read
  // again (the first five characters of close positions are often one).
  bool positionNumberOf(double& number) {
    const Prefix<Unit, 7>& text = position();
    if (!positionRead_) {
      positionRead_ = true;
      positionNumbered_ = positionNumber(text, positionNumber_);
    }
    number = positionNumber_;
    return positionNumbered_;
  }

  const HexCodeTable& table_;
  ColorMode mode_;
  const LineLevels& levels_;
  typename BlockList<Prefix<Unit, 6>>::const_iterator nextColor_, colorsEnd_;
  typename BlockList<Prefix<Unit, 5>>::const_iterator nextPosition_, positionsEnd_;
  BlockList<double>::const_iterator nextOpacity_, opacitiesEnd_;
  View color_;
  const Prefix<Unit, 5>* position_ = nullptr;
  double opacity_ = 1.0;
  ChannelText notFound_[3];
  // The last position text made, and its number once read.
  const Prefix<Unit, 5>* lastPosition_ = nullptr;
  Prefix<Unit, 7> positionText_;
  bool positionRead_ = false;
  bool positionNumbered_ = false;
  double positionNumber_ = 0.0;
  double lastOpacity_ = 1.0;
  double lastTransmit_ = 0.0;
};

// "    [0.250   rgb <0.041452, 0.016807, 0.049707>]": an srgb entry.
template <class Unit>
void writeLinearEntry(LineFile& file, const Prefix<Unit, 7>* position, double at,
                      const std::array<double, 4>& values, bool transmit) {
  FitLine<Unit> line;
  line.put("    [");
  if (position != nullptr) {
    line.put(*position);
  } else {
    line.put(addedPositionText(at));
  }
  line.put(transmit ? "   rgbt <" : "   rgb <");
  for (std::size_t c = 0; c < (transmit ? 4u : 3u); ++c) {
    if (c > 0) line.put(", ");
    // Six decimals keep a channel within 0.002 levels of 255.
    line.put(fixedText(values[c]));
  }
  line.put(">]");
  line.writeTo(file);
}

template <class M, class Unit>
void writeFittedEntries(LineFile& file, const KeptTexts<Unit>& kept, const HexCodeTable& table,
                        ColorMode mode, Outcome& outcome, std::int64_t& stopsBefore) {
  // The stops as the fitting sees them, and which stop each is.
  // Made to size at once: grown, they would touch twice the fresh memory.
  std::vector<colorFit::Stop> stops;
  std::vector<std::int64_t> indices;
  stops.reserve(kept.colors.size());
  indices.reserve(kept.colors.size());
  bool ordered = true;
  {
    StopReader<Unit> reader(kept, table, mode);
    colorFit::Stop stop;
    for (std::int64_t index = 0; reader.next(); ++index) {
      const std::int64_t notFoundBefore = outcome.codesNotFound;
      ordered = reader.fitStop(stop, outcome) && ordered &&
                (stops.empty() || stop.position >= stops.back().position);
      if (outcome.codesNotFound > notFoundBefore && outcome.firstStopNotFound == 0) {
        noteFirstNotFound(stopsBefore + index + 1, reader.color(), outcome);
      }
      // Of stops at one position only the first and the last show.
      const std::size_t n = stops.size();
      if (n >= 2 && stops[n - 1].position == stop.position &&
          stops[n - 2].position == stop.position) {
        stops.back() = stop;
        indices.back() = index;
      } else {
        stops.push_back(stop);
        indices.push_back(index);
      }
    }
  }
  const bool transmit = mode.opacity;
  if (!ordered) {
    // No line runs between positions that are no numbers, or that go back:
    // every stop is written as it is.
    Outcome counted;
    if (mode.srgb) {
      StopReader<Unit> reader(kept, table, mode);
      colorFit::Stop stop;
      while (reader.next()) {
        reader.fitStop(stop, counted);
        std::array<double, 4> values{};
        for (std::size_t c = 0; c < 3; ++c) values[c] = colorFit::linearOfLevel(stop.levels[c]);
        values[3] = stop.levels[3] / 255.0;
        writeLinearEntry<Unit>(file, &reader.position(), 0.0, values, transmit);
      }
    } else {
      std::int64_t ignored = 0;
      writeEntries<M>(file, kept, table, counted, ignored);
    }
    stopsBefore += static_cast<std::int64_t>(kept.colors.size());
    return;
  }
  const colorFit::Result fitted = colorFit::fit(
      stops, transmit ? 4 : 3, mode.srgb ? colorFit::Space::linearLight : colorFit::Space::straight,
      std::max<std::int64_t>(mode.entryLimit, 2), mode.srgb ? kSrgbAim : 0.0);
  // The kept stops' texts, read in one more walk.
  StopReader<Unit> reader(kept, table, mode);
  std::int64_t at = -1;
  for (const colorFit::Entry& entry : fitted.entries) {
    if (entry.stop < 0) {
      writeLinearEntry<Unit>(file, nullptr, entry.position, entry.values, transmit);
      continue;
    }
    const std::int64_t index = indices[static_cast<std::size_t>(entry.stop)];
    while (at < index && reader.next()) ++at;
    if (mode.srgb) {
      writeLinearEntry<Unit>(file, &reader.position(), entry.position, entry.values, transmit);
    } else {
      // The default colours: the stop's own line.
      const StopTexts<Unit> own = reader.texts();
      FitLine<Unit> line;
      putEntry<M>(line, own.position,
                  Channels{{&own.channels[0], &own.channels[1], &own.channels[2]}, &own.transmit});
      line.writeTo(file);
    }
  }
  stopsBefore += static_cast<std::int64_t>(kept.colors.size());
  // An include of several maps: the entries of all, the worst deviation.
  outcome.fitted = true;
  outcome.entries += static_cast<std::int64_t>(fitted.entries.size());
  outcome.deviation = std::max(outcome.deviation, fitted.deviation);
  outcome.limited = outcome.limited || fitted.limited;
}

template <class M>
void writeAllFittedEntries(LineFile& file, const Stops& stops, const HexCodeTable& table,
                           ColorMode mode, Outcome& outcome, std::int64_t& stop) {
  stops.visit(
      [&](const auto& kept) { writeFittedEntries<M>(file, kept, table, mode, outcome, stop); });
}

// The comment lines at the head of the include and the empty line after
// them.
void writeHead(LineFile& file, TextView baseName, std::int64_t positionCount) {
  Text line = u"//   converted to POV color_map from ";
  line += commentText(baseName);
  line += u".json";
  file.writeLine(line);
  file.writeLine(u"//   position counts: " + integerText(positionCount));
  file.writeLine(u"//   orlavex 03.20.26");
  file.writeLine(u"//  Using Huebrook for the .json file - Nice Gradient Editor ");
  file.writeLine(u"");
}

// One declared color_map; `stop` counts the stops written before it.
void writeMap(LineFile& file, TextView identifier, const Stops& stops, const HexCodeTable& table,
              ColorMode mode, Outcome& outcome, std::int64_t& stop) {
  file.writeLine(u"#declare " + Text(identifier) + u" = ");
  file.writeLine(u"   color_map {");
  if (mode.srgb || (mode.fit && stops.colorCount() > mode.entryLimit)) {
    if (mode.opacity) {
      writeAllFittedEntries<RgbtMode>(file, stops, table, mode, outcome, stop);
    } else {
      writeAllFittedEntries<RgbMode>(file, stops, table, mode, outcome, stop);
    }
  } else if (mode.opacity) {
    writeAllEntries<RgbtMode>(file, stops, table, outcome, stop);
  } else {
    writeAllEntries<RgbMode>(file, stops, table, outcome, stop);
  }
  file.writeLine(u"   }");
}

// Creates the include, has `lines` write into it and closes it.
// A file that goes unclosed, by a throw too, leaves the old include as it was.
template <class WriteLines>
Result<Outcome> writeFile(TextView includePath, std::span<const platform::SourceFile> sources,
                          const WriteLines& writeLines) {
  Result<LineFile> file = LineFile::createForWriting(includePath, sources);
  if (!file) return file.failure();
  Outcome outcome;
  writeLines(*file, outcome);
  if (Result<void> closed = file->close(); !closed) return closed.failure();
  outcome.madeOnlyANewName = file->madeOnlyANewName();
  return outcome;
}

}  // namespace

Result<Outcome> write(TextView includePath, TextView baseName, const Stops& stops,
                      const HexCodeTable& table, ColorMode mode,
                      std::span<const platform::SourceFile> sources) {
  return writeFile(includePath, sources, [&](LineFile& file, Outcome& outcome) {
    writeHead(file, baseName, stops.positionCount());
    std::int64_t stop = 0;
    writeMap(file, declaredName(baseName), stops, table, mode, outcome, stop);
  });
}

Result<Outcome> writeMaps(TextView includePath, TextView baseName, std::span<const Map> maps,
                          const HexCodeTable& table, ColorMode mode,
                          std::span<const platform::SourceFile> sources) {
  return writeFile(includePath, sources, [&](LineFile& file, Outcome& outcome) {
    std::int64_t positions = 0;
    for (const Map& map : maps) positions += map.stops.positionCount();
    writeHead(file, baseName, positions);
    std::int64_t stop = 0;
    for (std::size_t i = 0; i < maps.size(); ++i) {
      // The maps apart from each other as the head is from the first.
      if (i > 0) file.writeLine(u"");
      writeMap(file, maps[i].identifier, maps[i].stops, table, mode, outcome, stop);
    }
  });
}

}  // namespace tintgrove::colorMap
