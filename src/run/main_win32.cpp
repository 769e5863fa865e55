// Entry point of the Windows build: a GUI program with no window of its own.
// The Windows headers first: the others build on them.
#include "textfile/platform/win32.h"

#include <commctrl.h>
#include <objbase.h>

#include <shellapi.h>

#include <clocale>
#include <cstddef>

#include "run/command_line.h"
#include "run/dialogs.h"
#include "run/start.h"
#include "run/usage.h"
#include "textfile/platform/platform_file.h"

namespace {

// The classes the dialogs may use, so that their visual styles are ready.
constexpr DWORD kControlClasses = ICC_INTERNET_CLASSES | ICC_USEREX_CLASSES | ICC_DATE_CLASSES |
                                  ICC_HOTKEY_CLASS | ICC_TAB_CLASSES;
static_assert(kControlClasses == 0x0B48);

// The program's command line as Windows splits it, held until the run
// ends; its arguments are read from there one at a time.
class SplitCommandLine {
 public:
  SplitCommandLine() : split_(::CommandLineToArgvW(::GetCommandLineW(), &count_)) {}
  ~SplitCommandLine() {
    if (split_ != nullptr) ::LocalFree(split_);
  }
  SplitCommandLine(const SplitCommandLine&) = delete;
  SplitCommandLine& operator=(const SplitCommandLine&) = delete;

  // The arguments after the program's name.
  tintgrove::ArgumentList arguments() const {
    const std::size_t count =
        split_ != nullptr && count_ > 1 ? static_cast<std::size_t>(count_ - 1) : 0;
    return {count, [split = split_](std::size_t i) { return tintgrove::fromWide(split[i + 1]); }};
  }

 private:
  int count_ = 0;
  LPWSTR* split_;
};

// A GUI program has no console to write to: help and errors go to a box.
int tell(tintgrove::TextView text, tintgrove::NoticeKind kind, int exitCode) {
  tintgrove::Text lines(text);
  for (char16_t& c : lines) {
    if (c == u'\n') c = u'\r';
  }
  auto dialogs = tintgrove::makePlatformDialogs(tintgrove::Surface::desktop);
  if (dialogs) dialogs->showNotice(u"Tintgrove", lines, kind);
  return exitCode;
}

int start() {
  using namespace tintgrove;
  const SplitCommandLine commandLine;
  const ArgumentList arguments = commandLine.arguments();
  Invocation invocation = parseOptions(arguments);
  switch (invocation.action) {
    case Invocation::Action::help:
      return tell(usageText(), NoticeKind::plain, 0);
    case Invocation::Action::version:
      return tell(versionText(), NoticeKind::plain, 0);
    case Invocation::Action::unknownOption:
      return tell(u"tintgrove: unknown option " + invocation.unknownOption +
                      u" (tintgrove --help lists the options)",
                  NoticeKind::error, 2);
    case Invocation::Action::convert:
    case Invocation::Action::ask:
      break;
  }
  // Started from Explorer (dropped files, "Open with", "Send to") or a
  // prompt, a GUI program is on the desktop: the summaries of the files go
  // to one message box.
  invocation.desktop = true;
  // hex-bin.txt in the working folder, else beside the program.
  TableFolders tableFolders{u".", {}};
  if (const Text folder = platform::programFolder(); !folder.empty()) {
    tableFolders.other.push_back(folder);
  }
  return convertAsInvoked(invocation, arguments, tableFolders);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // The locale is set here, once: the user's, but numbers with "." whatever
  // it is. Only the open-file dialog may change it later (dialogs_win32.cpp
  // sets the numbers back).
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = kControlClasses;
  ::InitCommonControlsEx(&controls);
  // The open-file dialog hosts shell objects; COM stays up until the end.
  (void)::CoInitialize(nullptr);

  ::ExitProcess(static_cast<UINT>(start()));
}
