// --help on Windows: a message box, saying only what applies there (no
// terminal, no standard output, no installed data folder).
#include "run/usage.h"

namespace tintgrove {

Text usageText() {
  return u"Usage: tintgrove.exe [options] [file.json ...]\n"
         u"\n"
         u"Converts the colour stops of gradient files (.json, as a gradient editor "
         u"writes them) into POV-Ray include files, each declaring one color_map.\n"
         u"\n"
         u"Started without a file, it asks for one with the open-file dialog. Files "
         u"dropped onto the program or its shortcut, opened with it from Explorer or "
         u"given on the command line are converted in turn, without asking. Each "
         u"include is written next to its gradient, named after it without .json (or "
         u"its last extension) and with .inc. One box tells how every file went.\n"
         u"\n"
         u"hex-bin.txt, the colour code table, is looked for in the working folder, "
         u"then in the program's folder.\n"
         u"\n"
         u"Options:\n"
         u"--srgb: write srgb colours, for scenes with assumed_gamma 1.0\n"
         u"--opacity: write each stop's opacity as transmit (rgbt)\n"
         u"--fit: fit more stops than the entry limit into it, least off first\n"
         u"--entries=N: at most N entries per color_map (256, what POV-Ray 3.7 takes)\n"
         u"--help: show this box\n"
         u"--version: show the version and licence\n"
         u"--: end the options; every later argument is a file\n";
}

}  // namespace tintgrove
