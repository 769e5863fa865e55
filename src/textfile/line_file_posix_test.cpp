// What the POSIX layer adds: no locks between processes, only regular files
// read, write failures seen, and file names that are not UTF-8.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"
#include "textfile/line_file.h"
#include "textfile/platform/platform_file.h"
#include "textfile/base/utf8.h"

namespace tintgrove {
namespace {

using test::ScratchFolder;

// Another process takes the advisory lock and keeps it until told to stop.
class LockingProcess {
 public:
  explicit LockingProcess(const std::string& path) {
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    EXPECT_EQ(::pipe(release_), 0);
    child_ = ::fork();
    if (child_ == 0) {
      const int fd = ::open(path.c_str(), O_RDONLY);
      const char ok = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
      (void)!::write(ready[1], &ok, 1);
      char done;
      (void)!::read(release_[0], &done, 1);
      ::_exit(0);
    }
    char ok = 'n';
    EXPECT_EQ(::read(ready[0], &ok, 1), 1);
    EXPECT_EQ(ok, 'y');
    ::close(ready[0]);
    ::close(ready[1]);
  }
  ~LockingProcess() {
    (void)!::write(release_[1], "x", 1);
    ::waitpid(child_, nullptr, 0);
    ::close(release_[0]);
    ::close(release_[1]);
  }

 private:
  pid_t child_ = -1;
  int release_[2] = {-1, -1};
};

// No lock of another process stops a run: the file is read, and replaced.
TEST(PosixLineFileTest, AFileLockedByAnotherProcessIsStillReadAndReplaced) {
  ScratchFolder folder;
  test::writeBytes(folder.file("table.txt"), "precious\r\n");
  LockingProcess other(folder.file("table.txt").string());
  LineFile file = LineFile::openForReading(folder.text("table.txt")).value();
  ASSERT_TRUE(file.isOpen());
  EXPECT_EQ(file.readLine(), u"precious");
  LineFile out = LineFile::createForWriting(folder.text("table.txt")).value();
  out.writeLine(u"new");
  EXPECT_TRUE(out.close());
  EXPECT_EQ(test::readBytes(folder.file("table.txt")), "new\r\n");
}

// A read that fails is no end of the data: the lines stop there, and the
// file says why. /proc/self/mem is a regular file whose reads at 0 fail.
TEST(PosixLineFileTest, AFailedReadIsReportedNotTakenForTheEnd) {
  for (const std::size_t buffer : {LineFile::fileBufferSize, std::size_t{0}}) {
    LineFile file = LineFile::openForReading(u"/proc/self/mem", buffer).value();
    ASSERT_TRUE(file.isOpen());
    const Result<bool> end = file.atEnd();
    ASSERT_FALSE(end.ok());
    EXPECT_EQ(end.failure().kind, FileProblem::ioError);
    EXPECT_EQ(end.failure().step, Step::read);
    EXPECT_EQ(end.failure().file, u"/proc/self/mem");
    // The lines stay ended there, with the same failure.
    EXPECT_EQ(file.readLine(), u"");
    EXPECT_EQ(test::problemOf(file.atEnd()), FileProblem::ioError);
    const Result<void> closed = file.close();
    ASSERT_FALSE(closed.ok());
    EXPECT_EQ(closed.failure().kind, FileProblem::ioError);
    EXPECT_EQ(closed.failure().step, Step::read);
  }
  ScratchFolder folder;
  test::writeBytes(folder.file("fine.txt"), "a\r\n");
  LineFile fine = LineFile::openForReading(folder.text("fine.txt")).value();
  EXPECT_EQ(fine.readLine(), u"a");
  const Result<bool> end = fine.atEnd();
  ASSERT_TRUE(end.ok());
  EXPECT_TRUE(*end);
  EXPECT_TRUE(fine.close());
}

// The threads of this process now.
std::size_t threadsNow() {
  std::size_t threads = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator("/proc/self/task")) {
    ++threads;
  }
  return threads;
}

// Lines of every length up to 139 with every terminator, many times over:
// a long file, a line end at every offset of the 4096-byte reads.
struct ManyLines {
  std::string bytes;
  std::vector<std::string> lines;
};
ManyLines manyLines(std::size_t rounds) {
  ManyLines many;
  const char* const endings[] = {"\r\n", "\n", "\r", "\r\n", "\0"};
  std::size_t ending = 0;
  for (std::size_t round = 0; round < rounds; ++round) {
    for (std::size_t length = 0; length < 140; ++length) {
      std::string line(length, static_cast<char>('a' + (round + length) % 26));
      if (length > 5) line[length / 2] = static_cast<char>(0x80 + length % 100);
      const std::size_t endSize = ending % 5 == 4 ? 1 : std::strlen(endings[ending % 5]);
      const std::string_view end(endings[ending % 5], endSize);
      ++ending;
      // A lone CR before an empty line's LF would make a CR LF of the two.
      if (end == "\r" && line.empty()) line.assign(1, 'x');
      many.bytes.append(line).append(end);
      many.lines.push_back(line);
    }
  }
  return many;
}

// Lines handed over, and how many threads the process had a while into them.
class GatherLines final : public LineSink {
 public:
  explicit GatherLines(std::size_t lookAt) : lookAt_(lookAt) {}
  void takeLine(ByteView line) override { take(line, true); }
  void takePart(ByteView part, bool last) override { take(part, last); }
  std::vector<std::string> lines;
  std::size_t threadsSeen = 0;

 private:
  void take(ByteView part, bool last) {
    line_.append(part.begin(), part.end());
    if (!last) return;
    lines.push_back(std::move(line_));
    line_.clear();
    if (lines.size() == lookAt_) threadsSeen = threadsNow();
  }
  std::size_t lookAt_;
  std::string line_;
};

// A long file is read ahead and written behind on a second thread, which
// must hand over every byte in order, and be gone once the file is closed.
TEST(PosixLineFileTest, ALongFileGoesThroughASecondThreadWhole) {
  ScratchFolder folder;
  const ManyLines many = manyLines(200);  // 2 MB
  test::writeBytes(folder.file("in.txt"), many.bytes);
  const std::size_t threadsBefore = threadsNow();

  LineFile in = LineFile::openForReading(folder.text("in.txt")).value();
  GatherLines gathered(many.lines.size() * 3 / 4);
  ASSERT_TRUE(in.readAllLineBytes(gathered));
  EXPECT_EQ(gathered.threadsSeen, threadsBefore + 1);
  ASSERT_EQ(gathered.lines.size(), many.lines.size());
  for (std::size_t i = 0; i < many.lines.size(); ++i) {
    ASSERT_EQ(gathered.lines[i], many.lines[i]) << "line " << i;
  }
  EXPECT_TRUE(in.atEnd().value());
  EXPECT_TRUE(in.close());
  EXPECT_EQ(threadsNow(), threadsBefore);

  // Written back three ways: whole lines, lines put together in place, and
  // now and then a line too long for the buffer, which goes straight out
  // once everything before it has.
  std::string expected;
  LineFile out = LineFile::createForWriting(folder.text("out.txt")).value();
  std::size_t threadsWriting = 0;
  for (std::size_t i = 0; i < many.lines.size(); ++i) {
    const std::string& line = i % 1000 == 999 ? std::string(5000 + i % 7, 'L') : many.lines[i];
    const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
    const std::span<unsigned char> room = out.lineRoom();
    if (i % 2 == 0 && room.size() >= line.size() + 2) {
      std::copy_n(bytes, line.size(), room.data());
      room[line.size()] = '\r';
      room[line.size() + 1] = '\n';
      out.tookLines(line.size() + 2);
    } else {
      out.writeLineBytes(ByteView(bytes, line.size()));
    }
    expected += line + "\r\n";
    if (i == many.lines.size() * 3 / 4) threadsWriting = threadsNow();
  }
  EXPECT_EQ(threadsWriting, threadsBefore + 1);
  EXPECT_TRUE(out.writesSucceeded());
  EXPECT_TRUE(out.close());
  EXPECT_EQ(threadsNow(), threadsBefore);
  EXPECT_TRUE(test::readBytes(folder.file("out.txt")) == expected);

  // A file of a few long lines keeps up with its reads on its own.
  test::writeBytes(folder.file("long.txt"),
                   std::string(1'000'000, 'x') + "\n" + std::string(1'000'000, 'y'));
  LineFile longLines = LineFile::openForReading(folder.text("long.txt")).value();
  GatherLines two(1);
  ASSERT_TRUE(longLines.readAllLineBytes(two));
  EXPECT_EQ(two.threadsSeen, threadsBefore);
  ASSERT_EQ(two.lines.size(), 2u);
  EXPECT_EQ(two.lines[1], std::string(1'000'000, 'y'));
}

TEST(PosixLineFileTest, OnlyRegularFilesAreRead) {
  ScratchFolder folder;
  ASSERT_EQ(::mkfifo(folder.file("fifo").c_str(), 0600), 0);
  for (const Text& path :
       {folder.text(""), folder.text("fifo"), Text(u"/dev/zero"), Text(u"/dev/null")}) {
    EXPECT_FALSE(LineFile::openForReading(path).ok()) << test::shown(path);
  }
  EXPECT_EQ(test::writeProblem(folder.text("fifo")), FileProblem::notRegular);
}

// Past a file size limit: the write fails with its reason, and neither the
// old file nor a partial new one is left in its place; also where the
// writes were made on the second thread, which takes over after 256 KiB.
TEST(PosixLineFileTest, AFailedWriteLeavesTheOldFileAsItWas) {
  ScratchFolder folder;
  test::writeBytes(folder.file("out.inc"), "old\r\n");
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  struct Case {
    rlim_t limit;
    int lines;
    std::size_t length;
  };
  for (const Case c : {Case{6000, 3, 5000}, Case{6000, 3, 3000}, Case{1'000'000, 30'000, 100}}) {
    struct rlimit limited = saved;
    limited.rlim_cur = c.limit;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    LineFile out = LineFile::createForWriting(folder.text("out.inc")).value();
    ASSERT_TRUE(out.isOpen());
    for (int i = 0; i < c.lines; ++i) out.writeLine(Text(c.length, u'x'));
    const Result<void> closed = out.close();
    EXPECT_EQ(test::problemOf(closed), FileProblem::tooLarge) << c.length;
    ASSERT_FALSE(closed.ok());
    EXPECT_EQ(closed.failure().step, Step::write);
    EXPECT_EQ(closed.failure().file, folder.text("out.inc"));
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(test::readBytes(folder.file("out.inc")), "old\r\n");
  EXPECT_EQ(test::fileNames(folder.path()), (std::vector<std::string>{"out.inc"}));
}

TEST(PosixLineFileTest, WhatCannotBeWrittenSaysWhy) {
  ScratchFolder folder;
  ASSERT_EQ(::mkfifo(folder.file("fifo.inc").c_str(), 0600), 0);
  std::filesystem::create_directory(folder.file("folder.inc"));
  ::symlink("/dev/full", folder.file("full.inc").c_str());
  ::symlink("/dev/null", folder.file("null.inc").c_str());
  struct Case {
    Text path;
    FileProblem problem;
  };
  const Case cases[] = {
      {folder.text("fifo.inc"), FileProblem::notRegular},
      {folder.text("folder.inc"), FileProblem::notRegular},
      {folder.text("full.inc"), FileProblem::notRegular},
      {folder.text("null.inc"), FileProblem::notRegular},
      {folder.text("nowhere/x.inc"), FileProblem::notFound},
      {Text(u""), FileProblem::notFound},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(test::writeProblem(c.path), c.problem) << test::shown(c.path);
  }
  EXPECT_TRUE(std::filesystem::is_fifo(folder.file("fifo.inc")));
  EXPECT_TRUE(std::filesystem::is_symlink(folder.file("full.inc")));
  EXPECT_TRUE(std::filesystem::is_empty(folder.file("folder.inc")));
  // Nor is a new file left beside them, where it was made before the refusal.
  EXPECT_EQ(test::fileNames(folder.path()),
            (std::vector<std::string>{"fifo.inc", "folder.inc", "full.inc", "null.inc"}));

  EXPECT_EQ(test::problemOf(LineFile::openForReading(folder.text("missing.json"))),
            FileProblem::notFound);
  EXPECT_EQ(test::problemOf(LineFile::openForReading(folder.text("folder.inc"))),
            FileProblem::notRegular);
}

// The new file takes the old one's place only at the close: until then, and
// after an abandoned write, the old content is there.
TEST(PosixLineFileTest, ReplacesOnlyWhenComplete) {
  ScratchFolder folder;
  test::writeBytes(folder.file("out.inc"), "old\r\n");
  ASSERT_EQ(::chmod(folder.file("out.inc").c_str(), 0640), 0);
  {
    LineFile out = LineFile::createForWriting(folder.text("out.inc")).value();
    out.writeLine(Text(5000, u'n'));
    EXPECT_EQ(test::readBytes(folder.file("out.inc")), "old\r\n");
    out.abandon();
  }
  EXPECT_EQ(test::readBytes(folder.file("out.inc")), "old\r\n");
  EXPECT_EQ(test::fileNames(folder.path()), (std::vector<std::string>{"out.inc"}));

  LineFile out = LineFile::createForWriting(folder.text("out.inc")).value();
  out.writeLine(u"new");
  EXPECT_TRUE(out.close());
  EXPECT_EQ(test::readBytes(folder.file("out.inc")), "new\r\n");
  struct stat status {};
  ASSERT_EQ(::stat(folder.file("out.inc").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);  // the old file's permissions
  EXPECT_EQ(test::fileNames(folder.path()), (std::vector<std::string>{"out.inc"}));
}

// A link is replaced by the new file: what it names is never written, be it
// the user's own file or one planted to be overwritten.
TEST(PosixLineFileTest, ALinkIsReplacedNotWrittenThrough) {
  ScratchFolder folder;
  std::filesystem::create_directory(folder.file("real"));
  test::writeBytes(folder.file("real/target.inc"), "old\r\n");
  ASSERT_EQ(::chmod(folder.file("real/target.inc").c_str(), 0600), 0);
  ::symlink("real/target.inc", folder.file("link.inc").c_str());
  ::symlink("real/missing.inc", folder.file("dangling.inc").c_str());
  for (const char* name : {"link.inc", "dangling.inc"}) {
    LineFile out = LineFile::createForWriting(folder.text(name)).value();
    out.writeLine(u"new");
    EXPECT_TRUE(out.close()) << name;
    EXPECT_FALSE(std::filesystem::is_symlink(folder.file(name))) << name;
    EXPECT_EQ(test::readBytes(folder.file(name)), "new\r\n") << name;
  }
  EXPECT_EQ(test::readBytes(folder.file("real/target.inc")), "old\r\n");
  EXPECT_FALSE(std::filesystem::exists(folder.file("real/missing.inc")));
  EXPECT_EQ(test::fileNames(folder.file("real")), std::vector<std::string>{"target.inc"});
}

// A hard link is a second name of one file: the include's name gets the new
// file, the other name keeps the old content.
TEST(PosixLineFileTest, AHardLinkKeepsTheOldContentUnderItsOtherName) {
  ScratchFolder folder;
  test::writeBytes(folder.file("out.inc"), "old\r\n");
  ASSERT_EQ(::link(folder.file("out.inc").c_str(), folder.file("other.inc").c_str()), 0);
  LineFile out = LineFile::createForWriting(folder.text("out.inc")).value();
  out.writeLine(u"new");
  EXPECT_TRUE(out.close());
  EXPECT_EQ(test::readBytes(folder.file("out.inc")), "new\r\n");
  EXPECT_EQ(test::readBytes(folder.file("other.inc")), "old\r\n");
}

// Where the folder takes no new file, a writable file is written in place.
// Root may create files anywhere, so it runs the case as another user.
TEST(PosixLineFileTest, AReadOnlyFolderIsWrittenInPlace) {
  ScratchFolder folder;
  std::filesystem::create_directory(folder.file("locked"));
  test::writeBytes(folder.file("locked/out.inc"), "old content\r\n");
  ASSERT_EQ(::chmod(folder.file("locked/out.inc").c_str(), 0666), 0);
  ASSERT_EQ(::chmod(folder.file("locked").c_str(), 0555), 0);
  ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
  // Beside it, an open folder with an include nobody may write.
  std::filesystem::create_directory(folder.file("open"));
  ASSERT_EQ(::chmod(folder.file("open").c_str(), 0777), 0);
  test::writeBytes(folder.file("open/kept.inc"), "kept\r\n");
  ASSERT_EQ(::chmod(folder.file("open/kept.inc").c_str(), 0444), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    LineFile out = LineFile::createForWriting(folder.text("locked/out.inc")).value();
    out.writeLine(u"new");
    const bool kept = out.close().ok();
    const bool refused =
        test::writeProblem(folder.text("locked/fresh.inc")) == FileProblem::permissionDenied;
    const bool readOnlyRefused =
        test::writeProblem(folder.text("open/kept.inc")) == FileProblem::permissionDenied;
    ::_exit(kept && refused && readOnlyRefused ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ::chmod(folder.file("locked").c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(test::readBytes(folder.file("locked/out.inc")), "new\r\n");
  EXPECT_FALSE(std::filesystem::exists(folder.file("locked/fresh.inc")));
  EXPECT_EQ(test::readBytes(folder.file("open/kept.inc")), "kept\r\n");
  EXPECT_EQ(test::fileNames(folder.file("open")), std::vector<std::string>{"kept.inc"});
}

// Whether an old file may be replaced is told by its permissions for this
// process: the owner's write bit answers for its owner only. Another user's
// file that its owner may write (0644) stays, even in a folder open to all.
TEST(PosixLineFileTest, AnotherUsersWritableFileIsNotReplaced) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  ScratchFolder folder;
  ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0);
  test::writeBytes(folder.file("theirs.inc"), "theirs\r\n");
  ASSERT_EQ(::chmod(folder.file("theirs.inc").c_str(), 0644), 0);
  test::writeBytes(folder.file("own.inc"), "own\r\n");
  ASSERT_EQ(::chown(folder.file("own.inc").c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(folder.file("own.inc").c_str(), 0644), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    const bool refused =
        test::writeProblem(folder.text("theirs.inc")) == FileProblem::permissionDenied;
    LineFile own = LineFile::createForWriting(folder.text("own.inc")).value();
    own.writeLine(u"new");
    ::_exit(refused && own.close() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(test::readBytes(folder.file("theirs.inc")), "theirs\r\n");
  EXPECT_EQ(test::readBytes(folder.file("own.inc")), "new\r\n");
}

TEST(PosixLineFileTest, SameFileSeesThroughLinks) {
  ScratchFolder folder;
  test::writeBytes(folder.file("g.json"), "x");
  test::writeBytes(folder.file("other.json"), "x");
  ::symlink("g.json", folder.file("soft.inc").c_str());
  ::link(folder.file("g.json").c_str(), folder.file("hard.inc").c_str());
  EXPECT_TRUE(platform::sameFile(folder.text("soft.inc"), folder.text("g.json")));
  EXPECT_TRUE(platform::sameFile(folder.text("hard.inc"), folder.text("g.json")));
  EXPECT_FALSE(platform::sameFile(folder.text("other.json"), folder.text("g.json")));
  EXPECT_FALSE(platform::sameFile(folder.text("missing"), folder.text("missing")));
}

// Paths made absolute against the working folder go to the system relative
// to it again: each still reaches its own file, also where a "/" follows the
// folder's name twice (the same file, never one at the root).
TEST(PosixLineFileTest, PathsMadeAbsoluteReachTheirFiles) {
  ScratchFolder folder;
  std::filesystem::create_directory(folder.file("sub"));
  test::writeBytes(folder.file("a.txt"), "in the folder\r\n");
  const int home = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(home, 0);
  ASSERT_EQ(::chdir(folder.path().c_str()), 0);
  const Text here = test::pathText(std::filesystem::canonical(folder.path()));
  const Text a = platform::absolutePath(u"a.txt");
  const Text twice = here + u"//a.txt";
  const Text written = platform::absolutePath(u"sub/b.txt");
  std::vector<Text> lines;
  for (const Text& path : {a, twice}) {
    Result<LineFile> in = LineFile::openForReading(path);
    lines.push_back(in && in->isOpen() ? in->readLine() : u"not open");
  }
  Result<LineFile> out = LineFile::createForWriting(written);
  bool closed = false;
  if (out) {
    out->writeLine(u"x");
    closed = out->close().ok();
  }
  ASSERT_EQ(::fchdir(home), 0);
  ::close(home);
  EXPECT_EQ(a, here + u"/a.txt");
  EXPECT_EQ(lines, (std::vector<Text>{u"in the folder", u"in the folder"}));
  EXPECT_TRUE(closed);
  EXPECT_EQ(test::readBytes(folder.file("sub/b.txt")), "x\r\n");
}

TEST(PosixLineFileTest, FileNamesThatAreNotUtf8SurviveTheTrip) {
  ScratchFolder folder;
  const std::string rawName = "caf\xE9 \xFF\xC3(.json";  // Latin-1, not UTF-8
  const std::string raw = folder.path().string() + "/" + rawName;
  test::writeBytes(raw, "line\r\n");
  const Text path = utf8ToText(raw);
  EXPECT_EQ(textToUtf8(path), raw);
  LineFile in = LineFile::openForReading(path).value();
  ASSERT_TRUE(in.isOpen());
  EXPECT_EQ(in.readLine(), u"line");
  in.close();

  const Text copy = path + u".inc";
  LineFile out = LineFile::createForWriting(copy).value();
  out.writeLine(u"x");
  out.close();
  EXPECT_EQ(test::readBytes(raw + ".inc"), "x\r\n");
}

TEST(PosixLineFileTest, Utf8NamesDecodeAsCharacters) {
  EXPECT_EQ(utf8ToText("gr\xC3\xBCn \xF0\x9F\x8C\x85"), u"gr\u00FCn \U0001F305");
  EXPECT_EQ(textToUtf8(u"gr\u00FCn \U0001F305"), "gr\xC3\xBCn \xF0\x9F\x8C\x85");
  EXPECT_EQ(utf8ToText("\xF4\x8F\xBF\xBF"), u"\U0010FFFF");
}

// Every byte of a sequence that is not valid UTF-8 stands for itself, so the
// name comes back unchanged.
TEST(PosixLineFileTest, InvalidUtf8KeepsEveryByte) {
  struct Case {
    const char* bytes;
    std::u16string text;
  };
  const Case cases[] = {
      {"\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},            // a surrogate
      {"\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},  // above U+10FFFF
      {"\xF5\x80\x80\x80", u"\xDCF5\xDC80\xDC80\xDC80"},  // no such lead byte
      {"\xC0\xAF", u"\xDCC0\xDCAF"},                      // overlong "/"
      {"\xE0\x80\xAF", u"\xDCE0\xDC80\xDCAF"},            // overlong "/"
      {"\xC2", u"\xDCC2"},                                // cut short
      {"a\xE2\x82", u"a\xDCE2\xDC82"},                    // cut short
      {"\x80x", u"\xDC80x"},                              // a lone continuation
      {"\xFF\xFE", u"\xDCFF\xDCFE"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8ToText(c.bytes), c.text) << c.bytes;
    EXPECT_EQ(textToUtf8(c.text), c.bytes) << c.bytes;
  }
}

TEST(PosixLineFileTest, DescriptorsAreCloseOnExec) {
  ScratchFolder folder;
  test::writeBytes(folder.file("in.txt"), "x");
  test::writeBytes(folder.file("old.txt"), "x");
  const auto openBefore = [] {
    std::vector<int> open;
    for (int fd = 3; fd < 1024; ++fd) {
      if (::fcntl(fd, F_GETFD) >= 0) open.push_back(fd);
    }
    return open;
  };
  const std::vector<int> before = openBefore();
  const Result<platform::File> in = platform::File::openForReading(folder.text("in.txt"));
  const Result<platform::File> fresh = platform::File::createForWriting(folder.text("out.txt"));
  const Result<platform::File> replacing = platform::File::createForWriting(folder.text("old.txt"));
  ASSERT_TRUE(in && fresh && replacing);
  ASSERT_TRUE(in->isOpen() && fresh->isOpen() && replacing->isOpen());
  int added = 0;
  for (const int fd : openBefore()) {
    if (std::find(before.begin(), before.end(), fd) != before.end()) continue;
    ++added;
    EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC) << fd;
  }
  EXPECT_EQ(added, 3);
}

}  // namespace
}  // namespace tintgrove
