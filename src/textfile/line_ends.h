// Where lines end in a buffer of a file's bytes: NUL, LF and CR, found 16
// bytes at a time. For LineFile, which alone reads the buffer.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tintgrove::lineEnds {

// Bytes looked at together; GCC and Clang turn each operation on them into
// one vector instruction where the machine has them.
inline constexpr std::size_t kStep = 16;
using Bytes16 = unsigned char __attribute__((vector_size(kStep)));
using Words16 = std::uint64_t __attribute__((vector_size(kStep)));

// The 16 bytes from p as two words in the bytes' order, with the high bit
// set of each byte below 14 (NUL, LF and CR among them) and every other bit
// clear. One test flags all three; the few other control bytes it flags are
// told apart by the caller.
inline Words16 lowByteFlags(const unsigned char* p) {
  Bytes16 bytes;
  std::memcpy(&bytes, p, sizeof bytes);
  return reinterpret_cast<Words16>(bytes < 14) & 0x8080808080808080u;
}

inline bool isTerminator(unsigned char byte) { return byte == 10 || byte == 13 || byte == 0; }

// The flags of a word in the bytes' order: where the first flagged byte lies
// in it, and the word without that flag.
inline std::size_t firstFlagged(std::uint64_t flags) {
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<unsigned>(std::countr_zero(flags)) / 8;
  } else {
    return static_cast<unsigned>(std::countl_zero(flags)) / 8;
  }
}
inline std::uint64_t withoutFirst(std::uint64_t flags) {
  if constexpr (std::endian::native == std::endian::little) {
    return flags & (flags - 1);
  } else {
    return flags & ~(std::uint64_t{1} << (63 - std::countl_zero(flags)));
  }
}

// The first byte from p on that ends a line, which there must be before
// the 16 readable bytes from it run out (a sentinel).
inline const unsigned char* findTerminator(const unsigned char* p) {
  for (;; p += kStep) {
    const Words16 flags = lowByteFlags(p);
    for (std::size_t half = 0; half < 2; ++half) {
      for (std::uint64_t left = flags[half]; left != 0; left = withoutFirst(left)) {
        const unsigned char* const byte = p + 8 * half + firstFlagged(left);
        if (isTerminator(*byte)) return byte;
      }
    }
  }
}

// Where the next line starts after the terminator at `stop`: a CR takes an
// LF right after it along. The byte after the data must be no LF.
inline const unsigned char* pastTerminator(const unsigned char* stop) {
  return stop + 1 + (*stop == 13 && stop[1] == 10);
}

}  // namespace tintgrove::lineEnds
