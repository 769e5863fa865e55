// The names of the output, derived from the chosen path alone.
#pragma once

#include "textfile/base/text.h"

namespace tintgrove {

struct OutputNames {
  Text folderPart;  // up to and including the last separator
  Text filePart;    // after it
  // filePart without ".json" (in any letter case), else without its last
  // extension; a leading "." is part of the name.
  Text baseName;
  Text includePath;  // folderPart + baseName + ".inc"
};

// Folders in `chosenPath` end at any of `separators`.
OutputNames outputNames(TextView chosenPath, TextView separators);

}  // namespace tintgrove
