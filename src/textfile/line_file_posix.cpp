// POSIX files under LineFile.
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "textfile/platform_file.h"
#include "textfile/system_posix.h"
#include "textfile/utf8.h"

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

// The platform's name of a path; empty when no file can have it.
std::string nativeName(TextView path) {
  std::string name = textToUtf8(path);
  if (name.find('\0') != std::string::npos) name.clear();
  return name;
}

// ---- Temporary names a signal must not leave behind ----
//
// SIGINT, SIGTERM and SIGHUP remove the temporary file of an unfinished
// include before the run ends as the signal would. A signal handler may
// touch nothing that could be half changed when it comes (no allocation, no
// lock, no container), so the names it removes sit in this fixed list: a
// slot is marked used, with an atomic store, only once its name is
// complete, and marked free before the name can change.
struct PendingName {
  std::atomic<bool> used{false};
  char name[PATH_MAX];
};
// One include is written at a time; a few slots spare.
PendingName gPending[4];
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void removePendingAndEnd(int signal) {
  const int saved = errno;
  for (PendingName& pending : gPending) {
    if (pending.used.load(std::memory_order_acquire)) ::unlink(pending.name);
  }
  errno = saved;
  // SA_RESETHAND gave the signal its default action back and SA_NODEFER
  // left it unblocked: raised again, it ends the run as it would have.
  ::raise(signal);
}

void catchEndingSignals() {
  static bool caught = false;
  if (caught) return;
  caught = true;
  struct sigaction action {};
  action.sa_handler = removePendingAndEnd;
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction before {};
    // A signal the caller chose to ignore (nohup) stays ignored.
    if (::sigaction(signal, &action, &before) == 0 && before.sa_handler == SIG_IGN) {
      ::sigaction(signal, &before, nullptr);
    }
  }
}

// The slot now holding `name`, or -1 when it does not fit (the file is then
// not removed by a signal, and is otherwise handled as any other).
int rememberPending(const std::string& name) {
  catchEndingSignals();
  if (name.size() >= PATH_MAX) return -1;
  for (int slot = 0; slot < static_cast<int>(std::size(gPending)); ++slot) {
    PendingName& pending = gPending[slot];
    if (pending.used.load(std::memory_order_relaxed)) continue;
    std::memcpy(pending.name, name.c_str(), name.size() + 1);
    pending.used.store(true, std::memory_order_release);
    return slot;
  }
  return -1;
}

void forgetPending(int& slot) {
  if (slot >= 0) gPending[slot].used.store(false, std::memory_order_release);
  slot = -1;
}

// ---- Names and identities ----

FileIdentity identityOf(const struct stat& status) {
  return {true, static_cast<std::uint64_t>(status.st_dev),
          static_cast<std::uint64_t>(status.st_ino)};
}

// A fresh name for a temporary file in `folder` ("" or ending in "/"); a
// clash with an existing file is met by asking again.
std::string temporaryName(const std::string& folder) {
  static constexpr char kDigits[] =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  static std::uint64_t state = [] {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    int local = 0;
    return static_cast<std::uint64_t>(now.tv_nsec) ^
           (static_cast<std::uint64_t>(now.tv_sec) << 32) ^
           reinterpret_cast<std::uintptr_t>(&local);
  }();
  // splitmix64: well spread, and each call a new value.
  state += 0x9E3779B97F4A7C15u;
  std::uint64_t bits = state;
  bits = (bits ^ (bits >> 30)) * 0xBF58476D1CE4E5B9u;
  bits = (bits ^ (bits >> 27)) * 0x94D049BB133111EBu;
  bits ^= bits >> 31;
  std::string name = folder + ".tintgrove-";
  for (int i = 0; i < 8; ++i, bits /= 62) name += kDigits[bits % 62];
  return name;
}

// The creation mask, asked once: the program never changes it. (Asking
// means setting it, and setting it back.)
mode_t creationMask() {
  static const mode_t mask = [] {
    const mode_t current = ::umask(0);
    ::umask(current);
    return current;
  }();
  return mask;
}

// The process's own user and groups, asked once: the program never changes
// them.
uid_t effectiveUser() {
  static const uid_t user = ::geteuid();
  return user;
}
gid_t effectiveGroup() {
  static const gid_t group = ::getegid();
  return group;
}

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
// complete: through /proc, or as root by its descriptor.
bool canNameUnnamedFiles() {
  static const bool can =
      ::access("/proc/self/fd", X_OK) == 0 || effectiveUser() == 0;
  return can;
}

bool linkDescriptor(int fd, const std::string& name) {
  char path[32];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  if (::linkat(AT_FDCWD, path, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
    return true;
  }
  if (errno != ENOENT || effectiveUser() != 0) return false;
  return ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
}

}  // namespace

// ---- The open file ----

struct File::Native {
  int fd = -1;
  bool writing = false;
  FileIdentity identity;  // reading: from the open file's own status
  // Writing: the file whose place the new version takes; its name while
  // written (none where the file is unnamed or is the target itself); and
  // the slot of the signal handler's list that holds that name.
  std::string target;
  std::string temporary;
  int pendingSlot = -1;
  bool unnamed = false;   // O_TMPFILE: no name until commit
  bool inPlace = false;   // the target itself, emptied
  bool replacing = false; // an old file is there to be replaced

  ~Native() {
    if (fd >= 0) ::close(fd);
    if (!temporary.empty()) ::unlink(temporary.c_str());
    forgetPending(pendingSlot);
  }
};

File::File(std::unique_ptr<Native> native) : native_(std::move(native)) {}
File::File() noexcept = default;
File::File(File&& other) noexcept = default;
File& File::operator=(File&& other) noexcept = default;
File::~File() = default;

void File::discard() { native_.reset(); }

File File::openForReading(TextView path, FileProblem& problem) {
  const std::string name = nativeName(path);
  if (name.empty()) {
    problem = FileProblem::notFound;
    return {};
  }
  // Without blocking: a FIFO must not hang the run. O_NONBLOCK does nothing
  // to a regular file, so it stays. No lock: readers share, and no other
  // process's lock can stop a run.
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    problem = problemOf(errno);
    return {};
  }
  auto native = std::make_unique<Native>();
  native->fd = fd;
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    problem = problemOf(errno);
    return {};
  }
  if (!S_ISREG(status.st_mode)) {
    problem = FileProblem::notRegular;
    return {};
  }
  native->identity = identityOf(status);
  return File(std::move(native));
}

namespace {

// The old file emptied and written in place, where the folder takes no new
// file. Never through a link: a link in such a folder names a file
// elsewhere.
bool openInPlace(File::Native& file, int folderError, FileProblem& problem) {
  file.fd = ::open(file.target.c_str(),
                   O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (file.fd < 0) {
    problem = problemOf(errno == ELOOP ? folderError : errno);
    return false;
  }
  struct stat status {};
  if (::fstat(file.fd, &status) != 0) {
    problem = problemOf(errno);
    return false;
  }
  if (!S_ISREG(status.st_mode)) {
    problem = FileProblem::notRegular;
    return false;
  }
  if (::ftruncate(file.fd, 0) != 0) {
    problem = problemOf(errno);
    return false;
  }
  file.inPlace = true;
  return true;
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
    file.pendingSlot = rememberPending(name);
    if (make(name)) {
      file.temporary = std::move(name);
      return true;
    }
    forgetPending(file.pendingSlot);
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

File File::createForWriting(TextView path, FileProblem& problem) {
  auto file = std::make_unique<Native>();
  file->writing = true;
  file->target = nativeName(path);
  if (file->target.empty()) {
    problem = FileProblem::notFound;
    return {};
  }
  const std::string& target = file->target;
  // The one look at the old file: its kind, its mode and owner, whether we
  // may write it. A link is not followed: it is replaced by the new file,
  // and what it points to is never written. A link to something that is no
  // regular file (a device, a pipe, a folder) is left alone.
  struct stat old {};
  bool link = false;
  if (::lstat(target.c_str(), &old) == 0) {
    link = S_ISLNK(old.st_mode);
    struct stat pointed {};
    if (link && ::stat(target.c_str(), &pointed) == 0 && !S_ISREG(pointed.st_mode)) {
      problem = FileProblem::notRegular;
      return {};
    }
    if (!link && !S_ISREG(old.st_mode)) {
      problem = FileProblem::notRegular;
      return {};
    }
    if (const int refusal = link ? 0 : writeRefusal(target, old); refusal != 0) {
      problem = problemOf(refusal);
      return {};
    }
    file->replacing = true;
  } else if (errno != ENOENT) {
    problem = problemOf(errno);
    return {};
  }
  // A file that replaces a link starts as a new file would.
  const bool keepMode = file->replacing && !link;

  const std::string folder = folderOf(target);
  // The new file is made with the old one's permissions, which the creation
  // mask may cut; otherwise the mask makes its mode, as for any new file.
  const mode_t wanted = old.st_mode & 07777;
  const mode_t mode = keepMode ? (wanted & 0777) : 0666;
  int error = 0;
  if (canNameUnnamedFiles()) {
    file->fd = ::open(folder.empty() ? "." : folder.c_str(),
                      O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (file->fd >= 0) {
      file->unnamed = true;
    } else {
      error = errno;
    }
  } else {
    error = EOPNOTSUPP;
  }
  // A file system without unnamed files says so in one of these ways.
  if (!file->unnamed && (error == EOPNOTSUPP || error == EISDIR || error == EINVAL)) {
    error = openNamed(*file, folder, mode) ? 0 : errno;
  }
  if (error != 0) {
    // Only a folder that refuses new files by permission is a reason to
    // write the old file in place; anything else fails with its reason.
    if ((error == EACCES || error == EPERM) && file->replacing && !link) {
      if (!openInPlace(*file, error, problem)) return {};
      return File(std::move(file));
    }
    problem = problemOf(error);
    return {};
  }
  if (keepMode) {
    // The new file keeps the old one's owner where it may (only root can
    // give a file away), and its permissions, set-user and set-group bits
    // included; failing that, it is not used.
    bool given = false;
    if (old.st_uid != effectiveUser() || old.st_gid != effectiveGroup()) {
      given = ::fchown(file->fd, old.st_uid, old.st_gid) == 0;
    }
    // The mode is set again only where it is not yet the old one: bits the
    // mask cut, set-user and set-group bits (which a change of owner also
    // clears). A folder's default ACL, which takes the mask's place, is not
    // looked for.
    if ((given || (wanted & 07000) != 0 || (wanted & creationMask()) != 0) &&
        ::fchmod(file->fd, wanted) != 0) {
      problem = problemOf(errno);
      return {};
    }
  }
  return File(std::move(file));
}

std::size_t File::read(unsigned char* into, std::size_t size, FileProblem& problem) {
  for (;;) {
    const ssize_t got = ::read(native_->fd, into, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) {
      problem = problemOf(errno);
      return kReadFailed;
    }
  }
}

bool File::write(const unsigned char* bytes, std::size_t size, FileProblem& problem) {
  const int error = posix::writeAll(native_->fd, bytes, size);
  if (error == 0) return true;
  problem = problemOf(error);
  return false;
}

bool File::seekBackOne() { return ::lseek(native_->fd, -1, SEEK_CUR) >= 0; }

FileIdentity File::identity() const { return native_ ? native_->identity : FileIdentity(); }

namespace {

// Gives the unnamed file `fd` a fresh temporary name in the target's folder.
bool nameTemporarily(File::Native& file) {
  return underFreshName(file, folderOf(file.target), [&](const std::string& name) {
    return linkDescriptor(file.fd, name);
  });
}

}  // namespace

bool File::commit(FileProblem& problem) {
  if (!native_) return false;
  const std::unique_ptr<Native> file = std::move(native_);
  const auto fail = [&](int error) {
    problem = problemOf(error);
    return false;  // `file` goes: closed, its temporary name removed
  };
  if (!file->writing || file->inPlace) {
    const int fd = std::exchange(file->fd, -1);
    if (::close(fd) != 0 && file->writing) return fail(errno);
    return true;
  }
  // What replaces an old file reaches the disk before it does: a power cut
  // after the rename then finds one or the other whole, never an empty file.
  if (file->replacing && ::fsync(file->fd) != 0) return fail(errno);
  if (file->unnamed) {
    if (!file->replacing) {
      // Nothing to replace: the file gets the include's name at once, and
      // loses it again if the close fails. A file that appeared meanwhile
      // is replaced as any other.
      if (linkDescriptor(file->fd, file->target)) {
        const int fd = std::exchange(file->fd, -1);
        if (::close(fd) != 0) {
          const int error = errno;
          ::unlink(file->target.c_str());
          return fail(error);
        }
        return true;
      }
      if (errno != EEXIST) return fail(errno);
    }
    if (!nameTemporarily(*file)) return fail(errno);
  }
  // Never renamed after a failed close: the data may not all be there.
  if (::close(std::exchange(file->fd, -1)) != 0) return fail(errno);
  if (::rename(file->temporary.c_str(), file->target.c_str()) != 0) return fail(errno);
  file->temporary.clear();
  return true;
}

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
