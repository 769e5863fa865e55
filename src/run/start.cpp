#include "run/start.h"

#include "run/conversion.h"
#include "run/dialogs.h"
#include "textfile/platform/platform_file.h"

namespace tintgrove {

int convertAsInvoked(const Invocation& invocation, const ArgumentList& arguments,
                     const TableFolders& tableFolders) {
  if (invocation.action != Invocation::Action::convert) {
    // The desktop's launcher and its actions, with no file dropped on them,
    // ask on the desktop or not at all.
    auto dialogs = makePlatformDialogs(invocation.desktop ? Surface::desktop : Surface::automatic);
    if (!dialogs) return 1;
    return askAndConvert(*dialogs, tableFolders, invocation.colorMode);
  }
  FileArguments files(arguments);
  platform::AbsolutePaths absolute;
  const auto nextFile = [&](Text& file) {
    if (!files.next(file)) return false;
    if (Text full = absolute.of(file); !full.empty()) file = std::move(full);
    return true;
  };
  auto dialogs = makePlatformDialogs(invocation.desktop ? Surface::desktop : Surface::terminal);
  // Nothing is converted that nobody would hear of.
  if (!dialogs) return 1;
  return convertFiles(*dialogs, nextFile, invocation.desktop, tableFolders, invocation.colorMode);
}

}  // namespace tintgrove
