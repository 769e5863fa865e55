// The code page on POSIX, where files are read and written as Windows reads
// and writes them with code page 1252: a stand-in for it, byte for byte.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "textfile/platform/code_page.h"
#include "textfile/base/chars.h"

namespace tintgrove::platform {

namespace {

// Bytes 80 to 9F of Windows-1252. The five bytes it leaves undefined map to
// the control characters of the same number, as Windows maps them, so every
// byte survives a decode and an encode.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t decodeByte(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : byte;
}

// The byte for a character, or 0 when the code page has none (U+0000 itself
// is handled by the caller).
unsigned char encodeUnit(char16_t unit) {
  if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
    return static_cast<unsigned char>(unit);
  }
  for (std::size_t i = 0; i < kHighControls.size(); ++i) {
    if (kHighControls[i] == unit) return static_cast<unsigned char>(0x80 + i);
  }
  return 0;
}

}  // namespace

void decodeAnsi(const unsigned char* bytes, std::size_t size, Text& out) {
  // One character per byte, from a table built once.
  static const std::array<char16_t, 256> kTable = [] {
    std::array<char16_t, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
      table[byte] = decodeByte(static_cast<unsigned char>(byte));
    }
    return table;
  }();
  out.resize(size);
  char16_t* units = out.data();
  // Eight bytes at a time: plain ASCII, by far the usual text, widens
  // without the table.
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  std::size_t i = 0;
  for (; size - i >= 8; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i, sizeof word);
    if ((word & kHighBits) == 0) {
      for (std::size_t k = 0; k < 8; ++k) units[i + k] = bytes[i + k];
    } else {
      for (std::size_t k = 0; k < 8; ++k) units[i + k] = kTable[bytes[i + k]];
    }
  }
  for (; i < size; ++i) units[i] = kTable[bytes[i]];
}

void encodeAnsi(TextView text, std::string& out) {
  const std::size_t size = text.size();
  out.resize(size);
  const char16_t* units = text.data();
  char* bytes = out.data();
  // Plain ASCII, the usual text, narrows without any test per unit.
  char16_t high = 0;
  for (std::size_t i = 0; i < size; ++i) high |= units[i];
  if (high < 0x80) {
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(units[i]);
    return;
  }
  // Otherwise Latin-1 outside 80 to 9F is still one byte per unit.
  bool plain = true;
  for (std::size_t i = 0; i < size; ++i) {
    const char16_t unit = units[i];
    bytes[i] = static_cast<char>(unit);
    plain &= unit < 0x100 && static_cast<char16_t>(unit - 0x80) >= 0x20;
  }
  if (plain) return;
  out.clear();
  for (std::size_t i = 0; i < size; ++i) {
    const char16_t unit = text[i];
    const unsigned char byte = encodeUnit(unit);
    if (byte != 0 || unit == 0) {
      out.push_back(static_cast<char>(byte));
      continue;
    }
    // One "?" per character: a surrogate pair is one character.
    if (isHighSurrogate(unit) && i + 1 < size && isLowSurrogate(text[i + 1])) {
      ++i;
    }
    out.push_back('?');
  }
}

// The stand-in maps every byte to one character and back (see kHighControls).
bool ansiBytesAreCharacters() { return true; }

}  // namespace tintgrove::platform
