// The code page on Windows: the system's ANSI code page, whatever it is.
#include <algorithm>
#include <string>

#include "textfile/platform/code_page.h"
#include "textfile/platform/win32.h"
#include "textfile/base/chars.h"

namespace tintgrove::platform {

// Decoding goes in pieces of at most kLargestPiece bytes, each cast to int for the API. A first
// call with no buffer measures a piece, and a second call converts it straight into the grown tail
// of out.
void decodeAnsi(const unsigned char* bytes, std::size_t size, Text& out) {
  out.clear();
  while (size > 0) {
    const auto piece = static_cast<int>(std::min(size, kLargestPiece));
    const auto* chars = reinterpret_cast<const char*>(bytes);
    const int units = ::MultiByteToWideChar(CP_ACP, 0, chars, piece, nullptr, 0);
    // A piece that fails to convert ends decoding there; out keeps the pieces already decoded.
    if (units <= 0) return;
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(units));
    ::MultiByteToWideChar(CP_ACP, 0, chars, piece, reinterpret_cast<wchar_t*>(out.data() + start),
                          units);
    bytes += piece;
    size -= static_cast<std::size_t>(piece);
  }
}

void encodeAnsi(TextView text, std::string& out) {
  out.clear();
  while (!text.empty()) {
    std::size_t count = std::min(text.size(), kLargestPiece);
    // Keep a surrogate pair in one piece.
    if (count < text.size() && isHighSurrogate(text[count - 1])) {
      // Backing off one unit leaves the high surrogate for the next piece. A high surrogate at the
      // very end of the text is still converted, because the check needs text beyond the cut.
      --count;
    }
    const auto piece = static_cast<int>(count);
    const auto* units = reinterpret_cast<const wchar_t*>(text.data());
    const int size = ::WideCharToMultiByte(CP_ACP, 0, units, piece, nullptr, 0, nullptr, nullptr);
    // As in decoding, a failed piece ends encoding, and out keeps the bytes already written.
    if (size <= 0) return;
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(size));
    ::WideCharToMultiByte(CP_ACP, 0, units, piece, out.data() + start, size, nullptr, nullptr);
    text.remove_prefix(count);
  }
}

bool ansiBytesAreCharacters() {
  // The code page cannot change while the program runs: asked once.
  static const bool answer = [] {
    CPINFO info{};
    // The answer is true only for a single-byte code page in which every byte from 1 to 255 passes
    // the checks below; byte 0 is not checked.
    if (!::GetCPInfo(CP_ACP, &info) || info.MaxCharSize != 1) return false;
    for (int value = 1; value < 256; ++value) {
      const char byte = static_cast<char>(value);
      wchar_t unit = 0;
      if (::MultiByteToWideChar(CP_ACP, 0, &byte, 1, &unit, 1) != 1) return false;
      // The first test rejects a byte that crosses between ASCII and non-ASCII in either
      // direction. The second rejects an ASCII byte whose unit differs, since 0x41 must give
      // U+0041.
      if ((value < 0x80) != (unit < 0x80) || (value < 0x80 && unit != value)) {
        return false;
      }
      char back = 0;
      BOOL defaulted = FALSE;
      // The unit must encode back to the very same byte without the default character being used.
      // Any lossy or shared mapping makes the answer false.
      if (::WideCharToMultiByte(CP_ACP, 0, &unit, 1, &back, 1, nullptr, &defaulted) != 1 ||
          defaulted || back != byte) {
        return false;
      }
    }
    return true;
  }();
  return answer;
}

}  // namespace tintgrove::platform
