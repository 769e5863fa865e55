// --help on POSIX: GNU style, for a terminal and the man page's readers.
#include "run/usage.h"

namespace tintgrove {

Text usageText() {
  return u"Usage: tintgrove [OPTION]... [FILE.json]...\n"
         u"Convert the colour stops of gradient files (.json, one key per line, as a\n"
         u"gradient editor writes them) into POV-Ray include files, each declaring one\n"
         u"color_map.\n"
         u"\n"
         u"Without a FILE, ask for one: a file dialog on the desktop, else a prompt on\n"
         u"the terminal. Each FILE is converted in turn, without asking. Its include is\n"
         u"written next to it, named after it without .json (or its last extension)\n"
         u"and with .inc; an older one is replaced only once the new one is complete.\n"
         u"\n"
         u"  --desktop   show the summaries in one message box, not on standard output\n"
         u"  --help      display this help and exit\n"
         u"  --version   output version information and exit\n"
         u"  --srgb      write srgb colours, for scenes with assumed_gamma 1.0\n"
         u"  --opacity   write each stop's opacity as transmit (rgbt)\n"
         u"  --fit       fit more stops than the entry limit into it, least off first\n"
         u"  --entries=N  at most N entries per color_map (256, what POV-Ray 3.7 takes)\n"
         u"  --          end the options: every later argument is a FILE\n"
         u"\n"
         u"hex-bin.txt, the colour code table, is read from the working folder, else\n"
         u"the program's folder, else the installed data folder.\n"
         u"\n"
         u"Exit status:\n"
         u" 0  every include written, or the dialog cancelled\n"
         u" 1  a file not converted, or the summary not shown\n"
         u" 2  bad usage\n";
}

}  // namespace tintgrove
