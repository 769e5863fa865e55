#include "textfile/io_thread.h"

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

ReadAhead::ReadAhead(platform::File& file, std::size_t readSize, std::size_t slack)
    : file_(file),
      readSize_(readSize),
      ring_(readSize + slack),
      thread_(&ReadAhead::readAll, this) {}

std::unique_ptr<ReadAhead> ReadAhead::start(platform::File& file, std::size_t readSize,
                                            std::size_t slack) {
  try {
    return std::unique_ptr<ReadAhead>(new ReadAhead(file, readSize, slack));
  } catch (const std::bad_alloc&) {
  } catch (const std::system_error&) {
  }
  return nullptr;
}

ReadAhead::~ReadAhead() {
  ring_.stop();
  thread_.join();
}

void ReadAhead::readAll() {
  for (std::uint32_t n = 0; ring_.waitForRoom(n); ++n) {
    Result<std::size_t> got = file_.read(ring_.slot(n), readSize_);
    if (!got) failure_ = got.failure();
    if (!got || *got == 0) break;
    ring_.size(n) = *got;
    ring_.filled(n);
  }
  ring_.end();
}

ReadAhead::Bytes ReadAhead::next() {
  if (atEnd_) return {};
  if (taken_ != 0) ring_.emptied(taken_ - 1);
  if (!ring_.waitForFilled(taken_)) {
    atEnd_ = true;
    return {};
  }
  const std::uint32_t n = taken_++;
  return {ring_.slot(n), ring_.size(n)};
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
