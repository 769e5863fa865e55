// The narrow seam between LineFile and the operating system's files. One
// file per platform implements it (platform_file_posix.cpp,
// platform_file_win32.cpp); nothing above this header knows which one is
// built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "textfile/base/result.h"
#include "textfile/base/text.h"

namespace tintgrove::platform {

// What tells one existing file from another, through links or not: its
// volume and its number there. Not known for a path that names no file.
struct FileIdentity {
  bool known = false;
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  // Only two known identities can be one file.
  bool sameAs(const FileIdentity& other) const {
    return known && other.known && volume == other.volume && index == other.index;
  }
};
// A file that a new version is made from and may never take the place of,
// by whatever name or link: the problem given if it would.
struct SourceFile {
  FileIdentity identity;
  FileProblem problem = FileProblem::other;
};
// The problem of the first of `sources` that the file `there` is; none when
// it is none of them.
inline FileProblem sourceProblem(const FileIdentity& there, std::span<const SourceFile> sources) {
  for (const SourceFile& source : sources) {
    if (there.sameAs(source.identity)) return source.problem;
  }
  return FileProblem::none;
}

// An open file of the operating system, owned by this value: it can be
// moved but not copied, and it is closed when it goes.
//
// A file created for writing is a new version of the file at its path. Its
// bytes go to a file of its own in the same folder (nameless where the
// system allows) that takes the old file's place only at commit(); one that
// goes without commit() is discarded and leaves the old file as it was.
// Only where the folder refuses new files by permission while the old file
// may be written is the old file emptied and written in place.
class File {
 public:
  // An existing regular file, read only, shared with other readers.
  static Result<File> openForReading(TextView path);
  // A new version of the file at `path` (see above); on failure the old file
  // stays as it was. The file there is told from `sources` with the same
  // look that tells what it is.
  static Result<File> createForWriting(TextView path, std::span<const SourceFile> sources = {});

  File() noexcept;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();  // discard()

  bool isOpen() const { return native_ != nullptr; }
  // Up to `size` bytes; 0 at the end of the data. A failure here names no
  // file: the caller knows which it read.
  Result<std::size_t> read(unsigned char* into, std::size_t size);
  // The same from `offset` on, whatever the file position; the position is
  // not to be relied on afterwards. Safe from two threads at once.
  Result<std::size_t> readAt(std::uint64_t offset, unsigned char* into, std::size_t size);
  // How many bytes a file opened for reading held when it was opened, where
  // readAt can read it; none where it cannot or the size is not known.
  std::optional<std::uint64_t> sizeAtOpening() const;
  // Every byte written, or the failure (naming no file either).
  Result<void> write(const unsigned char* bytes, std::size_t size);
  // Moves the file position back by one byte.
  bool seekBackOne();
  // What a file opened for reading is, as the open found it; not known for
  // one being written.
  FileIdentity identity() const;
  // Closes the file; a new version takes the old one's place, flushed to the
  // disk first where it replaces one. On failure a new version is gone.
  Result<void> commit();
  // Closes the file; a new version is removed.
  void discard();
  // True after a commit() that gave the new version a name no file had, and
  // so changed no file that was there.
  bool madeOnlyANewName() const { return newNameOnly_; }

  struct Native;  // the platform's handle and what it needs; per platform

 private:
  explicit File(std::unique_ptr<Native> native);
  std::unique_ptr<Native> native_;
  bool newNameOnly_ = false;
};

// Whether a batch may read its next files while the one before is being
// written: not where a file open for reading keeps its name from being
// replaced, as a read ahead of a file that is also an include would then
// make that include's replacement fail.
bool filesMayBeReadAhead();

// One look at the file: a run asks once for each file it must tell apart.
FileIdentity fileIdentity(TextView path);
// True when both paths name one existing file, through links or not.
inline bool sameFile(TextView a, TextView b) {
  const FileIdentity first = fileIdentity(a);
  return first.known && first.sameAs(fileIdentity(b));
}
// The characters that separate folders in a path.
TextView folderSeparators();
// `path` made absolute against the working folder; the empty text when that
// folder cannot be told.
Text absolutePath(TextView path);
// The same for many paths, the working folder asked of the system at most
// once, when the first relative path comes: a run never changes its
// working folder.
class AbsolutePaths {
 public:
  Text of(TextView path);

 private:
  bool asked_ = false;
  Text folder_;  // ending in its separator; empty when it cannot be told
};
// The folder the running program was started from, or the empty text.
Text programFolder();

}  // namespace tintgrove::platform
