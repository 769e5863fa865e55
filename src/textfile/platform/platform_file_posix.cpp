// POSIX files under LineFile.
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "textfile/platform/platform_file.h"
#include "textfile/platform/signals_posix.h"
#include "textfile/platform/system_posix.h"
#include "textfile/base/utf8.h"

namespace tintgrove::platform {

namespace {

FileProblem problemOf(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return FileProblem::notFound;
    case EACCES:
    case EPERM:
      return FileProblem::permissionDenied;
    case EROFS:
      return FileProblem::readOnly;
    case ENOSPC:
    case EDQUOT:
      return FileProblem::diskFull;
    case EFBIG:
    case EOVERFLOW:
      return FileProblem::tooLarge;
    case EISDIR:
    case ENXIO:
    case ENODEV:
      return FileProblem::notRegular;
    case EWOULDBLOCK:
    case EBUSY:
    case ETXTBSY:
      return FileProblem::inUse;
    case ENOMEM:
      return FileProblem::notEnoughMemory;
    case EIO:
    case ESTALE:
    case ETIMEDOUT:
    case ECONNRESET:
    case EHOSTDOWN:
    case EREMOTEIO:
      return FileProblem::ioError;
    case EMFILE:
    case ENFILE:
      return FileProblem::tooManyOpenFiles;
    case ENAMETOOLONG:
      return FileProblem::nameTooLong;
    case ELOOP:
    case EMLINK:
      return FileProblem::tooManyLinks;
    case EOPNOTSUPP:
      return FileProblem::notSupported;
    default:
      return FileProblem::other;
  }
}

// The working folder that relative paths were made absolute against, with
// its last "/"; none until one was. A run never changes its working folder,
// so the first answer is kept, and a file read ahead on another thread may
// look at it while the next path is made absolute.
std::atomic<const std::string*>& askedFolder() {
  static std::atomic<const std::string*> folder{nullptr};
  return folder;
}

void keepAskedFolder(std::string asked) {
  static std::string kept;
  static std::once_flag once;
  std::call_once(once, [&] {
    kept = std::move(asked);
    askedFolder().store(&kept, std::memory_order_release);
  });
}

// The platform's name of a path; empty when no file can have it. A path in
// the working folder goes to the system relative to it again, as it was
// given: fewer folders for the system to walk, on every call about it.
std::string nativeName(TextView path) {
  std::string name = textToUtf8(path);
  if (name.find('\0') != std::string::npos) name.clear();
  const std::string* const folder = askedFolder().load(std::memory_order_acquire);
  if (folder != nullptr && !folder->empty() && name.size() > folder->size() &&
      name[folder->size()] != '/' && name.compare(0, folder->size(), *folder) == 0) {
    name.erase(0, folder->size());
  }
  return name;
}

// ---- Names and identities ----

FileIdentity identityOf(const struct stat& status) {
  return {true, static_cast<std::uint64_t>(status.st_dev),
          static_cast<std::uint64_t>(status.st_ino)};
}

// The state the temporary names are drawn from, seeded once a process: a
// forked child, which starts from its parent's state, mixes its own process
// number in at the fork, so the two sequences part.
std::uint64_t& nameState() {
  static std::uint64_t state = [] {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    int local = 0;
    ::pthread_atfork(nullptr, nullptr,
                     [] { nameState() ^= static_cast<std::uint64_t>(::getpid()) << 40; });
    return static_cast<std::uint64_t>(now.tv_nsec) ^
           (static_cast<std::uint64_t>(now.tv_sec) << 32) ^
           (static_cast<std::uint64_t>(::getpid()) << 40) ^
           reinterpret_cast<std::uintptr_t>(&local);
  }();
  return state;
}

// A fresh name for a temporary file in `folder` ("" or ending in "/"); a
// clash with an existing file is met by asking again.
std::string temporaryName(const std::string& folder) {
  static constexpr char kDigits[] =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // splitmix64: well spread, and each call a new value.
  std::uint64_t bits = nameState() += 0x9E3779B97F4A7C15u;
  bits = (bits ^ (bits >> 30)) * 0xBF58476D1CE4E5B9u;
  bits = (bits ^ (bits >> 27)) * 0x94D049BB133111EBu;
  bits ^= bits >> 31;
  std::string name = folder + ".tintgrove-";
  for (int i = 0; i < 8; ++i, bits /= 62) name += kDigits[bits % 62];
  return name;
}

// Asked anew each time: a forked child that changes it must not be answered
// with its parent's.
uid_t effectiveUser() { return ::geteuid(); }

// 0 when this process may write the file at `name`, whose lstat is
// `status`, else why not (EACCES, EROFS).
int writeRefusal(const std::string& name, const struct stat& status) {
  // The owner's own write bit lets the owner write, whatever ACLs there are
  // (the owner's entry is those bits): the usual include needs no call. A
  // read-only file system or an immutable file then refuses the new file or
  // the rename instead, for the same reason, and the old file stays.
  if (status.st_uid == effectiveUser() && (status.st_mode & S_IWUSR) != 0) return 0;
  // Otherwise the system tells, which knows about ACLs and capabilities.
  return ::faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

// Where the system can name an unnamed file (O_TMPFILE) once it is
// complete: through /proc, or as root by its descriptor. Asked once a run,
// not once a file: a library of includes would pay a call for each. Were
// /proc to go away later, the naming fails and the old include stays.
bool canNameUnnamedFiles() {
  static const bool can = ::access("/proc/self/fd", X_OK) == 0 || effectiveUser() == 0;
  return can;
}

// An open that meets another program's lease (a file server's oplock) fails
// at once with O_NONBLOCK, but has asked the holder to let go: it is tried
// again for a few seconds before the file counts as in use.
int openBreakingLease(const char* name, int flags) {
  constexpr long kPauseNs = 50'000'000;
  constexpr int kTries = 100;  // five seconds
  for (int tries = 1;; ++tries) {
    const int fd = ::open(name, flags);
    if (fd >= 0 || errno != EWOULDBLOCK || tries == kTries) return fd;
    struct timespec pause {
      0, kPauseNs
    };
    ::nanosleep(&pause, nullptr);
  }
}

bool linkDescriptor(int fd, const std::string& name) {
  // Straight from the descriptor where the system allows it (root, and
  // since Linux 6.10 the process that made the file): no path through /proc
  // to resolve. Elsewhere it says ENOENT; once /proc has then named a file,
  // the direct way is not tried again this run.
  static bool directRefused = false;
  const bool triedDirect = !directRefused;
  if (triedDirect) {
    if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return true;
    if (errno != ENOENT) return false;
  }
  char path[32];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  if (::linkat(AT_FDCWD, path, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) return false;
  if (triedDirect) directRefused = true;
  return true;
}

}  // namespace

// ---- The open file ----

struct File::Native {
  int fd = -1;
  bool writing = false;
  FileIdentity identity;                       // reading: from the open file's own status
  std::optional<std::uint64_t> sizeAtOpening;  // reading: the same
  // Writing: the file whose place the new version takes; its name while
  // written (none where the file is unnamed or is the target itself); and
  // the slot of the signal handler's list that holds that name.
  std::string target;
  std::string temporary;
  int pendingSlot = -1;
  bool unnamed = false;             // O_TMPFILE: no name until commit
  bool inPlace = false;             // the target itself, emptied
  bool replacing = false;           // an old file is there to be replaced
  std::vector<SourceFile> sources;  // what may never be replaced

  ~Native() {
    if (fd >= 0) ::close(fd);
    if (!temporary.empty()) ::unlink(temporary.c_str());
    keepOnSignal(pendingSlot);
  }
};

File::File(std::unique_ptr<Native> native) : native_(std::move(native)) {}
File::File() noexcept = default;
File::File(File&& other) noexcept = default;
File& File::operator=(File&& other) noexcept = default;
File::~File() = default;

void File::discard() { native_.reset(); }

Result<File> File::openForReading(TextView path) {
  const auto failed = [&](FileProblem kind) { return Failure{kind, Step::open, Text(path)}; };
  const std::string name = nativeName(path);
  if (name.empty()) return failed(FileProblem::notFound);
  // Without blocking: a FIFO must not hang the run. O_NONBLOCK does nothing
  // to a regular file, so it stays. No lock: readers share, and no other
  // process's lock can stop a run.
  const int fd = openBreakingLease(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return failed(problemOf(errno));
  auto native = std::make_unique<Native>();
  native->fd = fd;
  struct stat status {};
  if (::fstat(fd, &status) != 0) return failed(problemOf(errno));
  if (!S_ISREG(status.st_mode)) return failed(FileProblem::notRegular);
  native->identity = identityOf(status);
  native->sizeAtOpening = static_cast<std::uint64_t>(status.st_size);
  return File(std::move(native));
}

namespace {

// Why the new version could not be made; the path is named by
// createForWriting.
Failure refused(FileProblem kind) { return Failure{kind, Step::open, {}}; }

// Waits, a bounded while, for the lock on the include that another run
// holds while it rewrites the same include in place. True once it is ours,
// or where the file system has no such locks (nothing better can be done
// there); false when the other holder keeps it.
bool lockForRewriting(int fd) {
  constexpr long kPauseNs = 20'000'000;
  constexpr int kTries = 1500;  // thirty seconds: a large include takes a while
  for (int tries = 1;; ++tries) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return true;
    if (tries == kTries) return false;
    struct timespec pause {
      0, kPauseNs
    };
    ::nanosleep(&pause, nullptr);
  }
}

// The old file emptied and written in place, where the folder takes no new
// file. Never through a link: a link in such a folder names a file
// elsewhere; nor where the file has other names, which would get the new
// content too and cannot be parted from it here. Runs that rewrite one
// include take turns, by a lock on it that only they take: readers still
// share.
Result<void> openInPlace(File::Native& file, int folderError) {
  file.fd = openBreakingLease(file.target.c_str(),
                              O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (file.fd < 0) return refused(problemOf(errno == ELOOP ? folderError : errno));
  struct stat status {};
  if (::fstat(file.fd, &status) != 0) return refused(problemOf(errno));
  if (!S_ISREG(status.st_mode)) return refused(FileProblem::notRegular);
  if (status.st_nlink > 1) return refused(FileProblem::hardLinked);
  if (!lockForRewriting(file.fd)) return refused(FileProblem::inUse);
  if (::ftruncate(file.fd, 0) != 0) return refused(problemOf(errno));
  file.inPlace = true;
  return {};
}

// The folder of `path` with its last "/", or nothing for a bare name.
std::string folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Fresh temporary names in `folder`, tried until `make` takes one or fails
// otherwise than by finding the name taken; the signal handler knows each
// name from before it can exist.
template <class Make>
bool underFreshName(File::Native& file, const std::string& folder, Make make) {
  for (int tries = 0; tries < 100; ++tries) {
    std::string name = temporaryName(folder);
    file.pendingSlot = removeOnSignal(name);
    if (make(name)) {
      file.temporary = std::move(name);
      return true;
    }
    keepOnSignal(file.pendingSlot);
    if (errno != EEXIST) return false;
  }
  return false;
}

// A named temporary file in `folder`, where no unnamed one can be made.
bool openNamed(File::Native& file, const std::string& folder, mode_t mode) {
  return underFreshName(file, folder, [&](const std::string& name) {
    file.fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
    return file.fd >= 0;
  });
}

}  // namespace

namespace {

// What is at the include's name, looked at without following a link. A link
// is replaced by the new file, and what it points to is never written; a
// link to something that is no regular file (a device, a pipe, a folder) is
// left alone, as is one of the `sources` by any name and anything else but a
// regular file we may write: the failure says why for those; otherwise
// `found` tells whether anything is there.
Result<void> lookAtOld(const std::string& target, std::span<const SourceFile> sources,
                       struct stat& old, bool& found, bool& link) {
  found = link = false;
  if (::lstat(target.c_str(), &old) != 0) {
    if (errno == ENOENT) return {};
    return refused(problemOf(errno));
  }
  link = S_ISLNK(old.st_mode);
  struct stat pointed {};
  const bool reached = link && ::stat(target.c_str(), &pointed) == 0;
  // The file the name leads to, the same answer a stat of it would give.
  const FileIdentity there = !link     ? identityOf(old)
                             : reached ? identityOf(pointed)
                                       : FileIdentity();
  if (const FileProblem source = sourceProblem(there, sources); source != FileProblem::none) {
    return refused(source);
  }
  if (reached && !S_ISREG(pointed.st_mode)) return refused(FileProblem::notRegular);
  if (!link && !S_ISREG(old.st_mode)) return refused(FileProblem::notRegular);
  if (const int refusal = link ? 0 : writeRefusal(target, old); refusal != 0) {
    return refused(problemOf(refusal));
  }
  found = true;
  return {};
}

// The new file `fd` given the old regular file's owner where it may (only
// root can give a file away) and its permissions, set-user and set-group
// bits included; failing that, it is not used.
Result<void> takeOwnerAndMode(int fd, const struct stat& old) {
  // What the new file got: the mask, a folder's default ACL or set-group
  // bit have had their say.
  struct stat made {};
  if (::fstat(fd, &made) != 0) return refused(problemOf(errno));
  const mode_t wanted = old.st_mode & 07777;
  bool given = false;
  if (old.st_uid != made.st_uid || old.st_gid != made.st_gid) {
    given = ::fchown(fd, old.st_uid, old.st_gid) == 0;
  }
  // The mode is set again only where it is not yet the old one, or where a
  // change of owner cleared the set-user and set-group bits.
  if ((given || (made.st_mode & 07777) != wanted) && ::fchmod(fd, wanted) != 0) {
    return refused(problemOf(errno));
  }
  return {};
}

}  // namespace

Result<File> File::createForWriting(TextView path, std::span<const SourceFile> sources) {
  // The failures of the steps below, with the path they are about.
  const auto failed = [&](const Result<void>& step) {
    return Failure{step.failure().kind, Step::open, Text(path)};
  };
  auto file = std::make_unique<Native>();
  file->writing = true;
  file->target = nativeName(path);
  if (file->target.empty()) return failed(refused(FileProblem::notFound));
  const std::string& target = file->target;
  file->sources.assign(sources.begin(), sources.end());
  const std::string folder = folderOf(target);
  // Most runs create their include. Where the system makes unnamed files,
  // the new file is made at once as a new one, and the name is looked at
  // only when naming the file finds something there (commit()): that old
  // file's mode and owner are then taken before the new file has a name.
  int error = EOPNOTSUPP;
  if (canNameUnnamedFiles()) {
    file->fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (file->fd >= 0) {
      file->unnamed = true;
      return File(std::move(file));
    }
    error = errno;
  }
  // Otherwise the one look at the old file comes first: its kind, its mode
  // and owner, whether we may write it.
  struct stat old {};
  bool link = false;
  if (Result<void> looked = lookAtOld(target, file->sources, old, file->replacing, link); !looked) {
    return failed(looked);
  }
  // A file that replaces a link starts as a new file would.
  const bool keepMode = file->replacing && !link;
  // A file system without unnamed files says so in one of these ways. The
  // named file is made with the old one's permissions (which the creation
  // mask may cut), so that its name never shows it more widely; otherwise
  // the mask makes its mode, as for any new file.
  if (error == EOPNOTSUPP || error == EISDIR || error == EINVAL) {
    error = openNamed(*file, folder, keepMode ? (old.st_mode & 0777) : 0666) ? 0 : errno;
  }
  if (error != 0) {
    // Only a folder that refuses new files by permission is a reason to
    // write the old file in place; anything else fails with its reason.
    if ((error == EACCES || error == EPERM) && file->replacing && !link) {
      if (Result<void> opened = openInPlace(*file, error); !opened) return failed(opened);
      return File(std::move(file));
    }
    return failed(refused(problemOf(error)));
  }
  if (keepMode) {
    if (Result<void> taken = takeOwnerAndMode(file->fd, old); !taken) return failed(taken);
  }
  return File(std::move(file));
}

Result<std::size_t> File::read(unsigned char* into, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(native_->fd, into, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return Failure{problemOf(errno), Step::read, {}};
  }
}

Result<std::size_t> File::readAt(std::uint64_t offset, unsigned char* into, std::size_t size) {
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    return Failure{FileProblem::other, Step::read, {}};
  }
  for (;;) {
    const ssize_t got = ::pread(native_->fd, into, size, static_cast<off_t>(offset));
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return Failure{problemOf(errno), Step::read, {}};
  }
}

std::optional<std::uint64_t> File::sizeAtOpening() const {
  return native_ ? native_->sizeAtOpening : std::nullopt;
}

Result<void> File::write(const unsigned char* bytes, std::size_t size) {
  if (posix::writeAll(native_->fd, bytes, size)) return {};
  return Failure{problemOf(errno), Step::write, {}};
}

bool File::seekBackOne() { return ::lseek(native_->fd, -1, SEEK_CUR) >= 0; }

FileIdentity File::identity() const { return native_ ? native_->identity : FileIdentity(); }

namespace {

// Gives the unnamed file `fd` a fresh temporary name in the target's folder.
bool nameTemporarily(File::Native& file) {
  return underFreshName(file, folderOf(file.target),
                        [&](const std::string& name) { return linkDescriptor(file.fd, name); });
}

}  // namespace

Result<void> File::commit() {
  if (!native_) return Failure{FileProblem::other, Step::write, {}};
  const std::unique_ptr<Native> file = std::move(native_);
  const auto fail = [](int error) {
    // `file` goes: closed, its temporary name removed.
    return Failure{problemOf(error), Step::write, {}};
  };
  if (!file->writing || file->inPlace) {
    const int fd = std::exchange(file->fd, -1);
    if (::close(fd) != 0 && file->writing) return fail(errno);
    return {};
  }
  if (!file->replacing) {
    // Nothing there when the file was made, or not looked at then (an
    // unnamed file). An unnamed file gets the include's name at once where
    // the name is free, and loses it again if the close fails. A name taken,
    // from the start or meanwhile (another run, another program), is looked
    // at: what has it is replaced with its mode and owner kept, and flushed
    // for. One gone again by then leaves the name free to try once more.
    constexpr int kNamingTries = 3;
    struct stat old {};
    bool link = false;
    for (int tries = 0; tries < kNamingTries && !file->replacing; ++tries) {
      if (file->unnamed) {
        if (linkDescriptor(file->fd, file->target)) {
          const int fd = std::exchange(file->fd, -1);
          if (::close(fd) != 0) {
            const int error = errno;
            ::unlink(file->target.c_str());
            return fail(error);
          }
          newNameOnly_ = true;
          return {};
        }
        if (errno != EEXIST) return fail(errno);
      }
      if (Result<void> looked = lookAtOld(file->target, file->sources, old, file->replacing, link);
          !looked) {
        return Failure{looked.failure().kind, Step::write, {}};
      }
      // A named file was looked at when made: once more is enough.
      if (!file->unnamed) break;
    }
    if (file->replacing && !link) {
      if (Result<void> taken = takeOwnerAndMode(file->fd, old); !taken) {
        return Failure{taken.failure().kind, Step::write, {}};
      }
    }
  }
  // What replaces an old file reaches the disk before it does: a power cut
  // after the rename then finds one or the other whole, never an empty file.
  if (file->replacing && ::fsync(file->fd) != 0) return fail(errno);
  if (file->unnamed && !nameTemporarily(*file)) return fail(errno);
  // Never renamed after a failed close: the data may not all be there.
  if (::close(std::exchange(file->fd, -1)) != 0) return fail(errno);
  if (::rename(file->temporary.c_str(), file->target.c_str()) != 0) return fail(errno);
  file->temporary.clear();
  return {};
}

// A file open for reading here keeps nobody from renaming over its name.
bool filesMayBeReadAhead() { return true; }

FileIdentity fileIdentity(TextView path) {
  struct stat status {};
  if (::stat(nativeName(path).c_str(), &status) != 0) return {};
  return identityOf(status);
}

TextView folderSeparators() { return u"/"; }

Text absolutePath(TextView path) {
  if (!path.empty() && path[0] == u'/') return Text(path);
  // A working folder that was removed has no path: nothing is resolved
  // against some other folder instead.
  const std::optional<std::string> folder = posix::workingFolder();
  if (!folder) return {};
  Text absolute = utf8ToText(*folder);
  if (absolute.empty() || absolute.back() != u'/') absolute += u'/';
  // Only a folder whose name is itself again in the text is taken off.
  if (std::string asked = textToUtf8(absolute); utf8ToText(asked) == absolute) {
    keepAskedFolder(std::move(asked));
  }
  return absolute + Text(path);
}

Text AbsolutePaths::of(TextView path) {
  if (!path.empty() && path[0] == u'/') return Text(path);
  if (!asked_) {
    asked_ = true;
    folder_ = absolutePath(u"");
  }
  if (folder_.empty()) return {};
  return folder_ + Text(path);
}

Text programFolder() {
  // Where the system tells it; elsewhere the program's folder is not
  // searched.
  char* real = ::realpath("/proc/self/exe", nullptr);
  if (real == nullptr) return {};
  std::string path = real;
  std::free(real);
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  // The root folder keeps its one "/".
  return utf8ToText(path.substr(0, slash == 0 ? 1 : slash));
}

}  // namespace tintgrove::platform
