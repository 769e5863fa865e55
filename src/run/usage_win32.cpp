// --help on Windows: a message box, saying only what applies there (no
// terminal, no standard output, no installed data folder).
#include "run/usage.h"

namespace tintgrove {

// Unlike the POSIX text, each paragraph is one long line broken only at "\n", so the box can wrap
// it to its own width. The options are written as "name: description" with no column layout. The
// help entry names "/?" beside --help, which matches isPlatformHelpOption below. No exit status
// section is included.
Text usageText() {
  return u"Usage: tintgrove.exe [options] [file.json ...]\n"
         u"\n"
         u"Converts the colour stops of gradient files into POV-Ray include files, "
         u"each declaring one color_map. A file is read in the gradient editor's "
         u"layout (one key per line) or, when no stop is found that way, as JSON in any "
         u"other layout: its stops are the objects with a \"color\" (#RRGGBB) and a "
         u"\"position\".\n"
         u"\n"
         u"Started without a file, it asks for one with the open-file dialog. Files "
         u"dropped onto the program or its shortcut, opened with it from Explorer or "
         u"given on the command line are converted in turn, without asking. Each "
         u"include is written next to its gradient, named after it without .json (or "
         u"its last extension) and with .inc. One box tells how every file went.\n"
         u"\n"
         u"Two modes: rgb colours by default, for scenes with assumed_gamma 2.2 (the "
         u"shortcut \"Tintgrove\"); srgb colours with --srgb, for scenes with "
         u"assumed_gamma 1.0 (the shortcut \"Tintgrove for assumed_gamma 1.0\" in the "
         u"Start menu, on the desktop and in Send to).\n"
         u"\n"
         u"hex-bin.txt, the colour code table, is looked for in the working folder, "
         u"then in the program's folder.\n"
         u"\n"
         u"Options:\n"
         u"--srgb: write srgb colours, for scenes with assumed_gamma 1.0\n"
         u"--opacity: write each stop's opacity as transmit (rgbt)\n"
         u"--fit: fit more stops than the entry limit into it, least off first\n"
         u"--entries=N: at most N entries per color_map (256, what POV-Ray 3.7 takes)\n"
         u"--help or /?: show this box\n"
         u"--version: show the version and licence\n"
         u"--: end the options; every later argument is a file\n";
}

// The comparison is exact, so only the two characters "/?" ask for the help; "/?x", "/h" and "-?"
// all return false. A true result is needed here alone: the POSIX version always returns false,
// because there "/?" is a file in the root folder.
bool isPlatformHelpOption(TextView argument) { return argument == u"/?"; }

}  // namespace tintgrove
