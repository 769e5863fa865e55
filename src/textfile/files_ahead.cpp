#include "textfile/files_ahead.h"

#include <new>
#include <system_error>
#include <utility>

namespace tintgrove {

FilesAhead::FilesAhead(std::size_t mostBytes) : mostBytes_(mostBytes) {}

std::unique_ptr<FilesAhead> FilesAhead::start(std::size_t mostBytes) {
  try {
    std::unique_ptr<FilesAhead> ahead(new FilesAhead(mostBytes));
    ahead->thread_ = std::thread([raw = ahead.get()] { raw->run(); });
    return ahead;
  } catch (const std::bad_alloc&) {
  } catch (const std::system_error&) {
  }
  return nullptr;
}

FilesAhead::~FilesAhead() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    threadWakes_.notify_one();
  }
  thread_.join();
}

void FilesAhead::ask(Text path) {
  paths_[asked_ % kFiles] = std::move(path);
  ++asked_;
  const std::lock_guard<std::mutex> lock(mutex_);
  askedShown_ = asked_;
  // One wake for all the files asked for while the thread gets going.
  if (threadWaits_) {
    threadWaits_ = false;
    threadWakes_.notify_one();
  }
}

std::optional<ReadsMade> FilesAhead::take() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    while (read_ == taken_) {
      callerWaits_ = true;
      callerWakes_.wait(lock);
    }
  }
  std::optional<ReadsMade> reads = std::move(reads_[taken_ % kFiles]);
  reads_[taken_ % kFiles].reset();
  paths_[taken_ % kFiles] = Text();
  ++taken_;
  return reads;
}

void FilesAhead::run() {
  for (std::uint32_t next = 0;; ++next) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      while (!stop_ && next == askedShown_) {
        threadWaits_ = true;
        threadWakes_.wait(lock);
      }
      if (stop_) return;
    }
    // The slot is the thread's until read_ passes it: its path was put
    // there before askedShown_ did, and it is taken only after.
    std::optional<ReadsMade>& reads = reads_[next % kFiles];
    try {
      reads = ReadsMade::of(paths_[next % kFiles], mostBytes_);
    } catch (const std::bad_alloc&) {
      reads.reset();  // its reader reads it, with the memory there is then
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    read_ = next + 1;
    if (callerWaits_) {
      callerWaits_ = false;
      callerWakes_.notify_one();
    }
  }
}

}  // namespace tintgrove
