#include "run/output_names.h"

namespace tintgrove {

namespace {

bool endsWithJson(TextView file) {
  constexpr TextView kJson = u".json";
  if (file.size() < kJson.size()) return false;
  const TextView end = file.substr(file.size() - kJson.size());
  for (std::size_t i = 0; i < kJson.size(); ++i) {
    char16_t c = end[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != kJson[i]) return false;
  }
  return true;
}

// The file part without its extension. A gradient keeps the name it was
// saved under; any other file loses only what follows its last ".", so that
// the include never takes the name of an unrelated file. A leading "." starts
// a hidden name, not an extension.
TextView withoutExtension(TextView file) {
  if (endsWithJson(file)) return file.substr(0, file.size() - 5);
  const auto dot = file.rfind(u'.');
  if (dot == TextView::npos || dot == 0) return file;
  return file.substr(0, dot);
}

}  // namespace

OutputNames outputNames(TextView chosenPath, TextView separators) {
  OutputNames names;
  const auto separator = chosenPath.find_last_of(separators);
  const std::size_t fileStart = separator == TextView::npos ? 0 : separator + 1;
  names.folderPart = Text(chosenPath.substr(0, fileStart));
  names.filePart = Text(chosenPath.substr(fileStart));
  names.baseName = Text(withoutExtension(names.filePart));
  names.includePath = names.folderPart + names.baseName + u".inc";
  return names;
}

}  // namespace tintgrove
