// The colour code table: the value of a two-character code is the number of
// the line of hex-bin.txt that holds it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "textfile/base/result.h"
#include "textfile/line_file.h"
#include "textfile/base/text.h"

namespace tintgrove {

class HexCodeTable {
 public:
  static constexpr std::int64_t kLookupLines = 256;

  // Reads the table from `file`: its first 256 lines, since no later line is
  // ever consulted. The caller keeps the file, and with it the table file
  // held, as long as it wants. A failed read fails the table: every code
  // past it would be wrong. Memory that runs out is the caller's to catch.
  static Result<HexCodeTable> load(LineFile& file);
  // The same into `into`, a table as made (read where it is kept, not
  // copied there).
  static Result<void> load(LineFile& file, HexCodeTable& into);

  // The highest line among 1 to 256 that holds `code` (spaces around it on
  // its line aside); failing that, the highest that holds it in another
  // ASCII case; or 0.
  std::int64_t lineOf(TextView code) const {
    // The usual code, two ASCII characters with a line of their own, is
    // looked up here; all others take the whole way.
    if (code.size() == 2 && code[0] < 128 && code[1] < 128) {
      if (const std::int16_t line = exact_.pair.at(code[0], code[1]); line != 0) {
        return line;
      }
    }
    return lineOfAnyCode(code);
  }
  // The usual code alone, two ASCII characters given as their codes (the
  // caller has seen that both are ASCII, for many codes tested at once): the
  // line that holds the code by itself, or 0, where lineOf may still find
  // one.
  std::int16_t lineOfKnownAsciiPair(unsigned char first, unsigned char second) const {
    return exact_.pair.at(first, second);
  }

 private:
  // Codes of two ASCII characters, a row of 128 lines for each first
  // character that some entry begins with; all other first characters share
  // one empty row. The usual table fills 16 rows, 4 KiB where the whole
  // square would be 32 KiB: fresh memory every run has to be given and
  // zeroed, which costs a small run more than its lookups.
  class PairIndex {
   public:
    std::int16_t at(unsigned first, unsigned second) const { return rows_[rowOf_[first]][second]; }
    void set(unsigned first, unsigned second, std::int16_t line) {
      if (rowOf_[first] == 0) {
        rowOf_[first] = static_cast<std::uint8_t>(rows_.size());
        rows_.emplace_back();
      }
      rows_[rowOf_[first]][second] = line;
    }

   private:
    std::array<std::uint8_t, 128> rowOf_{};                   // 0: the empty row
    std::vector<std::array<std::int16_t, 128>> rows_ = {{}};  // at most 129
  };

  // A code is at most two characters long, so only such entries are kept:
  // ASCII ones by direct index, others in a map.
  struct Index {
    std::int16_t empty = 0;
    std::array<std::int16_t, 128> single{};
    PairIndex pair;
    std::map<Text, std::int16_t, std::less<>> other;

    void add(std::int16_t line, TextView entry);
    std::int16_t find(TextView code) const;
  };

  static TextPrefix<2> lowerCase(TextView code);
  std::int64_t lineOfAnyCode(TextView code) const;

  // Lines are added in increasing order, so a later line overwrites an
  // earlier one and the highest line wins.
  Index exact_;
  Index folded_;  // entries in lower case
};

}  // namespace tintgrove
