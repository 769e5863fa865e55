// The text of --help, one per platform: usage_posix.cpp, usage_win32.cpp.
#pragma once

#include "textfile/text.h"

namespace tintgrove {

Text usageText();

}  // namespace tintgrove
