// Pulls the colour stops out of a gradient file by fixed columns.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "gradient/stops.h"
#include "textfile/base/result.h"
#include "textfile/reads_made.h"
#include "textfile/platform/platform_file.h"
#include "textfile/base/text.h"

namespace tintgrove::gradient {

// Reads every line of the file at `path`, the stops it finds into `stops`;
// the opacity lines too when `opacities` (a scan without them pays nothing
// for them). Gives what the file read is. A failed read or memory that runs
// out (the caller's to catch) leaves the stops found so far, which are not
// all there are.
// `anotherLayout`, where given, is called once the scan meets a line longer
// than any of the editor's layout before any stop (one line of minified
// JSON, say): the caller may start on another reading then.
// `reads`, where given, are the file's reads made ahead (ReadsMade), taken
// in place of its own.
Result<platform::FileIdentity> scan(TextView path, Stops& stops, bool opacities = false,
                                    const std::function<void()>& anotherLayout = {},
                                    std::optional<ReadsMade> reads = std::nullopt);

// Characters a line may have before it looks like another layout's.
inline constexpr std::size_t kLongestLayoutLine = std::size_t{1} << 18;

// Both column tests, on one line given in parts of any size: parts of
// characters (char16_t), or of the file's bytes (unsigned char) where those
// are characters. With kOpacity, a third test: the opacity line.
template <class Unit, bool kOpacity = false>
class LineScan {
 public:
  void add(std::span<const Unit> part);
  void finish(KeptTexts<Unit>& kept) const;
  // A line given whole, tested where it lies, as add() and finish() would.
  static void scanLine(std::span<const Unit> line, KeptTexts<Unit>& kept);
  // Characters added so far.
  std::size_t length() const { return length_; }

  // Columns (0-based) the tests look at: "position" in 6 to 13, "\"color\":"
  // in 5 to 12 with "#" in 15, the colour from 16 and the position's value
  // from 17 (1-based).
  static constexpr std::size_t kKeyStart = 5;
  static constexpr std::size_t kColorKeyStart = 4;
  static constexpr std::size_t kHash = 14;
  static constexpr std::size_t kColorStart = 15;
  static constexpr std::size_t kValueStart = 16;
  // The keys and every kept character lie before this column.
  static constexpr std::size_t kHeadSize = kValueStart + 5;
  // "opacity\":" in 6 to 14; its value follows the colon, blanks before it
  // and blanks, commas and brackets after it left out, and must end before
  // this column to be read.
  static constexpr std::size_t kOpacityEnd = kHash + 48;

 private:
  // The tests, from the line's first units (kHeadSize of them, or all of a
  // shorter line) and its length; keep() also takes whether it is a
  // position, and where the position's value ends.
  static bool isPosition(const Unit* head, std::size_t length);
  // A colour line: the key "color" and a "#" where its value's starts. A
  // "#" there under another key ("value", "data", "colors") is no colour.
  static bool isColor(const Unit* head, std::size_t length);
  static void keep(const Unit* head, std::size_t length, bool position, std::size_t valueEnd,
                   KeptTexts<Unit>& kept);
  // scanLine's work on a line that is a key, inlined in the line walk.
  static inline void keepKeyLine(std::span<const Unit> line, bool position, KeptTexts<Unit>& kept);
  // Where a position's value ends, once `part`, starting at column `start`,
  // is added; `before` where it ended without it.
  static std::size_t valueEndWith(std::span<const Unit> part, std::size_t start,
                                  std::size_t before);
  // The opacity test and what it keeps; `end` is where the line's value ends
  // without what may follow it (a column past kHash, or anything not past it
  // for an empty value).
  static bool isOpacityLine(const Unit* head, std::size_t length);
  static void keepOpacity(const Unit* line, std::size_t end, KeptTexts<Unit>& kept);
  static std::size_t opacityEndWith(std::span<const Unit> part, std::size_t start,
                                    std::size_t before);

  static constexpr std::size_t kKeptHead = kOpacity ? kOpacityEnd : kHeadSize;

  std::size_t length_ = 0;      // characters so far
  Unit head_[kKeptHead];        // the first of them, up to kKeptHead
  std::size_t valueEnd_ = 0;    // the value's length without what may follow it
  std::size_t opacityEnd_ = 0;  // where an opacity's value ends
};

extern template class LineScan<char16_t>;
extern template class LineScan<unsigned char>;
extern template class LineScan<char16_t, true>;
extern template class LineScan<unsigned char, true>;

}  // namespace tintgrove::gradient
