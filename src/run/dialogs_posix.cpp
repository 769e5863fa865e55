// The two dialogs on POSIX: zenity where a desktop is available, otherwise the
// terminal (a prompt on standard error, the answer on standard input, the
// notice on standard output).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <clocale>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "run/dialogs.h"
#include "run/pasted_path.h"
#include "run/process_posix.h"
#include "textfile/platform/system_posix.h"
#include "textfile/base/utf8.h"
#include "textfile/base/chars.h"

namespace tintgrove {

namespace {

// What a dialog program may write to each of its pipes; more is no answer a
// file dialog or a message box gives.
constexpr std::size_t kProgramOutputLimit = 65536;
// The longest path the terminal prompt takes (the usual PATH_MAX).
constexpr std::size_t kAnswerLimit = 4096;
// Refused answers taken from input that is not a terminal before giving up.
constexpr int kPipedTries = 3;

// A prompt or a complaint on standard error, written at once as an
// unbuffered stream would (and nothing of a stream library to set up at
// start). A terminal that cannot take it has nowhere to be told so.
void toTerminal(const std::string& text) {
  static_cast<void>(posix::writeAll(STDERR_FILENO, text.data(), text.size()));
}

bool isDirectory(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The pieces of "name|pattern" and of "folder\name".
TextView before(TextView text, char16_t separator) {
  const auto at = text.rfind(separator);
  return at == TextView::npos ? text : text.substr(0, at);
}
TextView after(TextView text, char16_t separator) {
  const auto at = text.rfind(separator);
  return at == TextView::npos ? text : text.substr(at + 1);
}

// Each CR of a notice becomes a line break.
Text noticeText(TextView text) {
  Text lines(text);
  for (char16_t& c : lines) {
    if (c == u'\r') c = u'\n';
  }
  return lines;
}
std::string noticeLines(TextView text) { return textToUtf8(noticeText(text)); }

// Text for zenity, which refuses an argument that is not valid UTF-8 ("This
// option is not available") and would leave the notice unseen: each byte of
// a name that was no UTF-8 (kept as a lone surrogate), any other lone
// surrogate and a NUL, which an argument cannot carry, shows as U+FFFD.
std::string shownUtf8(TextView text) {
  Text shown(text);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const char16_t unit = shown[i];
    const bool high = isHighSurrogate(unit);
    if (high && i + 1 < shown.size() && isLowSurrogate(shown[i + 1])) {
      ++i;  // a pair: one character
    } else if (unit == 0 || isSurrogate(unit)) {
      shown[i] = 0xFFFD;
    }
  }
  return textToUtf8(shown);
}

// A glob pattern that matches in any letter case, as the Windows dialog
// does: "*.json" becomes "*.[jJ][sS][oO][nN]".
std::string anyCasePattern(const std::string& pattern) {
  std::string any;
  for (const char c : pattern) {
    const bool lower = c >= 'a' && c <= 'z';
    const bool upper = c >= 'A' && c <= 'Z';
    if (!lower && !upper) {
      any.push_back(c);
      continue;
    }
    const char other = static_cast<char>(lower ? c - 'a' + 'A' : c - 'A' + 'a');
    any += {'[', lower ? c : other, lower ? other : c, ']'};
  }
  return any;
}

std::string findOnPath(const char* program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return {};
  std::string folders = path;
  std::size_t start = 0;
  while (start <= folders.size()) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::string candidate = folders.substr(start, end - start);
    if (candidate.empty()) candidate.push_back('.');
    candidate += '/';
    candidate += program;
    if (::access(candidate.c_str(), X_OK) == 0 && !isDirectory(candidate)) {
      return candidate;
    }
    start = end + 1;
  }
  return {};
}

// zenity answers 0 for OK and 1 for cancel, but also 1 when GTK cannot reach
// the display; only its message tells that case from a cancel.
bool dialogFailed(const ProcessResult& finished) {
  if (finished.overflowed || !finished.ran || finished.status > 1) return true;
  return finished.status == 1 && finished.errors.find("cannot open display") != std::string::npos;
}

// The system's text for `error` in the user's language. The program itself
// stays in the C locale: the user's is loaded only here, for this one text
// (reading the locale files is much of a small run's start-up), and the C
// locale is back before anything else runs. setlocale rather than newlocale:
// glibc's newlocale leaks its search path when LOCPATH is set.
std::string systemText(int error) {
  if (std::setlocale(LC_ALL, "") == nullptr) return std::strerror(error);
  std::string text = std::strerror(error);
  std::setlocale(LC_ALL, "C");
  return text;
}

class TerminalDialogs : public Dialogs {
 public:
  Text askForFile(const FileRequest& request) override {
    const std::string prompt = textToUtf8(request.title) + ": ";
    // Someone at a terminal takes as many tries as needed; input from a file
    // or a pipe that keeps being refused would be read without end.
    const bool interactive = ::isatty(STDIN_FILENO) == 1;
    for (int tries = 1;; ++tries) {
      toTerminal(prompt);
      std::string answer;
      const Reading reading = readAnswer(answer);
      if (reading == Reading::end) return {};
      if (reading == Reading::tooLong) {
        toTerminal("answer longer than " + std::to_string(kAnswerLimit) + " bytes refused\n");
        // Without a person typing, the end of such a line may never come
        // (/dev/zero).
        if (!interactive) {
          toTerminal("the rest of the input is not read; giving up\n");
          return {};
        }
        if (!skipLine()) return {};
        continue;
      }
      if (answer.empty()) return {};
      // What a file manager or a shell pastes: quotes, "~/", a file:// URI.
      const char* home = std::getenv("HOME");
      answer = pastedPath(answer, home != nullptr ? home : "");
      if (answer.empty()) return {};
      std::string refusal;
      if (accepted(answer, refusal)) return utf8ToText(answer);
      toTerminal(refusal + "\n");
      if (!interactive && tries >= kPipedTries) {
        toTerminal("no usable answer after " + std::to_string(kPipedTries) + " tries\n");
        return {};
      }
    }
  }

  bool showNotice(TextView, TextView text, NoticeKind) override {
    std::string lines = noticeLines(text);
    if (lines.empty() || lines.back() != '\n') lines += '\n';
    // Straight to the descriptor: a stream would keep a failure to itself.
    if (posix::writeAll(STDOUT_FILENO, lines.data(), lines.size())) return true;
    const int error = errno;
    toTerminal("cannot write the notice to standard output: " + systemText(error) + "\n");
    return false;
  }

 private:
  enum class Reading { line, end, tooLong };

  // One line of standard input without its line end, read a byte at a time
  // so that nothing after it is taken from a shared input; at most
  // kAnswerLimit bytes of it are kept.
  static Reading readAnswer(std::string& answer) {
    for (;;) {
      char byte = 0;
      const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        if (answer.empty()) return Reading::end;
        break;
      }
      if (byte == '\n') break;
      // One byte beyond the limit may still be the CR of a CR LF.
      if (answer.size() > kAnswerLimit) return Reading::tooLong;
      answer.push_back(byte);
    }
    if (!answer.empty() && answer.back() == '\r') answer.pop_back();
    return answer.size() > kAnswerLimit ? Reading::tooLong : Reading::line;
  }

  // False when the input ended first.
  static bool skipLine() {
    for (;;) {
      char byte = 0;
      const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      if (byte == '\n') return true;
    }
  }

  // Makes `answer` a full path to a file in an existing folder, or says in
  // `refusal` why it is none.
  static bool accepted(std::string& answer, std::string& refusal) {
    if (answer.find('\0') != std::string::npos) {
      refusal = "a path cannot contain a NUL byte";
      return false;
    }
    if (answer.front() != '/') {
      const auto folder = posix::workingFolder();
      if (!folder) {
        refusal = "cannot find " + answer + ": the working directory is unknown; give a full path";
        return false;
      }
      answer = *folder + "/" + answer;
    }
    std::string folder = answer.substr(0, answer.rfind('/'));
    if (folder.empty()) folder.push_back('/');
    // The desktop dialog does not let such a name through either.
    if (isDirectory(folder)) return true;
    refusal = "folder not found: " + folder;
    return false;
  }
};

class ZenityDialogs : public Dialogs {
 public:
  explicit ZenityDialogs(std::string zenity) : zenity_(std::move(zenity)) {}

  Text askForFile(const FileRequest& request) override {
    const TextView filter = request.filter;
    // Without a known working directory zenity picks its own folder.
    const auto folder = posix::workingFolder();
    // The proposed path is a file name, which zenity takes as bytes.
    const ProcessResult finished =
        runProcess(zenity_,
                   {"zenity", "--file-selection", "--title=" + shownUtf8(request.title),
                    "--file-filter=" + shownUtf8(before(filter, u'|')) + " | " +
                        anyCasePattern(shownUtf8(after(filter, u'|'))),
                    "--filename=" + (folder ? *folder + "/" : std::string()) +
                        textToUtf8(after(request.defaultPath, u'\\'))},
                   kProgramOutputLimit);
    if (dialogFailed(finished)) {
      reportFailure(finished);
      return terminal_.askForFile(request);
    }
    if (finished.status != 0) return {};  // cancel
    std::string path = finished.output;
    if (!path.empty() && path.back() == '\n') path.pop_back();
    return utf8ToText(path);
  }

  bool showNotice(TextView title, TextView text, NoticeKind kind) override {
    const char* const look = kind == NoticeKind::error     ? "--error"
                             : kind == NoticeKind::warning ? "--warning"
                                                           : "--info";
    // Without markup zenity shows the text as it is: no entities, no
    // backslash escapes, so a file name needs no quoting.
    const ProcessResult finished =
        runProcess(zenity_,
                   {"zenity", look, "--title=" + shownUtf8(title), "--no-markup",
                    "--text=" + shownUtf8(noticeText(text))},
                   kProgramOutputLimit);
    // The outcome must not be lost when the desktop dialog fails.
    if (!dialogFailed(finished)) return true;
    reportFailure(finished);
    return terminal_.showNotice(title, text, kind);
  }

 private:
  static void reportFailure(const ProcessResult& finished) {
    if (finished.overflowed) {
      toTerminal("zenity answered with more than " + std::to_string(kProgramOutputLimit) +
                 " bytes; using the terminal\n");
      return;
    }
    toTerminal(finished.errors);
    toTerminal("zenity failed; using the terminal\n");
  }

  std::string zenity_;
  TerminalDialogs terminal_;
};

bool hasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

constexpr char kNoZenity[] =
    "Tintgrove cannot show its dialogs: zenity is not installed. Install the zenity "
    "package, or run tintgrove in a terminal.";
constexpr char kNoZenityLines[] =
    "Tintgrove cannot show its dialogs:\n"
    "zenity is not installed.\n"
    "Install the zenity package, or run tintgrove in a terminal.";

// A desktop without zenity must not leave the user with nothing on screen:
// the terminal, if anyone reads it, and the first of the desktop's other
// ways to tell that works.
void tellNoZenity() {
  toTerminal(std::string("tintgrove: ") + kNoZenity + "\n");
  const std::string text = kNoZenity;
  const std::vector<std::vector<std::string>> ways = {
      {"notify-send", "--urgency=critical", "--icon=dialog-error", "Tintgrove", text},
      {"kdialog", "--title", "Tintgrove", "--error", text},
      // xmessage neither wraps nor widens past the screen: lines of their own.
      {"xmessage", "-center", "-title", "Tintgrove", kNoZenityLines},
  };
  for (const auto& way : ways) {
    const std::string program = findOnPath(way.front().c_str());
    if (program.empty()) continue;
    const ProcessResult finished = runProcess(program, way, kProgramOutputLimit);
    if (finished.ran && finished.status == 0) return;
  }
}

}  // namespace

std::unique_ptr<Dialogs> makePlatformDialogs(Surface surface) {
  if (surface == Surface::terminal || !hasDisplay()) return std::make_unique<TerminalDialogs>();
  std::string zenity = findOnPath("zenity");
  if (!zenity.empty()) return std::make_unique<ZenityDialogs>(std::move(zenity));
  // Someone typed the command: the prompt there does the dialog's job.
  if (surface == Surface::automatic && ::isatty(STDIN_FILENO) == 1) {
    toTerminal("tintgrove: zenity is not installed; asking here\n");
    return std::make_unique<TerminalDialogs>();
  }
  tellNoZenity();
  return nullptr;
}

}  // namespace tintgrove
