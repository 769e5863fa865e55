// The seam to the two modal dialogs of the desktop: one implementation per
// platform (dialogs_posix.cpp, dialogs_win32.cpp), and fakes in the tests.
#pragma once

#include <memory>

#include "textfile/base/text.h"

namespace tintgrove {

struct FileRequest {
  Text title;        // "Open .json file - v.02"
  Text filter;       // display name and pattern separated by "|"
  Text defaultPath;  // folder and proposed name, split at the last "\"
};

// How a notice looks where the desktop can show it: a plain box, the
// warning icon (an include written, with a warning line) or the error icon
// (something was not converted).
enum class NoticeKind { plain, warning, error };

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // The chosen full path, or an empty text on cancel or failure.
  virtual Text askForFile(const FileRequest& request) = 0;
  // Lines of `text` are separated by a lone CR. False when the notice could
  // not reach the user (nor its fallback, where there is one).
  virtual bool showNotice(TextView title, TextView text, NoticeKind kind) = 0;
};

// Where the dialogs appear: as the platform sees fit (a desktop dialog where
// there is a desktop), on the terminal, or on the desktop.
enum class Surface { automatic, terminal, desktop };

// The dialogs of the platform the program was built for. Null when the
// desktop was asked for (or is the only one the user can see) and has no
// dialog to show: the user has been told so wherever that was possible, and
// the run must end with exit code 1 without doing anything.
std::unique_ptr<Dialogs> makePlatformDialogs(Surface surface);

}  // namespace tintgrove
