// hex-bin.txt, the colour code table: looked for in the folders the caller
// gives, read once, and held while the run uses it.
#pragma once

#include <vector>

#include "gradient/hex_code_table.h"
#include "textfile/line_file.h"
#include "textfile/platform/platform_file.h"
#include "textfile/base/text.h"

namespace tintgrove {

// Where hex-bin.txt is looked for, in this order.
struct TableFolders {
  Text working;             // the working folder ("." will do), named so in the summary
  std::vector<Text> other;  // then these, named by their paths
};

// hex-bin.txt, open for as long as this lives; other programs may read it
// meanwhile.
struct TableFile {
  Result<LineFile> file;
  HexCodeTable table;  // what load found: read in place, once
  Result<void> load;
  Text searched;  // where it was looked for, when it was found nowhere
  // Taken once: no gradient or include of the run may be this file.
  platform::FileIdentity identity;
};

// The first hex-bin.txt of `folders`, read.
TableFile openTable(const TableFolders& folders);

}  // namespace tintgrove
