#include "run/table_file.h"

#include "textfile/platform/platform_file.h"

namespace tintgrove {

namespace {

constexpr char16_t kTableFile[] = u"hex-bin.txt";

Text pathIn(TextView folder) {
  // The root folder ends in its separator already: one is enough.
  const bool ended =
      !folder.empty() && platform::folderSeparators().find(folder.back()) != TextView::npos;
  return Text(folder) + Text(ended ? TextView() : platform::folderSeparators().substr(0, 1)) +
         kTableFile;
}

}  // namespace

TableFile openTable(const TableFolders& folders) {
  Text found = pathIn(folders.working);  // or where it was first looked for
  TableFile table{LineFile::openForReading(found), {}, {}, {}};
  for (std::size_t i = 0; i < folders.other.size() && table.file.problem() == FileProblem::notFound;
       ++i) {
    const Text path = pathIn(folders.other[i]);
    LineFile file = LineFile::openForReading(path);
    if (file.problem() != FileProblem::notFound) {
      table.file = std::move(file);
      found = path;
    }
  }
  if (table.file.problem() == FileProblem::notFound) {
    table.searched = u"the working folder";
    for (const Text& folder : folders.other) table.searched += u", " + folder;
  }
  HexCodeTable::load(table.file, table.load);
  // As the open found it; a table that could not be opened is looked at.
  table.identity = table.file.isOpen() ? table.file.identity() : platform::fileIdentity(found);
  return table;
}

}  // namespace tintgrove
