// --help on POSIX: GNU style, for a terminal and the man page's readers.
#include "run/usage.h"

namespace tintgrove {

// Returns the whole help as one text whose lines end in "\n", checked by usage_posix_test.cpp.
// Each line stays within 79 characters. Each option line starts with two spaces and a dash, with
// at least two spaces before its description. No line starts with four spaces right below an
// option, so a description never wraps. The options keep the order the test lists. The text ends
// with the "Exit status:" heading and exactly three code lines after it.
Text usageText() {
  // The adjacent literals join into one char16_t string. Changing an option line or its order
  // means updating the test's names and the two descriptions it compares word for word. The test
  // also looks for phrases that may wrap, such as the two modes and the menu entries, so keep
  // those words whole.
  return u"Usage: tintgrove [OPTION]... [FILE.json]...\n"
         u"Convert the colour stops of gradient files into POV-Ray include files,\n"
         u"each declaring one color_map. A FILE is read in the gradient editor's\n"
         u"layout (one key per line, a stop's keys indented by four spaces) or, when\n"
         u"no stop is found that way, as JSON in any other layout: its stops are the\n"
         u"objects with a \"color\" (#RRGGBB) and a \"position\".\n"
         u"\n"
         u"Without a FILE, ask for one: a file dialog on the desktop, else a prompt on\n"
         u"the terminal. Each FILE is converted in turn, without asking. Its include is\n"
         u"written next to it, named after it without .json (or its last extension)\n"
         u"and with .inc; an older one is replaced only once the new one is complete.\n"
         u"\n"
         u"Two modes: rgb colours by default, for scenes with assumed_gamma 2.2; srgb\n"
         u"colours with --srgb, for scenes with assumed_gamma 1.0. In the desktop's\n"
         u"menu, \"Tintgrove\" converts in the default mode and its action \"Convert\n"
         u"for assumed_gamma 1.0\" with --srgb; files dropped on either are converted\n"
         u"without asking.\n"
         u"\n"
         u"  --desktop   show the summaries in one message box, not on standard output\n"
         u"  -h, --help  display this help and exit\n"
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
         u" 1  a file not converted, the summary not shown, or no dialog to show\n"
         u" 2  bad usage\n";
}

// "/?" names a file in the root folder.
bool isPlatformHelpOption(TextView) { return false; }

}  // namespace tintgrove
