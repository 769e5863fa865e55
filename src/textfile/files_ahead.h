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

#include "textfile/base/text.h"
#include "textfile/reads_made.h"

namespace tintgrove {

// Files asked for in turn, each read through (ReadsMade) on a second thread
// as soon as it is asked for, and taken back in the same order. At most
// kFiles are asked for and not taken yet. The thread sleeps when it has
// read every file asked for, and is woken by the next one asked for: a
// caller that asks for several at once wakes it once for them all.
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
