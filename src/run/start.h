// What both entry points do once the command line asks for a conversion.
#pragma once

#include "run/command_line.h"
#include "run/table_file.h"

namespace tintgrove {

// The files of a convert invocation (`invocation` the options of
// `arguments`), one by one as the arguments are walked, each as a full path
// as the dialog gives them (a relative one taken from the working folder);
// for any other action one file is asked for. Started from the desktop
// (`invocation.desktop`), the summaries of the files go to one message box;
// from a terminal or a script, one notice each to the terminal, each as
// soon as its file is done. The run's exit code.
int convertAsInvoked(const Invocation& invocation, const ArgumentList& arguments,
                     const TableFolders& tableFolders);

}  // namespace tintgrove
