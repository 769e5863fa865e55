/*
 * Gives the tests scratch folders under a fresh name that are removed with all they hold,
 * byte-exact file reading and writing, a sorted listing of a folder, and the size of a file still
 * being written. It also makes test data that is the same on every run: a pseudo-random byte
 * string and the 256-line hex table. Gradients are shown as one-line text, and a command line is
 * split into its options and the files given before the parse stopped.
 */
#include "test_support.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "textfile/line_file.h"
#include "textfile/base/utf8.h"

namespace tintgrove::test {

// The kind of a failed create is returned at once; otherwise one line is written and the answer is
// whatever close reports.
FileProblem writeProblem(TextView path) {
  Result<LineFile> file = LineFile::createForWriting(path);
  if (!file) return file.failure().kind;
  file->writeLine(u"new");
  return problemOf(file->close());
}

// The steady-clock count plus a process-wide counter make the name; when create_directory returns
// false because the name exists, the counter moves on and the loop tries again.
ScratchFolder::ScratchFolder() {
  static std::atomic<unsigned> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  for (;;) {
    std::ostringstream name;
    name << "tintgrove-test-" << stamp << "-" << counter++;
    path_ = std::filesystem::temp_directory_path() / name.str();
    if (std::filesystem::create_directory(path_)) return;
  }
}

ScratchFolder::~ScratchFolder() {
  // The error_code form keeps the destructor from throwing when removal fails.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

Text ScratchFolder::text(std::string_view name) const { return pathText(file(name)); }

void writeBytes(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> fileNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

Text pathText(const std::filesystem::path& path) { return path.u16string(); }

// The first name in the folder other than the file's own is taken as the file being written beside
// it; failing that, an unnamed file is looked for among this process's descriptors, and 0 means
// neither was found.
std::uintmax_t sizeBeingWritten(const std::filesystem::path& file) {
  const std::filesystem::path folder = file.parent_path();
  for (const std::string& name : fileNames(folder)) {
    if (name != file.filename().string()) return std::filesystem::file_size(folder / name);
  }
  // An unnamed file shows among the process's descriptors as the folder's
  // "#number (deleted)".
  std::error_code error;
  const std::string prefix = (folder / "#").string();
  // With the error_code form, a system without /proc gives no entries, so the answer is 0.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    const auto target = std::filesystem::read_symlink(entry.path(), error);
    if (!error && target.string().rfind(prefix, 0) == 0) {
      return std::filesystem::file_size(entry.path(), error);
    }
  }
  return 0;
}

std::string shown(TextView text) { return textToUtf8(text); }

// Linear congruential steps from the seed 12345, keeping the top byte of each state, so a given
// size gives the same bytes every run.
std::string numberedBytes(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t state = 12345;
  for (char& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

// Line k is k in two upper-case hex digits: k = 171 gives "AB\r\n".
std::string standardTable() {
  static const char digits[] = "0123456789ABCDEF";
  std::string table;
  for (int k = 0; k < 256; ++k) {
    table += digits[k / 16];
    table += digits[k % 16];
    table += "\r\n";
  }
  return table;
}

HexCodeTable tableOf(const std::string& bytes) {
  const ScratchFolder folder;
  writeBytes(folder.file("hex-bin.txt"), bytes);
  LineFile file = LineFile::openForReading(folder.text("hex-bin.txt")).value();
  return HexCodeTable::load(file).value();
}

std::string shown(const NamedGradient& gradient) {
  std::string text = textToUtf8(gradient.name) + ":";
  for (const ColorStop& stop : gradient.stops) {
    // A channel is rounded to 0..255: 0.5 gives 127.5, then 128.
    auto byte = [](double c) { return static_cast<int>(std::lround(c * 255)); };
    char entry[48];
    std::snprintf(entry, sizeof entry, " %.3f #%02X%02X%02X%02X", stop.position, byte(stop.color.r),
                  byte(stop.color.g), byte(stop.color.b), byte(stop.color.a));
    text += entry;
  }
  return text;
}

std::vector<std::string> shown(const GradientSet& set) {
  std::vector<std::string> all;
  for (const NamedGradient& gradient : set.gradients) all.push_back(shown(gradient));
  return all;
}

CommandLine parseCommandLine(const std::vector<Text>& arguments) {
  const auto listOf = [&](std::size_t count) {
    return ArgumentList{count, [&](std::size_t i) { return arguments[i]; }};
  };
  CommandLine line;
  static_cast<Invocation&>(line) = parseOptions(listOf(arguments.size()));
  // Where the parse ended: the shortest start of the line that already
  // gives the help, the version or the unknown option.
  std::size_t end = arguments.size();
  // Stops at the latest when end reaches the full size, since the whole list gave this action; the
  // files are then taken only from that shortest prefix.
  if (line.action != Invocation::Action::convert && line.action != Invocation::Action::ask) {
    for (end = 1; parseOptions(listOf(end)).action != line.action; ++end) {
    }
  }
  FileArguments files(listOf(end));
  for (Text file; files.next(file);) line.files.push_back(file);
  return line;
}

}  // namespace tintgrove::test
