// The colour stops of a gradient, as the include file takes them.
#pragma once

#include <cstdint>
#include <utility>
#include <variant>

#include "textfile/base/block_list.h"
#include "textfile/base/text.h"

namespace tintgrove {

// The stops in file order, in one kind of unit: the i-th position, the i-th
// colour and the i-th opacity form the i-th stop. Only the units the include
// file uses are kept: five of a position and six of a colour. Opacities are
// kept only when asked for, as numbers, NaN for a text that is none.
template <class Unit>
struct KeptTexts {
  BlockList<Prefix<Unit, 5>> positions;
  BlockList<Prefix<Unit, 6>> colors;
  BlockList<double> opacities;
};

// The stops as the file's bytes, which the include file then takes as they
// are, or as decoded characters: one or the other, and every reader says what
// it does with each (visit).
class Stops {
 public:
  using Bytes = KeptTexts<unsigned char>;
  using Characters = KeptTexts<char16_t>;

  Stops() = default;  // no stops, as bytes
  Stops(Bytes kept) : kept_(std::move(kept)) {}
  Stops(Characters kept) : kept_(std::move(kept)) {}

  // No stops yet, in the units a file is best read in here: its bytes where
  // the code page makes every byte one character and ASCII bytes themselves
  // (platform::ansiBytesAreCharacters), characters elsewhere.
  static Stops inReadingUnits();

  // Calls `visitor` with the KeptTexts held.
  template <class Visitor>
  decltype(auto) visit(Visitor&& visitor) {
    return std::visit(std::forward<Visitor>(visitor), kept_);
  }
  template <class Visitor>
  decltype(auto) visit(Visitor&& visitor) const {
    return std::visit(std::forward<Visitor>(visitor), kept_);
  }

  std::int64_t positionCount() const {
    return visit([](const auto& kept) { return static_cast<std::int64_t>(kept.positions.size()); });
  }
  std::int64_t colorCount() const {
    return visit([](const auto& kept) { return static_cast<std::int64_t>(kept.colors.size()); });
  }

 private:
  std::variant<Bytes, Characters> kept_;
};

}  // namespace tintgrove
