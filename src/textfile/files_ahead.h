// The next files of a batch read on a second thread while the program works
// on the one before: each opened, read through with the reads its reader
// would make (4096 bytes a read, until one gives nothing or fails) and
// closed there, its reads kept for the reader in the order made. A batch of
// small files then costs their reads or the program's other work, whichever
// takes longer, not both.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "textfile/base/result.h"
#include "textfile/base/text.h"
#include "textfile/io_thread.h"
#include "textfile/platform/platform_file.h"

namespace tintgrove {

// A file's reads made from its open to its end: what each gave, and the
// failure of the one that failed, which ended them.
class ReadsMade {
 public:
  static constexpr std::size_t kReadSize = 4096;

  // The file at `path` opened and read through; none where it cannot be
  // opened or holds more than `mostBytes` (then its reader opens it itself).
  static std::optional<ReadsMade> of(TextView path, std::size_t mostBytes);
  // The same from a file already open, none of it read yet, that the open
  // found to be `identity`.
  static std::optional<ReadsMade> of(ReadSource& file, const platform::FileIdentity& identity,
                                     std::size_t mostBytes);

  // What the open found.
  const platform::FileIdentity& identity() const { return identity_; }
  // The next read, as the file gave it: at most `size` bytes of it (what is
  // left of it stays for the next call). 0 at the end, and the failure
  // where a read failed, as the file's own read would have given them.
  Result<std::size_t> read(unsigned char* into, std::size_t size);

 private:
  platform::FileIdentity identity_;
  std::vector<unsigned char> bytes_;
  std::vector<std::size_t> sizes_;  // each read's, in turn; the last gave nothing
  std::optional<Failure> failure_;  // of the read after the last in `sizes_`
  std::size_t nextRead_ = 0;
  std::size_t nextByte_ = 0;
  std::size_t takenOfRead_ = 0;  // of the next read, given already
};

// Files asked for in turn, each read through (ReadsMade) on a second thread
// as soon as it is asked for, and taken back in the same order. At most
// kFiles are asked for and not taken yet. The thread sleeps when it has
// read every file asked for, and is woken when half of them are new.
class FilesAhead {
 public:
  static constexpr std::uint32_t kFiles = 16;

  // Null where no thread can be had: the caller reads on its own then.
  static std::unique_ptr<FilesAhead> start(std::size_t mostBytes);
  ~FilesAhead();  // stops the reading, waits for the thread
  FilesAhead(const FilesAhead&) = delete;
  FilesAhead& operator=(const FilesAhead&) = delete;

  // How many more files may be asked for before one is taken.
  std::uint32_t room() const { return kFiles - (asked_ - taken_); }
  // The next file to read; only while room() is more than 0.
  void ask(Text path);
  // The reads of the oldest file asked for and not taken, once made; none
  // where it could not be read ahead. Only while one is asked for.
  std::optional<ReadsMade> take();

 private:
  explicit FilesAhead(std::size_t mostBytes);
  void run();

  const std::size_t mostBytes_;
  Text paths_[kFiles];
  std::optional<ReadsMade> reads_[kFiles];

  // Counts from the start. asked_ and taken_ are the caller's; the thread
  // sees asked_ and the caller read_ only under the lock.
  std::uint32_t asked_ = 0;
  std::uint32_t taken_ = 0;
  std::mutex mutex_;
  std::condition_variable threadWakes_, callerWakes_;
  std::uint32_t askedShown_ = 0;  // asked_ as the thread may see it
  std::uint32_t read_ = 0;        // files read through
  bool threadWaits_ = false;
  bool callerWaits_ = false;
  bool stop_ = false;
  std::thread thread_;  // last: it goes first
};

}  // namespace tintgrove
