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
  Text unknownOption;
};

// The arguments without the program's own name, as the platform holds them:
// each is made a text only when it is looked at, so that a whole library
// given in one call is never copied.
struct ArgumentList {
  std::size_t count = 0;
  std::function<Text(std::size_t index)> at;
};

// The options of `arguments`, the program's own name left out: all of them
// are known before the first file is converted, wherever they stand. "--"
// ends the options, so that a file named "-x.json" can be given; --help,
// --version and an unknown option end the parse.
Invocation parseOptions(const ArgumentList& arguments);

// The files of `arguments`, in order, one at a time: the options left out,
// wherever they stand, and "--" ending them.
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
