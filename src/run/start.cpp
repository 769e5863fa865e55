#include "run/start.h"

#include <vector>

#include "run/conversion.h"
#include "run/dialogs.h"
#include "textfile/platform_file.h"

namespace tintgrove {

int convertAsInvoked(const Invocation& invocation, const TableFolders& tableFolders) {
  if (invocation.action != Invocation::Action::convert) {
    auto dialogs = makePlatformDialogs(Surface::automatic);
    return askAndConvert(*dialogs, tableFolders, invocation.colorMode);
  }
  std::vector<Text> files;
  for (const Text& file : invocation.files) {
    const Text absolute = platform::absolutePath(file);
    files.push_back(absolute.empty() ? file : absolute);
  }
  auto dialogs =
      makePlatformDialogs(invocation.desktop ? Surface::desktop : Surface::terminal);
  return convertFiles(*dialogs, files, invocation.desktop, tableFolders, invocation.colorMode);
}

}  // namespace tintgrove
