#include "run/table_file.h"

#include <new>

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
  const auto notFound = [](const Result<LineFile>& file) {
    return !file && file.failure().kind == FileProblem::notFound;
  };
  Text found = pathIn(folders.working);  // or where it was first looked for
  TableFile table{LineFile::openForReading(found), {}, Failure{}, {}, {}};
  for (std::size_t i = 0; i < folders.other.size() && notFound(table.file); ++i) {
    const Text path = pathIn(folders.other[i]);
    Result<LineFile> file = LineFile::openForReading(path);
    if (!notFound(file)) {
      table.file = std::move(file);
      found = path;
    }
  }
  if (notFound(table.file)) {
    table.searched = u"the working folder";
    for (const Text& folder : folders.other) table.searched += u", " + folder;
  }
  if (!table.file) {
    table.load = table.file.failure();
  } else {
    // Memory that runs out is the table's failure, as a failed read is.
    try {
      table.load = HexCodeTable::load(*table.file, table.table);
    } catch (const std::bad_alloc&) {
      table.load = Failure{FileProblem::notEnoughMemory, Step::keep, found};
    }
  }
  // As the open found it; a table that could not be opened is looked at.
  table.identity = table.file ? table.file->identity() : platform::fileIdentity(found);
  return table;
}

}  // namespace tintgrove
