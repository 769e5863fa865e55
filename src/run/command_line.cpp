#include "run/command_line.h"

#include "tintgrove_version.h"

namespace tintgrove {

Invocation parseCommandLine(const std::vector<Text>& arguments) {
  Invocation invocation;
  bool options = true;
  for (const Text& argument : arguments) {
    if (options && argument == u"--") {
      options = false;
    } else if (options && argument == u"--help") {
      invocation.action = Invocation::Action::help;
      return invocation;
    } else if (options && argument == u"--version") {
      invocation.action = Invocation::Action::version;
      return invocation;
    } else if (options && argument == u"--desktop") {
      invocation.desktop = true;
    } else if (options && argument == u"--srgb") {
      invocation.colorMode.srgb = true;
    } else if (options && argument == u"--opacity") {
      invocation.colorMode.opacity = true;
    } else if (options && argument.size() > 1 && argument[0] == u'-') {
      invocation.action = Invocation::Action::unknownOption;
      invocation.unknownOption = argument;
      return invocation;
    } else {
      invocation.files.push_back(argument);
    }
  }
  if (!invocation.files.empty()) invocation.action = Invocation::Action::convert;
  return invocation;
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
