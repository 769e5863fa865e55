#include "gradient/gradient_scanner.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <utility>

#include "gradient/entry_text.h"

#include "textfile/line_file.h"

namespace tintgrove::gradient {

namespace {

static_assert(LineScan<char16_t>::kHeadSize >= LineScan<char16_t>::kColorStart + 6);

// What may follow a number at the end of a position line: blanks, a comma,
// the object's or the list's end.
template <class Unit>
bool trailsAValue(Unit c) {
  return c == ' ' || c == '\t' || c == ',' || c == '}' || c == ']';
}

}  // namespace

template <class Unit, bool kOpacity>
bool LineScan<Unit, kOpacity>::isPosition(const Unit* head, std::size_t length) {
  static constexpr Unit kKey[] = {'p', 'o', 's', 'i', 't', 'i', 'o', 'n'};
  return length >= kKeyStart + 8 && std::equal(kKey, kKey + 8, head + kKeyStart);
}

template <class Unit, bool kOpacity>
bool LineScan<Unit, kOpacity>::isColor(const Unit* head, std::size_t length) {
  static constexpr Unit kKey[] = {'"', 'c', 'o', 'l', 'o', 'r', '"', ':'};
  return length > kHash && head[kHash] == '#' && std::equal(kKey, kKey + 8, head + kColorKeyStart);
}

template <class Unit, bool kOpacity>
std::size_t LineScan<Unit, kOpacity>::valueEndWith(std::span<const Unit> part, std::size_t start,
                                                   std::size_t before) {
  // The value ends at its last character that cannot follow a number,
  // wherever on the line that is.
  for (std::size_t k = part.size(); k-- > 0 && start + k >= kValueStart;) {
    if (!trailsAValue(part[k])) return start + k + 1 - kValueStart;
  }
  return before;
}

template <class Unit, bool kOpacity>
void LineScan<Unit, kOpacity>::keep(const Unit* head, std::size_t length, bool position,
                                    std::size_t valueEnd, KeptTexts<Unit>& kept) {
  using View = typename Prefix<Unit, 5>::View;
  if (position) {
    kept.positions.emplace_back(View(head + kValueStart, std::min<std::size_t>(valueEnd, 5)));
  }
  if (isColor(head, length)) {
    // Slice(line, 16, n - 16): the colour leaves out the line's last
    // character, a comma or the closing quote.
    const std::size_t size = length > kValueStart ? length - kValueStart : 0;
    kept.colors.emplace_back(View(head + kColorStart, std::min<std::size_t>(size, 6)));
  }
}

template <class Unit, bool kOpacity>
bool LineScan<Unit, kOpacity>::isOpacityLine(const Unit* head, std::size_t length) {
  static constexpr Unit kKey[] = {'o', 'p', 'a', 'c', 'i', 't', 'y', '"', ':'};
  return length >= kKeyStart + 9 && std::equal(kKey, kKey + 9, head + kKeyStart);
}

template <class Unit, bool kOpacity>
std::size_t LineScan<Unit, kOpacity>::opacityEndWith(std::span<const Unit> part, std::size_t start,
                                                     std::size_t before) {
  for (std::size_t k = part.size(); k-- > 0 && start + k >= kHash;) {
    if (!trailsAValue(part[k])) return start + k + 1;
  }
  return before;
}

template <class Unit, bool kOpacity>
void LineScan<Unit, kOpacity>::keepOpacity(const Unit* line, std::size_t end,
                                           KeptTexts<Unit>& kept) {
  std::size_t begin = kHash;
  while (begin < end && (line[begin] == ' ' || line[begin] == '\t')) ++begin;
  double opacity = std::numeric_limits<double>::quiet_NaN();
  // A value too long to be held is no opacity either; nor is one with a
  // character past ASCII, which would otherwise read as another.
  if (end <= kOpacityEnd) {
    char ascii[kOpacityEnd];
    std::size_t size = 0;
    bool plain = true;
    for (std::size_t i = begin; i < end; ++i) {
      plain = plain && line[i] < 0x80;
      ascii[size++] = static_cast<char>(line[i]);
    }
    if (plain) opacity = readOpacity(std::string_view(ascii, size));
  }
  kept.opacities.push_back(opacity);
}

template <class Unit, bool kOpacity>
void LineScan<Unit, kOpacity>::add(std::span<const Unit> part) {
  const std::size_t start = length_;
  if (start < kKeptHead) {
    std::copy_n(part.data(), std::min(part.size(), kKeptHead - start), head_ + start);
  }
  length_ += part.size();
  if (isPosition(head_, length_)) valueEnd_ = valueEndWith(part, start, valueEnd_);
  if constexpr (kOpacity) {
    if (isOpacityLine(head_, length_)) opacityEnd_ = opacityEndWith(part, start, opacityEnd_);
  }
}

template <class Unit, bool kOpacity>
void LineScan<Unit, kOpacity>::finish(KeptTexts<Unit>& kept) const {
  keep(head_, length_, isPosition(head_, length_), valueEnd_, kept);
  if constexpr (kOpacity) {
    if (isOpacityLine(head_, length_)) keepOpacity(head_, opacityEnd_, kept);
  }
}

template <class Unit, bool kOpacity>
void LineScan<Unit, kOpacity>::scanLine(std::span<const Unit> line, KeptTexts<Unit>& kept) {
  // Most lines of a gradient are no key at all, and a short one cannot be:
  // these tests are all they cost, where the line is walked.
  if (line.size() < kKeyStart + 8) return;
  if constexpr (kOpacity) {
    if (isOpacityLine(line.data(), line.size())) {
      keepOpacity(line.data(), opacityEndWith(line, 0, 0), kept);
    }
  }
  const bool position = isPosition(line.data(), line.size());
  if (!position && !isColor(line.data(), line.size())) return;
  keepKeyLine(line, position, kept);
}

template <class Unit, bool kOpacity>
void LineScan<Unit, kOpacity>::keepKeyLine(std::span<const Unit> line, bool position,
                                           KeptTexts<Unit>& kept) {
  if (line.size() >= kHeadSize) [[likely]] {
    // The usual key line holds the kept texts whole: each is copied as a
    // block of fixed size, as keep() would take it. Of a position's value
    // five characters at most are kept, so where its fifth cannot trail a
    // value, the value ends there or later and the five are kept whole,
    // which spares the usual line the walk back.
    if (position) {
      Prefix<Unit, 5>& kept5 = kept.positions.add();
      if (!trailsAValue(line[kHeadSize - 1])) [[likely]] {
        kept5.setFirst(line.data() + kValueStart, kHeadSize - kValueStart);
      } else {
        std::size_t end = line.size();
        while (end > kValueStart && trailsAValue(line[end - 1])) --end;
        kept5.setFirst(line.data() + kValueStart, end - kValueStart);
      }
    }
    if (isColor(line.data(), line.size())) {
      kept.colors.add().setFirst(line.data() + kColorStart, line.size() - kValueStart);
    }
    return;
  }
  keep(line.data(), line.size(), position, position ? valueEndWith(line, 0, 0) : 0, kept);
}

template class LineScan<char16_t>;
template class LineScan<unsigned char>;
template class LineScan<char16_t, true>;
template class LineScan<unsigned char, true>;

namespace {

// The lines as characters: each decoded, in parts.
template <bool kOpacity>
Result<void> scanLines(LineFile& file, KeptTexts<char16_t>& kept, const std::function<void()>&) {
  Text part;
  for (;;) {
    const Result<bool> end = file.atEnd();
    if (!end.ok()) return end.failure();
    if (*end) return {};
    LineScan<char16_t, kOpacity> line;
    bool last = false;
    while (!last) {
      last = file.readLinePart(part);
      line.add(part);
    }
    line.finish(kept);
  }
}

// The lines as bytes, where bytes are characters.
template <bool kOpacity>
class ByteLines final : public LineSink {
 public:
  ByteLines(KeptTexts<unsigned char>& kept, const std::function<void()>& anotherLayout)
      : kept_(kept), anotherLayout_(anotherLayout ? &anotherLayout : nullptr) {}
  void takeLine(ByteView line) override {
    LineScan<unsigned char, kOpacity>::scanLine(line, kept_);
  }
  void takePart(ByteView part, bool last) override {
    line_.add(part);
    // Only lines cut by a read come here: the test costs the usual one
    // nothing.
    if (anotherLayout_ != nullptr && line_.length() >= kLongestLayoutLine &&
        kept_.colors.size() == 0) {
      std::exchange(anotherLayout_, nullptr)->operator()();
    }
    if (last) {
      line_.finish(kept_);
      line_ = {};
    }
  }

 private:
  KeptTexts<unsigned char>& kept_;
  const std::function<void()>* anotherLayout_;  // null once called
  LineScan<unsigned char, kOpacity> line_;
};

// Lines that are neither key (most of them) then cost no decoding.
template <bool kOpacity>
Result<void> scanLines(LineFile& file, KeptTexts<unsigned char>& kept,
                       const std::function<void()>& anotherLayout) {
  ByteLines<kOpacity> lines(kept, anotherLayout);
  return file.readAllLineBytes(lines);
}

}  // namespace

Result<platform::FileIdentity> scan(TextView path, Stops& stops, bool opacities,
                                    const std::function<void()>& anotherLayout,
                                    std::optional<ReadsMade> reads) {
  stops = Stops::inReadingUnits();
  Result<LineFile> file =
      reads ? LineFile::openForReading(path, std::move(*reads)) : LineFile::openForReading(path);
  if (!file) return file.failure();
  Result<void> read;
  stops.visit([&](auto& kept) {
    read = opacities ? scanLines<true>(*file, kept, anotherLayout)
                     : scanLines<false>(*file, kept, anotherLayout);
  });
  // A failed read ended the lines early: what was found is not the gradient.
  if (!read) return read.failure();
  return file->identity();
}

}  // namespace tintgrove::gradient
