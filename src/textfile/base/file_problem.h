// Why a file could not be opened, read, written or closed, as far as the
// platform tells, or why the program would not use it: the kind of every
// Failure (result.h), which the summary turns into the reason after a
// "cannot" line.
#pragma once

#include "textfile/base/text.h"

namespace tintgrove {

enum class FileProblem {
  none,
  notFound,
  inUse,       // locked or opened unshared by another program
  notRegular,  // a folder, a pipe, a device
  permissionDenied,
  readOnly,  // a read-only file system
  diskFull,
  tooLarge,  // past a file size limit
  notEnoughMemory,
  isTheGradient,  // the include would take the place of its own sources
  isTheTable,
  ioError,  // the device or the network failed
  tooManyOpenFiles,
  nameTooLong,
  tooManyLinks,  // symbolic links nested too deep, or in a loop
  notSupported,  // by the file system
  hardLinked,    // written in place, it would change its other names too
  other,         // the platform gave no reason worth showing
};

// The short reason shown after ": ", or the empty text when there is none.
TextView problemText(FileProblem problem);

}  // namespace tintgrove
