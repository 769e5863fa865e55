// File rules on POSIX that the include's replacement must keep: the mode a
// new file gets, the owner a replaced one keeps, no descriptor left behind,
// the reasons for names that cannot be a file, and the code page at its
// corners.
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "test_support.h"
#include "textfile/line_file.h"
#include "textfile/platform/code_page.h"
#include "textfile/platform/platform_file.h"

namespace tintgrove {
namespace {

using test::ScratchFolder;

// A fresh include gets what any new file gets under the creation mask (0666
// less the mask), not the private mode of a temporary file.
TEST(PosixFileRulesTest, ANewFileGetsTheModeTheCreationMaskAllows) {
  ScratchFolder folder;
  struct Case {
    mode_t mask;
    mode_t mode;
  };
  const Case cases[] = {{022, 0644}, {002, 0664}, {077, 0600}, {0, 0666}};
  for (const Case& c : cases) {
    const mode_t saved = ::umask(c.mask);
    LineFile out = LineFile::createForWriting(folder.text("new.inc")).value();
    out.writeLine(u"x");
    const bool closed = out.close().ok();
    ::umask(saved);
    ASSERT_TRUE(closed);
    struct stat status {};
    ASSERT_EQ(::stat(folder.file("new.inc").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, c.mode) << "mask " << std::oct << c.mask;
    std::filesystem::remove(folder.file("new.inc"));
  }
}

// Root writes as itself: the replaced include must still belong to whoever
// owned the old one.
TEST(PosixFileRulesTest, AReplacedFileKeepsItsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file away";
  ScratchFolder folder;
  test::writeBytes(folder.file("out.inc"), "old\r\n");
  ASSERT_EQ(::chown(folder.file("out.inc").c_str(), 65534, 65534), 0);
  LineFile out = LineFile::createForWriting(folder.text("out.inc")).value();
  out.writeLine(u"new");
  ASSERT_TRUE(out.close());
  struct stat status {};
  ASSERT_EQ(::stat(folder.file("out.inc").c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 65534u);
  EXPECT_EQ(status.st_gid, 65534u);
  EXPECT_EQ(test::readBytes(folder.file("out.inc")), "new\r\n");
}

int openDescriptors() {
  int count = 0;
  DIR* fds = ::opendir("/proc/self/fd");
  if (fds == nullptr) return -1;
  while (const dirent* entry = ::readdir(fds)) {
    if (entry->d_name[0] != '.') ++count;
  }
  ::closedir(fds);
  return count;
}

// The replaced file keeps its whole mode, set-user and set-group bits too.
TEST(PosixFileRulesTest, AReplacedFileKeepsItsWholeMode) {
  ScratchFolder folder;
  // Modes the creation mask (usually 022) cuts, or leaves as they are.
  const mode_t previousMask = ::umask(022);
  for (const mode_t mode :
       {mode_t{02664}, mode_t{04755}, mode_t{0640}, mode_t{0604}, mode_t{0666}, mode_t{0777}}) {
    test::writeBytes(folder.file("out.inc"), "old\r\n");
    ASSERT_EQ(::chmod(folder.file("out.inc").c_str(), mode), 0);
    LineFile out = LineFile::createForWriting(folder.text("out.inc")).value();
    out.writeLine(u"new");
    EXPECT_TRUE(out.close());
    struct stat status {};
    ASSERT_EQ(::stat(folder.file("out.inc").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, mode) << std::oct << mode;
    EXPECT_EQ(test::readBytes(folder.file("out.inc")), "new\r\n");
  }
  ::umask(previousMask);
}

// Every way a file ends, kept, abandoned, refused or left unclosed, gives
// back every descriptor it took, the old include's included.
TEST(PosixFileRulesTest, NoDescriptorOutlivesItsFile) {
  ScratchFolder folder;
  test::writeBytes(folder.file("old.inc"), "old\r\n");
  test::writeBytes(folder.file("in.txt"), "line\r\n");
  const int before = openDescriptors();
  ASSERT_GT(before, 0);
  {
    LineFile replaced = LineFile::createForWriting(folder.text("old.inc")).value();
    replaced.writeLine(u"new");
    EXPECT_TRUE(replaced.close());
    LineFile abandoned = LineFile::createForWriting(folder.text("old.inc")).value();
    abandoned.writeLine(u"newer");
    abandoned.abandon();
    LineFile fresh = LineFile::createForWriting(folder.text("fresh.inc")).value();
    EXPECT_TRUE(fresh.close());
    LineFile read = LineFile::openForReading(folder.text("in.txt")).value();
    EXPECT_EQ(read.readLine(), u"line");
    std::filesystem::create_directory(folder.file("folder.inc"));
    EXPECT_EQ(test::writeProblem(folder.text("folder.inc")), FileProblem::notRegular);
    LineFile unclosed = LineFile::createForWriting(folder.text("other.inc")).value();
    unclosed.writeLine(u"lost");
  }
  EXPECT_EQ(openDescriptors(), before);
  EXPECT_EQ(test::readBytes(folder.file("old.inc")), "new\r\n");
}

// Names that no file can have: one running through a regular file, and one
// with a NUL inside, which must not name the file before the NUL.
TEST(PosixFileRulesTest, NamesThatCannotBeAFileAreNotFound) {
  ScratchFolder folder;
  test::writeBytes(folder.file("g.json"), "x\r\n");
  const Text withNul = folder.text("g.json") + Text(1, u'\0') + u".inc";
  for (const Text& path : {folder.text("g.json/x.json"), withNul}) {
    EXPECT_EQ(test::problemOf(LineFile::openForReading(path)), FileProblem::notFound)
        << test::shown(path);
    EXPECT_EQ(test::problemOf(LineFile::createForWriting(path)), FileProblem::notFound)
        << test::shown(path);
  }
  EXPECT_EQ(test::readBytes(folder.file("g.json")), "x\r\n");
}

// Inode numbers repeat across file systems: the roots of /proc and /sys
// share theirs on Linux, and are still two files.
TEST(PosixFileRulesTest, SameFileTellsFileSystemsApart) {
  struct stat proc {
  }, sys{};
  if (::stat("/proc", &proc) != 0 || ::stat("/sys", &sys) != 0 || proc.st_dev == sys.st_dev ||
      proc.st_ino != sys.st_ino) {
    GTEST_SKIP() << "no two file systems with one inode number at hand";
  }
  EXPECT_FALSE(platform::sameFile(u"/proc", u"/sys"));
  EXPECT_TRUE(platform::sameFile(u"/proc", u"/proc/."));
}

// A failed write shows before the close; the close then says why.
TEST(PosixFileRulesTest, AFailedWriteShowsBeforeTheClose) {
  ScratchFolder folder;
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = saved;
  limited.rlim_cur = 6000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  LineFile out = LineFile::createForWriting(folder.text("out.inc")).value();
  out.writeLine(Text(5000, u'x'));
  const bool beforeLimit = out.writesSucceeded();
  out.writeLine(Text(5000, u'x'));
  const bool pastLimit = out.writesSucceeded();
  const Result<void> closed = out.close();
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_TRUE(beforeLimit);
  EXPECT_FALSE(pastLimit);
  EXPECT_FALSE(closed);
  EXPECT_EQ(test::problemOf(closed), FileProblem::tooLarge);
}

// The slow path of the encoder, taken once a text holds a character beyond
// Latin-1: U+0000 is a byte of the code page like any other, and a
// character outside the Basic Multilingual Plane is one "?" whatever its
// halves.
TEST(PosixFileRulesTest, EncodingKeepsNulAndCountsCharacters) {
  struct Case {
    Text text;
    std::string bytes;
  };
  const Case cases[] = {
      {Text(u"a\0\u20AC", 3), std::string("a\0\x80", 3)},
      {u"\U00010000|\U000103FF|\U0010FC00|\U0010FFFF", "?|?|?|?"},
      {u"\xD800|\xDFFF|\xDBFF", "?|?|?"},
  };
  for (const Case& c : cases) {
    std::string encoded;
    platform::encodeAnsi(c.text, encoded);
    EXPECT_EQ(encoded, c.bytes) << test::shown(c.text);
  }
}

}  // namespace
}  // namespace tintgrove
