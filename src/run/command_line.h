// What the program was asked to do by its arguments.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "gradient/entry_text.h"
#include "textfile/base/text.h"

namespace tintgrove {

struct Invocation {
  enum class Action { ask, convert, help, version, unknownOption };
  Action action = Action::ask;
  // Started from the desktop (its launcher passes --desktop): the summaries
  // go to a message box, even for files given as arguments.
  bool desktop = false;
  // --srgb, --opacity, --fit and --entries=N: how the includes write their
  // colours, whichever way the gradients are chosen.
  ColorMode colorMode;
  // The files up to where the parse stopped; parseOptions leaves them to
  // FileArguments.
  std::vector<Text> files;
  Text unknownOption;
};

// The arguments without the program's own name, as the platform holds them:
// each is made a text only when it is looked at, so that a whole library
// given in one call is never copied.
struct ArgumentList {
  std::size_t count = 0;
  std::function<Text(std::size_t index)> at;
};

// `arguments` without the program's own name. "--" ends the options, so
// that a file named "-x.json" can be given.
Invocation parseCommandLine(const std::vector<Text>& arguments);
// The same without keeping the files: all the options are known before the
// first file is converted, wherever they stand.
Invocation parseOptions(const ArgumentList& arguments);

// The files of `arguments`, in order, one at a time, as parseCommandLine
// would keep them.
class FileArguments {
 public:
  explicit FileArguments(ArgumentList arguments) : arguments_(std::move(arguments)) {}
  // False once there are no more.
  bool next(Text& file);

 private:
  ArgumentList arguments_;
  std::size_t next_ = 0;
  bool options_ = true;  // before "--"
};

// The text of --version (that of --help: usage.h).
Text versionText();

}  // namespace tintgrove
