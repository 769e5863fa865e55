// The code page stand-in of the POSIX build: Windows-1252, as Windows maps it.
#include <iconv.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "textfile/platform/code_page.h"

namespace tintgrove {
namespace {

// The stand-in for code page 1252 against glibc's own converter, byte by
// byte and character by character. The five bytes 1252 leaves undefined map
// to the control characters of the same number, as Windows maps them.
TEST(PosixCodePageTest, AgreesWithTheSystemConverter) {
  // The two converters go opposite ways. UTF-16LE fixes the byte order, so a decoded unit is read
  // with out[0] as its low byte and out[1] as its high byte.
  const iconv_t toText = ::iconv_open("UTF-16LE", "CP1252");
  const iconv_t toBytes = ::iconv_open("CP1252", "UTF-16LE");
  ASSERT_NE(toText, reinterpret_cast<iconv_t>(-1));
  ASSERT_NE(toBytes, reinterpret_cast<iconv_t>(-1));
  // It resets the converter's shift state before each call, so no state carries over from the
  // previous character. It returns how many bytes it wrote, or 0 when iconv refuses the input.
  const auto convert = [](iconv_t converter, const char* in, std::size_t size, char* out,
                          std::size_t room) -> std::size_t {
    ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
    char* from = const_cast<char*>(in);
    char* to = out;
    if (::iconv(converter, &from, &size, &to, &room) == static_cast<std::size_t>(-1)) {
      return 0;
    }
    return static_cast<std::size_t>(to - out);
  };
  const std::u16string undefined = u"\u0081\u008D\u008F\u0090\u009D";
  for (int byte = 0; byte < 256; ++byte) {
    const unsigned char in = static_cast<unsigned char>(byte);
    Text decoded;
    platform::decodeAnsi(&in, 1, decoded);
    char16_t expected = 0;
    char out[4];
    // A byte the system converter decodes gives exactly two output bytes. Any other result counts
    // as undefined, and only the five listed bytes may be undefined, each expected as the unit of
    // its own number (0x81 decodes to U+0081).
    if (convert(toText, reinterpret_cast<const char*>(&in), 1, out, sizeof out) == 2) {
      expected = static_cast<char16_t>(static_cast<unsigned char>(out[0]) |
                                       static_cast<unsigned char>(out[1]) << 8);
    } else {
      expected = static_cast<char16_t>(byte);
      EXPECT_NE(undefined.find(expected), std::u16string::npos) << byte;
    }
    EXPECT_EQ(decoded, Text(1, expected)) << byte;
  }
  for (std::uint32_t code = 1; code < 0x10000; ++code) {
    if (code >= 0xD800 && code <= 0xDFFF) continue;
    const char16_t unit = static_cast<char16_t>(code);
    std::string encoded;
    platform::encodeAnsi(Text(1, unit), encoded);
    // The unit is split into two UTF-16LE bytes, low byte first: U+20AC gives {0xAC, 0x20}.
    const char in[2] = {static_cast<char>(code & 0xFF), static_cast<char>(code >> 8)};
    char out[4];
    // A unit that iconv cannot write as one byte is expected as "?", as for U+0100. The five
    // undefined units override iconv and go back to their own byte.
    std::string expected = "?";
    if (convert(toBytes, in, 2, out, sizeof out) == 1) expected = std::string(1, out[0]);
    if (undefined.find(unit) != std::u16string::npos) {
      expected = std::string(1, static_cast<char>(code));
    }
    // ASSERT_EQ ends the test at the first mismatch among tens of thousands of units, and prints
    // that unit in hex.
    ASSERT_EQ(encoded, expected) << std::hex << code;
  }
  ::iconv_close(toText);
  ::iconv_close(toBytes);
}

TEST(PosixCodePageTest, StandInMapsAsWindowsDoes) {
  Text decoded;
  // 0x80 and 0x9F come after the undefined bytes to show that decoding goes on past them: they
  // become U+20AC and U+0178.
  const unsigned char undefined[] = {0x81, 0x8D, 0x8F, 0x90, 0x9D, 0x80, 0x9F};
  platform::decodeAnsi(undefined, sizeof undefined, decoded);
  EXPECT_EQ(decoded, u"\u0081\u008D\u008F\u0090\u009D\u20AC\u0178");
  std::string encoded;
  // The character outside the BMP is a surrogate pair and yields a single "?", so a pair is
  // replaced as a whole; U+0100 also gives "?", and U+20AC gives 0x80.
  platform::encodeAnsi(u"\U0001F305|\u0100|\u20AC", encoded);
  EXPECT_EQ(encoded, "?|?|\x80");
}

}  // namespace
}  // namespace tintgrove
