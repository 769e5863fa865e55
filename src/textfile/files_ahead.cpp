#include "textfile/files_ahead.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>
#include <utility>

namespace tintgrove {

std::optional<ReadsMade> ReadsMade::of(TextView path, std::size_t mostBytes) {
  Result<platform::File> file = platform::File::openForReading(path);
  // Not opened: the reader's own open tells why, at its turn. The failure
  // here may be gone by then, as when the file is an include made meanwhile.
  if (!file) return std::nullopt;
  FileSource source(*file);
  std::optional<ReadsMade> made = of(source, file->identity(), mostBytes);
  file->discard();
  return made;
}

std::optional<ReadsMade> ReadsMade::of(ReadSource& file, const platform::FileIdentity& identity,
                                       std::size_t mostBytes) {
  const std::optional<std::uint64_t> size = file.sizeAtOpening();
  if (size && *size > mostBytes) return std::nullopt;
  ReadsMade made;
  made.identity_ = identity;
  // Room for the bytes the size at opening promises and for the read that
  // finds the end, grown only if the file grows.
  std::size_t room = static_cast<std::size_t>(size.value_or(0)) + kReadSize;
  made.bytes_.resize(room);
  std::size_t total = 0;
  for (;;) {
    if (room - total < kReadSize) {
      if (room >= mostBytes + kReadSize) return std::nullopt;
      room = std::min(room * 2, mostBytes + kReadSize);
      made.bytes_.resize(room);
    }
    Result<std::size_t> got = file.read(made.bytes_.data() + total, kReadSize);
    if (!got) {
      made.failure_ = got.failure();
      break;
    }
    made.sizes_.push_back(*got);
    if (*got == 0) break;
    total += *got;
  }
  made.bytes_.resize(total);
  return made;
}

Result<std::size_t> ReadsMade::read(unsigned char* into, std::size_t size) {
  if (nextRead_ == sizes_.size()) {
    if (failure_) return *failure_;
    return std::size_t{0};
  }
  const std::size_t whole = sizes_[nextRead_];
  const std::size_t given = std::min(size, whole - takenOfRead_);
  if (given > 0) std::memcpy(into, bytes_.data() + nextByte_, given);
  nextByte_ += given;
  takenOfRead_ += given;
  if (takenOfRead_ == whole) {
    ++nextRead_;
    takenOfRead_ = 0;
  }
  return given;
}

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
