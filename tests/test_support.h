// Helpers shared by the unit tests: a scratch folder and whole-file access.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "gradient/gradient_set.h"
#include "gradient/hex_code_table.h"
#include "run/command_line.h"
#include "run/dialogs.h"
#include "textfile/base/result.h"
#include "textfile/base/text.h"

namespace tintgrove::test {

// The kind of a result's failure; none where it has a value.
template <class T>
FileProblem problemOf(const Result<T>& result) {
  return result.ok() ? FileProblem::none : result.failure().kind;
}

// Why a new version of the file at `path` cannot be written, whether the
// open refuses it or, where the new file is made before the name is looked
// at, the close does; none when one line could be written there.
FileProblem writeProblem(TextView path);

// A fresh folder, removed with everything in it at the end of the test.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path file(std::string_view name) const { return path_ / name; }
  // The path of `name` inside the folder, as the program's text.
  Text text(std::string_view name) const;

 private:
  std::filesystem::path path_;
};

void writeBytes(const std::filesystem::path& file, std::string_view bytes);
std::string readBytes(const std::filesystem::path& file);
// The names in a folder, sorted.
std::vector<std::string> fileNames(const std::filesystem::path& folder);
Text pathText(const std::filesystem::path& path);
// The size of the new version of `file` while it is written: a temporary
// file in the same folder under a name of its own, or, where the system
// makes it without a name (Linux), the unnamed file this process holds open
// there; 0 when there is none.
std::uintmax_t sizeBeingWritten(const std::filesystem::path& file);
// UTF-8 of a text, for readable failure messages.
std::string shown(TextView text);

// Bytes no run of which comes back elsewhere: a read given twice, skipped
// or out of turn shows.
std::string numberedBytes(std::size_t size);

// hex-bin.txt as shipped: line k holds k - 1 in two upper-case hex digits.
std::string standardTable();
// The code table read from those bytes.
HexCodeTable tableOf(const std::string& bytes);

// Answers the file request with a fixed path and keeps every notice.
class FakeDialogs : public Dialogs {
 public:
  explicit FakeDialogs(Text answer) : answer_(std::move(answer)) {}
  Text askForFile(const FileRequest& request) override {
    requests.push_back(request);
    return answer_;
  }
  bool showNotice(TextView title, TextView text, NoticeKind kind) override {
    titles.emplace_back(title);
    notices.emplace_back(text);
    kinds.push_back(kind);
    warnings.push_back(kind != NoticeKind::plain);
    return noticeReachesUser;
  }
  std::vector<FileRequest> requests;
  std::vector<Text> titles, notices;
  std::vector<NoticeKind> kinds;
  std::vector<bool> warnings;  // shown with an icon, warning or error
  bool noticeReachesUser = true;

 private:
  Text answer_;
};

// A gradient as "name: position #RRGGBBAA, ...", positions with three
// decimals and channels as bytes; a set as one such text per gradient.
std::string shown(const NamedGradient& gradient);
std::vector<std::string> shown(const GradientSet& set);

// A whole command line as a run takes it: its options, and the files before
// the argument that ended the parse, walked as a run walks them.
struct CommandLine : Invocation {
  std::vector<Text> files;
};
CommandLine parseCommandLine(const std::vector<Text>& arguments);

}  // namespace tintgrove::test
