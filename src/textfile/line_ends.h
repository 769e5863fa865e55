// Where lines end in a buffer of a file's bytes: NUL, LF and CR, found 64
// bytes at a time. For LineFile, which alone reads the buffer.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tintgrove::lineEnds {

// Bytes looked at together; GCC and Clang turn each operation on them into
// one vector instruction where the machine has them.
inline constexpr std::size_t kStep = 16;
using Bytes16 = unsigned char __attribute__((vector_size(kStep)));
using Words16 = std::uint64_t __attribute__((vector_size(kStep)));

// The bytes below 14 among the 64 from p, as bit i for p[i].
inline constexpr std::size_t kSpan = 64;

// Without SSE2: each flag weighs 1 to 128 by its place among eight bytes,
// and a multiply adds the eight weights up in its top byte; no loop per
// byte, and the same on either byte order.
inline std::uint64_t lowByteMaskPortable(const unsigned char* p) {
  static constexpr Bytes16 kWeights = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
  constexpr std::uint64_t kAddBytes = 0x0101010101010101u;
  std::uint64_t mask = 0;
  for (std::size_t part = 0; part < kSpan / kStep; ++part) {
    Bytes16 bytes;
    std::memcpy(&bytes, p + part * kStep, sizeof bytes);
    const Words16 weighed =
        reinterpret_cast<Words16>(reinterpret_cast<Bytes16>(bytes < 14) & kWeights);
    mask |= ((weighed[0] * kAddBytes) >> 56) << (part * kStep);
    mask |= ((weighed[1] * kAddBytes) >> 56) << (part * kStep + 8);
  }
  return mask;
}

#if defined(__SSE2__)
// With SSE2 (every x86-64): one instruction gathers the 16 flags that the
// multiplies add up, for the same mask.
inline std::uint64_t lowByteMaskSse2(const unsigned char* p) {
  const __m128i limit = _mm_set1_epi8(13);
  std::uint64_t mask = 0;
  for (std::size_t part = 0; part < kSpan / kStep; ++part) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + part * kStep));
    const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(bytes, limit), bytes);
    mask |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(low))} << (part * kStep);
  }
  return mask;
}
#endif

inline std::uint64_t lowByteMask(const unsigned char* p) {
#if defined(__SSE2__)
  return lowByteMaskSse2(p);
#else
  return lowByteMaskPortable(p);
#endif
}

// Whether a CR LF starts at p, both bytes tested at once.
inline bool isCrLf(const unsigned char* p) {
  constexpr std::uint16_t kCrLf = std::endian::native == std::endian::little ? 0x0A0D : 0x0D0A;
  std::uint16_t two;
  std::memcpy(&two, p, sizeof two);
  return two == kCrLf;
}

inline bool isTerminator(unsigned char byte) { return byte == 10 || byte == 13 || byte == 0; }

// The first byte from p on that ends a line, which there must be before
// the kSpan readable bytes from it run out (a sentinel). A line of a
// minified file runs on for megabytes: 64 bytes at a time.
inline const unsigned char* findTerminator(const unsigned char* p) {
  for (;; p += kSpan) {
    for (std::uint64_t flags = lowByteMask(p); flags != 0; flags &= flags - 1) {
      const unsigned char* const byte = p + std::countr_zero(flags);
      if (isTerminator(*byte)) return byte;
    }
  }
}

// Where the next line starts after the terminator at `stop`: a CR takes an
// LF right after it along. The byte after the data must be no LF.
inline const unsigned char* pastTerminator(const unsigned char* stop) {
  return stop + 1 + (*stop == 13 && stop[1] == 10);
}

// Hands every line that ends before `end` to `onLine(line)`, a span without
// its terminator, moving `begin` past the terminator before each call; the
// bytes left from `begin` on start a line that goes on. The byte at `end`
// must be a NUL (the sentinel), with kSpan readable bytes from any byte up
// to it. Terminators are flagged 64 bytes at a time and taken in order: the
// LF of a CR LF goes with the CR's flag, or, past the 64 bytes, the next
// ones start after it.
template <class OnLine>
inline void forEachLine(const unsigned char*& begin, const unsigned char* end, OnLine&& onLine) {
  for (const unsigned char* span = begin;; span = std::max(span + kSpan, begin)) {
    std::uint64_t flags = lowByteMask(span);
    while (flags != 0) {
      const unsigned char* const stop = span + static_cast<unsigned>(std::countr_zero(flags));
      flags &= flags - 1;
      const unsigned char* after = stop + 1;
      if (isCrLf(stop)) {
        // The usual terminator, tested first.
        ++after;
        flags &= flags - 1;
      } else if (*stop == 0) {
        if (stop == end) return;
      } else if (*stop != 10 && *stop != 13) {
        continue;  // another control byte
      }
      const std::span<const unsigned char> line(begin, stop);
      begin = after;
      onLine(line);
    }
  }
}

}  // namespace tintgrove::lineEnds
