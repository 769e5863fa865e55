/*
 * Maps each FileProblem to the short reason the summary shows. The switch names every enumerator
 * with no default, so a kind added later has no case here until one is written. Kinds without a
 * reason fall out of the switch to the empty text.
 */
#include "textfile/base/file_problem.h"

namespace tintgrove {

TextView problemText(FileProblem problem) {
  switch (problem) {
    case FileProblem::notFound:
      return u"not found";
    case FileProblem::inUse:
      return u"in use by another program";
    case FileProblem::notRegular:
      return u"not a regular file";
    case FileProblem::permissionDenied:
      return u"permission denied";
    case FileProblem::readOnly:
      return u"read-only file system";
    case FileProblem::diskFull:
      return u"disk full";
    case FileProblem::tooLarge:
      return u"file too large";
    case FileProblem::notEnoughMemory:
      return u"not enough memory";
    case FileProblem::isTheGradient:
      return u"same file as the gradient";
    case FileProblem::isTheTable:
      return u"same file as hex-bin.txt";
    case FileProblem::ioError:
      return u"input/output error";
    case FileProblem::tooManyOpenFiles:
      return u"too many open files";
    case FileProblem::nameTooLong:
      return u"name too long";
    case FileProblem::tooManyLinks:
      return u"too many links";
    case FileProblem::notSupported:
      return u"not supported";
    case FileProblem::hardLinked:
      return u"has other hard links";
    // none and other have no reason worth showing, so both leave the switch and get the empty
    // text.
    case FileProblem::none:
    case FileProblem::other:
      break;
  }
  // Reached by none, by other, and by any value outside the named enumerators.
  return {};
}

}  // namespace tintgrove
