/*
 * Converts between UTF-8 bytes and the program's UTF-16 Text so that any byte string survives a
 * round trip. utf8ToText decodes each sequence validSequence accepts, splits values above U+FFFF
 * into surrogate pairs, and turns each rejected byte into one unit U+DC80 to U+DCFF. textToUtf8
 * joins pairs, writes those units back as their single bytes, and encodes the rest through
 * appendUtf8.
 */
#include "textfile/base/utf8.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "textfile/base/chars.h"

namespace tintgrove {

namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of the valid UTF-8 sequence at `p`, or 0 when it is not valid.
std::size_t validSequence(const unsigned char* p, std::size_t left, char32_t& code) {
  const unsigned char lead = p[0];
  if (lead < 0x80) {
    code = lead;
    return 1;
  }
  std::size_t length;
  char32_t minimum;
  // Lead bytes C0, C1 and F5 to FF are refused here; overlong forms, values above U+10FFFF and
  // surrogates are caught after decoding. Example: C3 A9 gives (0x03 << 6) | 0x29 = U+00E9.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, minimum = 0x80, code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, minimum = 0x800, code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, minimum = 0x10000, code = lead & 0x07;
  } else {
    return 0;
  }
  // Checked before any continuation is read, so a sequence cut short by the end of the view is
  // never read past.
  if (left < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if (!isContinuation(p[i])) return 0;
    code = (code << 6) | (p[i] & 0x3F);
  }
  if (code < minimum || code > 0x10FFFF) return 0;
  if (isSurrogate(code)) return 0;
  return length;
}

void appendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

}  // namespace

Text utf8ToText(std::string_view bytes) {
  Text text;
  text.reserve(bytes.size());
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t left = bytes.size();
  while (left > 0) {
    char32_t code = 0;
    const std::size_t length = validSequence(p, left, code);
    if (length == 0) {
      // Every byte below 0x80 is valid alone, so this lands in U+DC80 to U+DCFF, one unit per
      // byte.
      text.push_back(static_cast<char16_t>(0xDC00 + *p));
      ++p, --left;
      continue;
    }
    // Example: U+1F600 less 0x10000 is 0xF600, giving D83D DE00.
    if (code >= 0x10000) {
      code -= 0x10000;
      text.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      text.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      text.push_back(static_cast<char16_t>(code));
    }
    p += length, left -= length;
  }
  return text;
}

std::string textToUtf8(TextView text) {
  // Paths and notices are mostly ASCII: that part is copied as it is.
  std::size_t ascii = 0;
  while (ascii < text.size() && text[ascii] < 0x80) ++ascii;
  std::string out(ascii, '\0');
  std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(ascii), out.begin());
  if (ascii == text.size()) return out;
  out.reserve(text.size() + text.size() / 2);
  for (std::size_t i = ascii; i < text.size(); ++i) {
    const char16_t unit = text[i];
    // A high surrogate without a low one right after it is written alone by the last branch.
    if (isHighSurrogate(unit) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
      appendUtf8(out,
                 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (unit >= 0xDC80 && unit <= 0xDCFF) {
      // Only rejected bytes become these units, so each goes back to its byte.
      out.push_back(static_cast<char>(unit - 0xDC00));
    } else {
      appendUtf8(out, unit);
    }
  }
  return out;
}

}  // namespace tintgrove
