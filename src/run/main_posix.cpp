// Entry point of the POSIX build.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include <string>
#include <vector>

#include "run/command_line.h"
#include "run/start.h"
#include "run/usage.h"
#include "textfile/platform/platform_file.h"
#include "textfile/platform/signals_posix.h"
#include "textfile/base/utf8.h"

namespace {

// Where hex-bin.txt is looked for: the working folder, beside the program,
// where it is installed.
tintgrove::TableFolders tableFolders() {
  tintgrove::TableFolders folders{u".", {}};
  if (auto folder = tintgrove::platform::programFolder(); !folder.empty()) {
    folders.other.push_back(std::move(folder));
  }
#ifdef TINTGROVE_DATA_DIR
  folders.other.push_back(tintgrove::utf8ToText(TINTGROVE_DATA_DIR));
#endif
  return folders;
}

// Writes `text` to `stream` and flushes it; false when that failed. C's
// streams, not C++'s: those would be set up at every start for these three
// texts alone.
bool say(std::FILE* stream, const std::string& text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  return std::fflush(stream) == 0 && written;
}

int start(int argc, char** argv) {
  using namespace tintgrove;
  // Read where the system left them, one at a time: a library given in one
  // call is not copied.
  const ArgumentList arguments{argc > 1 ? static_cast<std::size_t>(argc - 1) : 0,
                               [argv](std::size_t i) { return utf8ToText(argv[i + 1]); }};
  const Invocation invocation = parseOptions(arguments);
  switch (invocation.action) {
    case Invocation::Action::help:
      return say(stdout, textToUtf8(usageText())) ? 0 : 1;
    case Invocation::Action::version:
      return say(stdout, textToUtf8(versionText())) ? 0 : 1;
    case Invocation::Action::unknownOption:
      say(stderr, "tintgrove: unknown option " + textToUtf8(invocation.unknownOption) +
                      " (tintgrove --help lists the options)\n");
      return 2;
    case Invocation::Action::convert:
    case Invocation::Action::ask:
      break;
  }
  return convertAsInvoked(invocation, arguments, tableFolders());
}

}  // namespace

int main(int argc, char** argv) {
  // A standard descriptor the caller closed is taken by a read-only
  // /dev/null, so that no file of the run, nor a dialog's pipe, gets its
  // number: a notice then fails to reach a closed standard output (EBADF)
  // instead of landing in a file, and standard input reads as ended.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
      // The lowest free number: `fd` itself, as the ones below are open.
      ::open("/dev/null", O_RDONLY);
    }
  }
  // The locale, once for the whole run: the C locale every program starts
  // in, left as it is. Numbers are read and written with "." and texts are
  // converted by the program itself; the dialogs run in processes of their
  // own, so nothing loaded here can change it. Only the system's error text
  // is shown in the user's language, the locale switched to it for that text
  // alone (dialogs_posix.cpp).
  // A closed standard output must not kill the run before files are closed.
  std::signal(SIGPIPE, SIG_IGN);
  // Past a file size limit a write must fail and be reported, not end the
  // run with a truncated include.
  std::signal(SIGXFSZ, SIG_IGN);
  // An ignored SIGCHLD, inherited from whoever started the program, would
  // make the system reap zenity itself: its answer would be lost to a
  // waitpid that fails.
  std::signal(SIGCHLD, SIG_DFL);
  // Ending signals remove the temporary file of an unfinished include first.
  tintgrove::platform::removeFilesOnEndingSignals();
  return start(argc, argv);
}
