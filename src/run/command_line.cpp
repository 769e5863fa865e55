/*
 * Turns the argument list into an Invocation, and separately walks the file arguments one at a
 * time. Both use the same rule: before "--", an argument of two or more characters starting with
 * '-' is an option, and anything else, including "-" alone, is a file. parseOptions reads every
 * option wherever it stands, but stops at the first help, version or unknown option. FileArguments
 * keeps its own position and its own "--" state, so the files can be walked after the options have
 * been parsed, without copying the list.
 */
#include "run/command_line.h"

#include <cstdint>

#include "run/usage.h"
#include "tintgrove_version.h"
#include "textfile/base/chars.h"

namespace tintgrove {

namespace {

// Before "--", anything that starts with "-" but "-" alone is an option.
bool isOption(TextView argument) { return argument.size() > 1 && argument[0] == u'-'; }

// The N of "--entries=N", 2 to 1000000000 in plain decimal; 0 for any other
// argument.
std::int64_t entryLimitOf(TextView argument) {
  // Returns 0 for anything but "--entries=" followed by one to ten digits with no leading zero.
  // Ten digits stay well inside int64, so the running product cannot overflow. For example,
  // "--entries=0256", "--entries=", "--entries=2x" and "--entries=1000000001" all give 0, and
  // "--entries=1000" gives 1000.
  constexpr TextView kOption = u"--entries=";
  if (!argument.starts_with(kOption)) return 0;
  const TextView digits = argument.substr(kOption.size());
  if (digits.empty() || digits.size() > 10 || digits[0] == u'0') return 0;
  std::int64_t limit = 0;
  for (const char16_t digit : digits) {
    if (!isDigit(digit)) return 0;
    limit = limit * 10 + (digit - u'0');
  }
  return limit >= 2 && limit <= 1000000000 ? limit : 0;
}

}  // namespace

Invocation parseOptions(const ArgumentList& arguments) {
  Invocation invocation;
  // Cleared by the first "--". A second "--" after it is then a file name.
  bool options = true;
  bool anyFile = false;
  for (std::size_t i = 0; i < arguments.count; ++i) {
    Text argument = arguments.at(i);
    if (options && argument == u"--") {
      options = false;
    } else if (options && isPlatformHelpOption(argument)) {
      invocation.action = Invocation::Action::help;
      return invocation;
    } else if (!options || !isOption(argument)) {
      anyFile = true;
    } else if (argument == u"--help" || argument == u"-h") {
      invocation.action = Invocation::Action::help;
      return invocation;
    } else if (argument == u"--version") {
      invocation.action = Invocation::Action::version;
      return invocation;
    } else if (argument == u"--desktop") {
      invocation.desktop = true;
    } else if (argument == u"--srgb") {
      invocation.colorMode.srgb = true;
    } else if (argument == u"--opacity") {
      invocation.colorMode.opacity = true;
    } else if (argument == u"--fit") {
      invocation.colorMode.fit = true;
    } else if (const std::int64_t limit = entryLimitOf(argument); limit > 0) {
      invocation.colorMode.entryLimit = limit;
    } else {
      invocation.action = Invocation::Action::unknownOption;
      invocation.unknownOption = std::move(argument);
      return invocation;
    }
  }
  // With no file the action stays ask, whatever options were given.
  if (anyFile) invocation.action = Invocation::Action::convert;
  return invocation;
}

bool FileArguments::next(Text& file) {
  // next_ only moves forward, so once this returns false every later call returns false too.
  while (next_ < arguments_.count) {
    Text argument = arguments_.at(next_++);
    if (options_ && argument == u"--") {
      options_ = false;
    } else if (!options_ || !isOption(argument)) {
      file = std::move(argument);
      return true;
    }
  }
  return false;
}

// GNU style: name and version (from the project's one version), copyright,
// licence.
Text versionText() {
  return u"tintgrove " TINTGROVE_VERSION_TEXT u"\n"
         u"Copyright (c) 2026 the Tintgrove authors\n"
         u"License: MIT <https://opensource.org/licenses/MIT>\n"
         u"This is free software: you are free to change and redistribute it.\n"
         u"There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace tintgrove
