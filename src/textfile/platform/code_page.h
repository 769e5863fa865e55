// The ANSI code page that files are read and written in. One file per
// platform implements it: code_page_win32.cpp uses the system's code page,
// code_page_posix.cpp always Windows-1252 (a stand-in, byte for byte, so a
// file converts on Linux as it does on a Western Windows).
#pragma once

#include <cstddef>
#include <string>

#include "textfile/base/text.h"

namespace tintgrove::platform {

// The ANSI code page: `out` becomes the decoded bytes / the encoded text.
// Decoding never fails; a character the code page lacks is encoded as the
// platform's default replacement.
void decodeAnsi(const unsigned char* bytes, std::size_t size, Text& out);
void encodeAnsi(TextView text, std::string& out);
// True when the code page makes every byte one character and back again,
// each byte below 80 (hex) the ASCII character of that code and no other
// byte an ASCII character: a line can then be examined as its bytes, and
// bytes kept from it written back as they are.
bool ansiBytesAreCharacters();

}  // namespace tintgrove::platform
