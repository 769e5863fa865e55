// The include's replacement where other processes get in the way: a file
// that appears at its name meanwhile, a link to someone else's file, a
// second run rewriting the same include in place, a hard link in a folder
// that takes no new file, and a lease held by a file server.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_support.h"
#include "textfile/line_file.h"

namespace tintgrove {
namespace {

using test::ScratchFolder;

struct stat statusOf(const std::filesystem::path& file) {
  struct stat status {};
  EXPECT_EQ(::lstat(file.c_str(), &status), 0) << file;
  return status;
}

// Runs `body` in a child process as the user nobody, and gives its exit
// code (body's answer, 0 for success); 3 when it could not become nobody.
template <class Body>
int asNobody(Body body) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::getuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      ::_exit(3);
    }
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// An include that another program puts at the name while ours is written
// is replaced as one there at the start would be: it keeps its mode, its
// owner where root writes, and nothing else of it.
TEST(PosixReplacementTest, AnIncludeThatAppearsMeanwhileKeepsItsMode) {
  ScratchFolder folder;
  const mode_t previousMask = ::umask(022);
  for (const mode_t mode : {mode_t{0640}, mode_t{0604}, mode_t{0666}, mode_t{02644}}) {
    std::filesystem::remove(folder.file("out.inc"));
    LineFile out = LineFile::createForWriting(folder.text("out.inc")).value();
    ASSERT_TRUE(out.isOpen());
    out.writeLine(u"new");
    test::writeBytes(folder.file("out.inc"), "theirs\r\n");
    ASSERT_EQ(::chmod(folder.file("out.inc").c_str(), mode), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
      ASSERT_EQ(::chown(folder.file("out.inc").c_str(), 65534, 65534), 0);
    }
    EXPECT_TRUE(out.close()) << std::oct << mode;
    EXPECT_EQ(test::readBytes(folder.file("out.inc")), "new\r\n");
    const struct stat status = statusOf(folder.file("out.inc"));
    EXPECT_EQ(status.st_mode & 07777, mode) << std::oct << mode;
    if (root) {
      EXPECT_EQ(status.st_uid, 65534u);
    }
    EXPECT_EQ(test::fileNames(folder.path()), std::vector<std::string>{"out.inc"});
  }
  ::umask(previousMask);
}

// A name that comes to lead to one of the include's sources while the
// include is written, by a hard or a symbolic link, still does not get it:
// the source stays whole.
TEST(PosixReplacementTest, ASourceThatAppearsMeanwhileIsNotReplaced) {
  ScratchFolder folder;
  test::writeBytes(folder.file("sunset.json"), "the source\r\n");
  const platform::SourceFile sources[] = {
      {platform::fileIdentity(folder.text("sunset.json")), FileProblem::isTheGradient}};
  for (const bool symbolic : {false, true}) {
    std::filesystem::remove(folder.file("sunset.inc"));
    LineFile out = LineFile::createForWriting(folder.text("sunset.inc"), sources).value();
    out.writeLine(u"new");
    if (symbolic) {
      std::filesystem::create_symlink("sunset.json", folder.file("sunset.inc"));
    } else {
      std::filesystem::create_hard_link(folder.file("sunset.json"), folder.file("sunset.inc"));
    }
    const Result<void> closed = out.close();
    ASSERT_FALSE(closed) << symbolic;
    EXPECT_EQ(closed.failure().kind, FileProblem::isTheGradient);
    EXPECT_EQ(test::readBytes(folder.file("sunset.json")), "the source\r\n");
    EXPECT_EQ(std::filesystem::is_symlink(folder.file("sunset.inc")), symbolic);
    EXPECT_EQ(test::fileNames(folder.path()),
              (std::vector<std::string>{"sunset.inc", "sunset.json"}));
  }
}

// A link in the include's place, to another user's private file: the new
// include is a regular file of the one who writes it, with the mode any new
// file gets, neither the link's nor the target's.
TEST(PosixReplacementTest, ALinkToAnotherUsersFileGivesANewFileOfOurs) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make another user's files";
  ScratchFolder folder;
  test::writeBytes(folder.file("private"), "theirs\r\n");
  ASSERT_EQ(::chown(folder.file("private").c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(folder.file("private").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("private", folder.file("out.inc").c_str()), 0);
  ASSERT_EQ(::lchown(folder.file("out.inc").c_str(), 65534, 65534), 0);
  const mode_t previousMask = ::umask(022);
  LineFile out = LineFile::createForWriting(folder.text("out.inc")).value();
  out.writeLine(u"new");
  const bool closed = out.close().ok();
  ::umask(previousMask);
  ASSERT_TRUE(closed);
  const struct stat status = statusOf(folder.file("out.inc"));
  EXPECT_TRUE(S_ISREG(status.st_mode));
  EXPECT_EQ(status.st_mode & 07777, 0644u);
  EXPECT_EQ(status.st_uid, 0u);
  EXPECT_EQ(status.st_gid, 0u);
  EXPECT_EQ(test::readBytes(folder.file("private")), "theirs\r\n");
}

// A folder that takes no new file, with the include writable in it.
class InPlaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(folder_.file("locked"));
    test::writeBytes(folder_.file("locked/out.inc"), "old\r\n");
    ASSERT_EQ(::chmod(folder_.file("locked/out.inc").c_str(), 0666), 0);
    ASSERT_EQ(::chmod(folder_.path().c_str(), 0755), 0);
  }
  void lock() { ASSERT_EQ(::chmod(folder_.file("locked").c_str(), 0555), 0); }
  void TearDown() override { ::chmod(folder_.file("locked").c_str(), 0755); }
  Text include() const { return folder_.text("locked/out.inc"); }

  ScratchFolder folder_;
};

// Written in place, a file with a second name would change under that name
// too: it is refused, and both names keep the old content.
TEST_F(InPlaceTest, AHardLinkIsNotWrittenThrough) {
  ASSERT_EQ(::link(folder_.file("locked/out.inc").c_str(), folder_.file("other.inc").c_str()), 0);
  lock();
  const int answer = asNobody([&] {
    return test::problemOf(LineFile::createForWriting(include())) == FileProblem::hardLinked ? 0
                                                                                             : 1;
  });
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(test::readBytes(folder_.file("locked/out.inc")), "old\r\n");
  EXPECT_EQ(test::readBytes(folder_.file("other.inc")), "old\r\n");
}

// Two runs rewriting one include in place take turns: the second cannot
// empty it while the first is still writing, and the include ends as the
// last one wrote it, whole.
TEST_F(InPlaceTest, RewritesTakeTurns) {
  lock();
  const Text line(100, u'a');
  const int answer = asNobody([&] {
    Result<LineFile> created = LineFile::createForWriting(include());
    if (!created) return 10;
    LineFile first = std::move(*created);
    for (int i = 0; i < 1000; ++i) first.writeLine(line);
    int opened[2];
    if (::pipe(opened) != 0) return 11;
    const pid_t second = ::fork();
    if (second == 0) {
      // A process of its own, as another run is: the first's descriptor,
      // copied by the fork, goes.
      first.abandon();
      LineFile out = LineFile::createForWriting(include()).value();
      (void)!::write(opened[1], "o", 1);
      out.writeLine(u"second");
      ::_exit(out.close() ? 0 : 1);
    }
    // While the first writes, the second must not get the file: its open
    // must not come back within a good while.
    struct pollfd wait {
      opened[0], POLLIN, 0
    };
    const bool overlapped = ::poll(&wait, 1, 1500) > 0;
    for (int i = 0; i < 1000; ++i) first.writeLine(line);
    const bool firstClosed = first.close().ok();
    int status = 0;
    ::waitpid(second, &status, 0);
    if (overlapped) return 12;
    if (!firstClosed) return 13;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 14;
  });
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(test::readBytes(folder_.file("locked/out.inc")), "second\r\n");
}

// A lease another process holds (as a file server does for its clients):
// an open waits for it to be given up rather than failing at once; one that
// is kept past a few seconds makes the file in use.
TEST(PosixReplacementTest, AnOpenWaitsForALeaseToBeBroken) {
  ScratchFolder folder;
  test::writeBytes(folder.file("g.json"), "line\r\n");
  for (const bool givesUp : {true, false}) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
      static int fd = -1;
      fd = ::open(folder.file("g.json").c_str(), O_RDONLY);
      if (givesUp) {
        struct sigaction action {};
        action.sa_handler = [](int) { ::fcntl(fd, F_SETLEASE, F_UNLCK); };
        ::sigaction(SIGIO, &action, nullptr);
      } else {
        ::signal(SIGIO, SIG_IGN);
      }
      const char ok = fd >= 0 && ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0 ? 'y' : 'n';
      (void)!::write(ready[1], &ok, 1);
      ::sleep(givesUp ? 20 : 8);
      ::_exit(0);
    }
    char ok = 'n';
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    if (ok != 'y') {
      ::kill(holder, SIGKILL);
      ::waitpid(holder, nullptr, 0);
      GTEST_SKIP() << "no leases here";
    }
    Result<LineFile> file = LineFile::openForReading(folder.text("g.json"));
    if (givesUp) {
      ASSERT_TRUE(file.ok());
      EXPECT_EQ(file->readLine(), u"line");
    } else {
      EXPECT_FALSE(file.ok());
      EXPECT_EQ(test::problemOf(file), FileProblem::inUse);
    }
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
  }
}

}  // namespace
}  // namespace tintgrove
