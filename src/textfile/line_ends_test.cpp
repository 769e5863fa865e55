#include "textfile/line_ends.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace tintgrove {
namespace {

struct MaskMaker {
  const char* name;
  std::function<std::uint64_t(const unsigned char*)> mask;
};

std::vector<MaskMaker> maskMakers() {
  std::vector<MaskMaker> makers{{"portable", lineEnds::lowByteMaskPortable},
                                {"chosen", lineEnds::lowByteMask}};
#if defined(__SSE2__)
  makers.push_back({"sse2", lineEnds::lowByteMaskSse2});
#endif
  return makers;
}

// Bit i for every byte below 14, counted one byte at a time.
std::uint64_t expectedMask(const std::array<unsigned char, 64>& bytes) {
  std::uint64_t mask = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] < 14) mask |= std::uint64_t{1} << i;
  }
  return mask;
}

// Every byte value at every place among the 64, alone among letters: the
// flag must land on its own bit, whichever 16-byte part and eight-byte half
// it falls in, and 14 to 255 (0x80 and up, which a signed compare takes for
// negative) never flag.
TEST(LowByteMask, EveryByteValueAtEveryPlace) {
  for (const MaskMaker& maker : maskMakers()) {
    for (std::size_t place = 0; place < 64; ++place) {
      for (unsigned value = 0; value < 256; ++value) {
        std::array<unsigned char, 64> bytes;
        bytes.fill('a');
        bytes[place] = static_cast<unsigned char>(value);
        const std::uint64_t want = value < 14 ? std::uint64_t{1} << place : 0;
        ASSERT_EQ(maker.mask(bytes.data()), want)
            << maker.name << ": byte " << value << " at " << place;
      }
    }
  }
}

TEST(LowByteMask, ManyFlagsTogether) {
  std::mt19937 random(7);
  std::uniform_int_distribution<unsigned> anyByte(0, 255), lowByte(0, 15);
  for (int round = 0; round < 2000; ++round) {
    std::array<unsigned char, 64> bytes;
    for (unsigned char& byte : bytes) {
      // Half the bytes near the limit, so that many flag at once.
      byte = static_cast<unsigned char>(round % 2 ? lowByte(random) : anyByte(random));
    }
    if (round == 0) bytes.fill(0);
    for (const MaskMaker& maker : maskMakers()) {
      ASSERT_EQ(maker.mask(bytes.data()), expectedMask(bytes)) << maker.name << ", round " << round;
    }
  }
}

TEST(LineEnds, FindTerminatorAndPastIt) {
  // Control bytes that end no line are passed over; the sentinel stops the search.
  // Zeros after the text: the search reads 64 bytes at a time.
  const unsigned char text[128] =
      "ab\t\x0b\x0c"
      "cd\r\nef\rgh\nij";
  const unsigned char* stop = lineEnds::findTerminator(text);
  ASSERT_EQ(stop - text, 7);
  EXPECT_EQ(lineEnds::pastTerminator(stop) - text, 9);  // CR LF as one
  stop = lineEnds::findTerminator(text + 9);
  ASSERT_EQ(stop - text, 11);
  EXPECT_EQ(lineEnds::pastTerminator(stop) - text, 12);  // a lone CR
  stop = lineEnds::findTerminator(text + 12);
  ASSERT_EQ(stop - text, 14);
  EXPECT_EQ(lineEnds::pastTerminator(stop) - text, 15);
  EXPECT_EQ(lineEnds::findTerminator(text + 15) - text, 17);  // the NUL
}

}  // namespace
}  // namespace tintgrove
