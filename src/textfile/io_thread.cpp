#include "textfile/io_thread.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <system_error>

namespace tintgrove {

namespace {

// Whether `count` is at or behind `now`, on counts that may wrap.
bool reached(std::uint32_t now, std::uint32_t count) {
  return static_cast<std::int32_t>(now - count) >= 0;
}

}  // namespace

SlotRing::SlotRing(std::size_t slotSize)
    : slotSize_(slotSize),
      bytes_(new unsigned char[kSlots * slotSize]),
      sizes_(new std::size_t[kSlots]()) {}

void SlotRing::filled(std::uint32_t n) {
  filled_.store(n + 1);
  if (emptierWaits_.load() && n + 1 == emptierWants_.load()) {
    const std::lock_guard<std::mutex> lock(mutex_);
    emptierWakes_.notify_one();
  }
}

void SlotRing::emptied(std::uint32_t n) {
  emptied_.store(n + 1);
  if (fillerWaits_.load() && n + 1 == fillerWants_.load()) {
    const std::lock_guard<std::mutex> lock(mutex_);
    fillerWakes_.notify_one();
  }
}

void SlotRing::end() {
  ended_.store(true);
  const std::lock_guard<std::mutex> lock(mutex_);
  emptierWakes_.notify_one();
}

void SlotRing::stop() {
  stop_.store(true);
  const std::lock_guard<std::mutex> lock(mutex_);
  fillerWakes_.notify_one();
  emptierWakes_.notify_one();
}

bool SlotRing::waitForEmptied(std::uint32_t count) {
  // The wanted count, then the flag, then the count looked at again: the
  // emptier stores its count before it looks at the flag.
  std::unique_lock<std::mutex> lock(mutex_);
  fillerWants_.store(count);
  fillerWaits_.store(true);
  // An emptier asleep until half a ring is filled takes what there is now:
  // the filler waits for it.
  emptierWakes_.notify_one();
  fillerWakes_.wait(lock,
                    [&] { return stop_.load() || reached(emptiedSeen_ = emptied_.load(), count); });
  fillerWaits_.store(false);
  return !stop_.load();
}

bool SlotRing::waitForFilledSlowly(std::uint32_t n) {
  std::unique_lock<std::mutex> lock(mutex_);
  emptierWants_.store(n + kBatch);
  emptierWaits_.store(true);
  emptierWakes_.wait(lock, [&] {
    const std::uint32_t filled = filledSeen_ = filled_.load();
    return stop_.load() || ended_.load() || reached(filled, n + kBatch) ||
           (fillerWaits_.load() && filled != n);
  });
  emptierWaits_.store(false);
  return !stop_.load() && (filledSeen_ = filled_.load()) != n;
}

// ---- ReadAhead ----

namespace {

// The whole reads from `offset` on that a file of `size` bytes holds; few
// enough that their numbers never wrap.
std::uint32_t sharedReads(std::optional<std::uint64_t> size, std::uint64_t offset,
                          std::size_t readSize) {
  if (!size || *size <= offset || readSize == 0) return 0;
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>((*size - offset) / readSize, std::uint64_t{1} << 30));
}

}  // namespace

ReadAhead::ReadAhead(std::unique_ptr<ReadSource> owned, ReadSource& source, std::size_t readSize,
                     std::size_t slack, std::uint64_t offset)
    : owned_(std::move(owned)),
      source_(source),
      readSize_(readSize),
      slotSize_(readSize + slack),
      offset_(offset),
      shared_(sharedReads(source.sizeAtOpening(), offset, readSize)),
      bytes_(new unsigned char[kSlots * slotSize_]),
      slots_(new Slot[kSlots]),
      stamps_(new std::atomic<std::uint64_t>[kSlots]()),
      cut_(shared_),
      inTurn_(shared_ == 0),
      thread_(&ReadAhead::readAll, this) {}

std::unique_ptr<ReadAhead> ReadAhead::make(std::unique_ptr<ReadSource> owned, ReadSource& source,
                                           std::size_t readSize, std::size_t slack,
                                           std::uint64_t offset) {
  try {
    return std::unique_ptr<ReadAhead>(
        new ReadAhead(std::move(owned), source, readSize, slack, offset));
  } catch (const std::bad_alloc&) {
  } catch (const std::system_error&) {
  }
  return nullptr;
}

std::unique_ptr<ReadAhead> ReadAhead::start(platform::File& file, std::size_t readSize,
                                            std::size_t slack, std::uint64_t offset) {
  std::unique_ptr<ReadSource> source(new (std::nothrow) FileSource(file));
  if (!source) return nullptr;
  ReadSource& reads = *source;
  return make(std::move(source), reads, readSize, slack, offset);
}

std::unique_ptr<ReadAhead> ReadAhead::start(ReadSource& source, std::size_t readSize,
                                            std::size_t slack, std::uint64_t offset) {
  return make(nullptr, source, readSize, slack, offset);
}

ReadAhead::~ReadAhead() {
  stop_.store(true);
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    threadWakes_.notify_one();
    readerWakes_.notify_one();
  }
  thread_.join();
}

void ReadAhead::readInto(std::uint32_t n, std::uint64_t offset, bool atOffset) {
  unsigned char* const into = bytes_.get() + (n % kSlots) * slotSize_;
  Result<std::size_t> got =
      atOffset ? source_.readAt(offset, into, readSize_) : source_.read(into, readSize_);
  Slot& slot = slots_[n % kSlots];
  slot.size = got ? *got : 0;
  slot.failure.reset();
  if (!got) slot.failure = got.failure();
}

void ReadAhead::publish(std::uint32_t n, std::uint64_t stamp) {
  stamps_[n % kSlots].store(stamp);
  if (readerWaits_.load() && readerWants_.load() == stamp) {
    const std::lock_guard<std::mutex> lock(mutex_);
    readerWakes_.notify_one();
  }
}

void ReadAhead::makeShared(std::uint32_t n) {
  // Past a cut made meanwhile the read would be dropped: it is not made.
  if (n < cut_.load()) {
    readInto(n, offset_ + std::uint64_t{n} * readSize_, true);
    if (slots_[n % kSlots].size != readSize_) {
      std::uint32_t cut = cut_.load();
      while (n < cut && !cut_.compare_exchange_weak(cut, n)) {
      }
    }
    publish(n, stampOf(n, true));
  }
  finished_.fetch_add(1);
}

bool ReadAhead::helpOnce() {
  std::uint32_t n = claimed_.load();
  do {
    if (n >= cut_.load() || n - emptied_.load() >= kSlots) return false;
  } while (!claimed_.compare_exchange_weak(n, n + 1));
  makeShared(n);
  return true;
}

bool ReadAhead::readShared() {
  for (;;) {
    std::uint32_t n = claimed_.load();
    do {
      if (n >= cut_.load()) return true;
    } while (!claimed_.compare_exchange_weak(n, n + 1));
    if (!waitForRoom(n)) {
      finished_.fetch_add(1);
      return false;
    }
    makeShared(n);
  }
}

bool ReadAhead::waitForRoom(std::uint32_t n) {
  if (n - emptied_.load() < kSlots) return !stop_.load();
  // Asleep until half the ring is free: a wake costs a system call.
  const std::uint32_t wanted = n - kSlots + SlotRing::kBatch;
  std::unique_lock<std::mutex> lock(mutex_);
  threadWants_.store(wanted);
  threadWaits_.store(true);
  threadWakes_.wait(lock, [&] { return stop_.load() || reached(emptied_.load(), wanted); });
  threadWaits_.store(false);
  return !stop_.load();
}

bool ReadAhead::waitForStamp(std::uint32_t n, std::uint64_t stamp) {
  std::unique_lock<std::mutex> lock(mutex_);
  readerWants_.store(stamp);
  readerWaits_.store(true);
  readerWakes_.wait(lock, [&] { return stop_.load() || stamps_[n % kSlots].load() == stamp; });
  readerWaits_.store(false);
  return !stop_.load();
}

void ReadAhead::readAll() {
  if (!readShared()) return;
  // The reads in turn go into the slots of shared reads dropped after a
  // cut: only once every shared read begun has ended, on either side.
  for (int looks = 0; finished_.load() != claimed_.load(); ++looks) {
    if (stop_.load()) return;
    // A read takes microseconds, unless its file system is slow.
    if (looks < 1000) {
      std::this_thread::yield();
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  std::uint32_t n = cut_.load();
  std::uint64_t offset = offset_ + std::uint64_t{n} * readSize_;
  if (n < shared_) {
    // The shared read that gave less: the data ends with it (nothing, or a
    // failure), or goes on from where it ended.
    const Slot& cut = slots_[n % kSlots];
    if (cut.size == 0) return;
    offset += cut.size;
    ++n;
  }
  // Where nothing was read at an offset, the file position is where the
  // reads in turn begin.
  const bool atOffset = shared_ > 0;
  for (;; ++n) {
    if (!waitForRoom(n)) return;
    readInto(n, offset, atOffset);
    const Slot& slot = slots_[n % kSlots];
    const bool more = slot.size > 0;
    offset += slot.size;
    publish(n, stampOf(n, false));
    if (!more) return;
  }
}

ReadAhead::Bytes ReadAhead::next() {
  if (atEnd_) return {};
  if (taken_ != 0) {
    emptied_.store(taken_);
    if (threadWaits_.load() && taken_ == threadWants_.load()) {
      const std::lock_guard<std::mutex> lock(mutex_);
      threadWakes_.notify_one();
    }
  }
  const std::uint32_t n = taken_;
  const std::uint64_t stamp = stampOf(n, !inTurn_);
  while (stamps_[n % kSlots].load() != stamp) {
    // Rather than wait, the next read not yet begun.
    if (!inTurn_ && helpOnce()) continue;
    if (!waitForStamp(n, stamp)) {
      atEnd_ = true;
      return {};
    }
  }
  ++taken_;
  const Slot& slot = slots_[n % kSlots];
  // After the last shared read, or one that gave less, come the reads in
  // turn.
  if (!inTurn_ && (slot.size != readSize_ || taken_ == shared_)) inTurn_ = true;
  if (slot.size == 0) {
    failure_ = slot.failure;
    atEnd_ = true;
    return {};
  }
  return {bytes_.get() + (n % kSlots) * slotSize_, slot.size};
}

// ---- WriteBehind ----

WriteBehind::WriteBehind(platform::File& file, std::size_t slotSize)
    : file_(file), ring_(slotSize), thread_(&WriteBehind::writeAll, this) {}

std::unique_ptr<WriteBehind> WriteBehind::start(platform::File& file, std::size_t slotSize) {
  try {
    return std::unique_ptr<WriteBehind>(new WriteBehind(file, slotSize));
  } catch (const std::bad_alloc&) {
  } catch (const std::system_error&) {
  }
  return nullptr;
}

WriteBehind::~WriteBehind() {
  if (!thread_.joinable()) return;
  ring_.stop();
  thread_.join();
}

void WriteBehind::writeAll() {
  for (std::uint32_t n = 0; ring_.waitForFilled(n); ++n) {
    // After a failure the rest would land out of order: nothing more goes.
    if (!failed_.load(std::memory_order_relaxed)) {
      if (Result<void> written = file_.write(ring_.slot(n), ring_.size(n)); !written) {
        failure_ = written.failure();
        failed_.store(true);
      }
    }
    ring_.emptied(n);
  }
}

unsigned char* WriteBehind::handOver(std::size_t size) {
  ring_.size(handed_) = size;
  ring_.filled(handed_);
  ++handed_;
  // Only this side stops the ring, in its end: it is never stopped here.
  (void)ring_.waitForRoom(handed_);
  return ring_.slot(handed_);
}

Result<void> WriteBehind::write(const unsigned char* bytes, std::size_t size) {
  (void)ring_.waitUntilEmptied(handed_);
  if (failed_.load()) return *failure_;
  return file_.write(bytes, size);
}

Result<void> WriteBehind::finish() {
  ring_.end();
  thread_.join();
  if (failure_) return *failure_;
  return {};
}

}  // namespace tintgrove
