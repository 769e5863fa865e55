// ASCII and UTF-16 character tests the readers share. Each works on char
// and char16_t alike and never looks at the locale: a gradient reads the
// same on every machine.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace tintgrove {

template <class Char>
requires std::is_integral_v<Char>
constexpr bool isDigit(Char c) { return c >= '0' && c <= '9'; }
// The value of a hex digit, or -1 when `c` is none.
template <class Char>
requires std::is_integral_v<Char>
constexpr int hexValue(Char c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}
// Two compares and no branch: a reader may test a colour's digits for
// every stop of a long gradient, and random digits defeat the guesses a
// branch for each range would need.
template <class Char>
requires std::is_integral_v<Char>
constexpr bool isHexDigit(Char c) {
  // A negative char becomes a large code, which neither range takes.
  const auto code = static_cast<std::uint32_t>(c);
  return static_cast<unsigned>(code - '0' < 10) | static_cast<unsigned>((code | 0x20) - 'a' < 6);
}
// A to Z become a to z; everything else stays.
template <class Char>
requires std::is_integral_v<Char>
constexpr Char asciiLower(Char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<Char>(c - 'A' + 'a') : c;
}
inline std::string asciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = asciiLower(c);
  return lower;
}

constexpr bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
constexpr bool isSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

}  // namespace tintgrove
