// The text of --help, one per platform: usage_posix.cpp, usage_win32.cpp.
#pragma once

#include "textfile/base/text.h"

namespace tintgrove {

Text usageText();

// True for the platform's own way of asking for the help that is no
// option by the "-" rule: "/?" on Windows, where no file can be named so.
bool isPlatformHelpOption(TextView argument);

}  // namespace tintgrove
