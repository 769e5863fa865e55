// A long file's reads or writes made on a second thread, while the program
// works on the bytes before or after them: the same calls as it would have
// made itself, in the same order and of the same sizes, through a ring of
// buffers. A long file then costs its calls or the program's work,
// whichever takes longer, not both.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "textfile/base/result.h"
#include "textfile/platform/platform_file.h"

namespace tintgrove {

// Buffers handed from the side that fills them to the side that empties
// them, in turn, each numbered from 0 on. Each side waits only when it has
// run out, and if that lasts it sleeps until half the ring is ready for it:
// a wake costs a system call.
class SlotRing {
 public:
  static constexpr std::uint32_t kSlots = 64;
  static constexpr std::uint32_t kBatch = kSlots / 2;

  // Each slot holds `slotSize` bytes; throws std::bad_alloc.
  explicit SlotRing(std::size_t slotSize);

  unsigned char* slot(std::uint32_t n) { return bytes_.get() + (n % kSlots) * slotSize_; }
  std::size_t& size(std::uint32_t n) { return sizes_[n % kSlots]; }

  // The filling side. True once slot n may be filled; false when stopped.
  bool waitForRoom(std::uint32_t n) {
    return n - emptiedSeen_ < kSlots || n - (emptiedSeen_ = emptied_.load()) < kSlots ||
           waitForEmptied(n - kSlots + kBatch);
  }
  // True once the first `count` slots are emptied; false when stopped.
  bool waitUntilEmptied(std::uint32_t count) {
    return (emptiedSeen_ = emptied_.load()) == count || waitForEmptied(count);
  }
  // Slot n is filled (its bytes and its size).
  void filled(std::uint32_t n);
  // No slot is filled after those filled so far.
  void end();

  // The emptying side. True once slot n is filled; false when none will
  // be (the end, or stopped).
  bool waitForFilled(std::uint32_t n) {
    return filledSeen_ != n || (filledSeen_ = filled_.load()) != n || waitForFilledSlowly(n);
  }
  // Slot n is emptied and may be filled again.
  void emptied(std::uint32_t n);

  // Either side: the other waits no more, and neither fills nor empties.
  void stop();

 private:
  // Asleep until `count` slots are emptied; the emptier goes on with what
  // is filled meanwhile, however little.
  bool waitForEmptied(std::uint32_t count);
  bool waitForFilledSlowly(std::uint32_t n);

  const std::size_t slotSize_;
  std::unique_ptr<unsigned char[]> bytes_;
  std::unique_ptr<std::size_t[]> sizes_;

  // Counts from the start; every operation on them is sequentially
  // consistent, so that a side that raises its waiting flag and then looks
  // at the count, and the other that changes the count and then looks at
  // the flag, cannot both miss what the other did. Each side keeps what it
  // last saw of the other's count and looks again only when that has run
  // out, and each count has a cache line of its own: a look at a count the
  // other side keeps changing costs a transfer between the cores.
  alignas(64) std::atomic<std::uint32_t> filled_{0};
  std::uint32_t emptiedSeen_ = 0;  // the filler's
  alignas(64) std::atomic<std::uint32_t> emptied_{0};
  std::uint32_t filledSeen_ = 0;  // the emptier's
  alignas(64) std::atomic<bool> ended_{false};
  std::atomic<bool> stop_{false};

  std::mutex mutex_;
  std::condition_variable fillerWakes_, emptierWakes_;
  std::atomic<bool> fillerWaits_{false}, emptierWaits_{false};
  std::atomic<std::uint32_t> fillerWants_{0};   // the emptied_ it waits for
  std::atomic<std::uint32_t> emptierWants_{0};  // the filled_ it waits for
};

// What a ReadAhead reads: the platform's file, or a test's stand-in.
class ReadSource {
 public:
  virtual ~ReadSource() = default;
  // As platform::File's own (readAt from two threads at once).
  virtual Result<std::size_t> read(unsigned char* into, std::size_t size) = 0;
  virtual Result<std::size_t> readAt(std::uint64_t offset, unsigned char* into,
                                     std::size_t size) = 0;
  virtual std::optional<std::uint64_t> sizeAtOpening() const = 0;
};

// The platform's file as a ReadSource.
class FileSource final : public ReadSource {
 public:
  explicit FileSource(platform::File& file) : file_(file) {}
  Result<std::size_t> read(unsigned char* into, std::size_t size) override {
    return file_.read(into, size);
  }
  Result<std::size_t> readAt(std::uint64_t offset, unsigned char* into, std::size_t size) override {
    return file_.readAt(offset, into, size);
  }
  std::optional<std::uint64_t> sizeAtOpening() const override { return file_.sizeAtOpening(); }

 private:
  platform::File& file_;
};

// Reads a file ahead of its reader: `readSize` bytes a read until a read
// gives nothing or fails, the bytes given in the file's order as plain
// reads would give them.
//
// Where the file can be read at offsets, the whole reads that its size at
// opening holds are shared: the second thread makes them in turn, and the
// reader, rather than wait for the one it needs, makes the next one not yet
// begun itself. Two cores then make them, each read still of `readSize`
// bytes. A shared read that gives less (the file shrank, or its file system
// gives short reads) ends the sharing there: the shared reads after it are
// dropped, and the rest is read in turn from where that one ended, as are
// the bytes past the size at opening.
class ReadAhead {
 public:
  // The file is the thread's alone until this goes; `offset` bytes of it
  // are read already. Null where the thread or the ring cannot be had: the
  // caller reads on its own then.
  static std::unique_ptr<ReadAhead> start(platform::File& file, std::size_t readSize,
                                          std::size_t slack, std::uint64_t offset);
  static std::unique_ptr<ReadAhead> start(ReadSource& source, std::size_t readSize,
                                          std::size_t slack, std::uint64_t offset);
  ~ReadAhead();  // stops the reading, waits for the thread
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  struct Bytes {
    unsigned char* data = nullptr;  // `slack` writable bytes follow the `size` read
    std::size_t size = 0;
  };
  // The next read's bytes, the last ones given back; none at the end of the
  // data, after a failed read too, and at every call after.
  Bytes next();
  // The failed read that ended the data, once next() has given its end.
  const std::optional<Failure>& failure() const { return failure_; }

 private:
  static constexpr std::uint32_t kSlots = SlotRing::kSlots;

  ReadAhead(std::unique_ptr<ReadSource> owned, ReadSource& source, std::size_t readSize,
            std::size_t slack, std::uint64_t offset);
  static std::unique_ptr<ReadAhead> make(std::unique_ptr<ReadSource> owned, ReadSource& source,
                                         std::size_t readSize, std::size_t slack,
                                         std::uint64_t offset);
  void readAll();  // the thread's work

  // One read into its slot, made by either side; each slot holds one read
  // at a time, numbered from 0 on.
  void readInto(std::uint32_t n, std::uint64_t offset, bool atOffset);
  // Shared read n, claimed by the caller, once its slot is free.
  void makeShared(std::uint32_t n);
  // Makes the next shared read not yet begun, if the ring has room for it:
  // the reader's help. False when there is none to make.
  bool helpOnce();
  // The thread's: claims and makes the shared reads in turn until none is
  // left. False when stopped.
  bool readShared();
  // The thread's: waits until slot n may be filled. False when stopped.
  bool waitForRoom(std::uint32_t n);
  // Slot n holds read n now.
  void publish(std::uint32_t n, std::uint64_t stamp);
  // The reader's: waits until slot n holds `stamp`. False when stopped.
  bool waitForStamp(std::uint32_t n, std::uint64_t stamp);

  // What read n's stamp is, once its slot holds it: a shared read's and a
  // read in turn after them differ, so that a dropped shared read is never
  // taken for the one made in its place.
  static std::uint64_t stampOf(std::uint32_t n, bool shared) {
    return (std::uint64_t{n} + 1) | (shared ? 0 : std::uint64_t{1} << 32);
  }

  std::unique_ptr<ReadSource> owned_;  // where made from a platform::File
  ReadSource& source_;
  const std::size_t readSize_;
  const std::size_t slotSize_;
  const std::uint64_t offset_;  // where the first read starts
  const std::uint32_t shared_;  // the shared reads: whole reads within the size
  std::unique_ptr<unsigned char[]> bytes_;
  struct Slot {
    std::size_t size = 0;
    std::optional<Failure> failure;
  };
  std::unique_ptr<Slot[]> slots_;
  std::unique_ptr<std::atomic<std::uint64_t>[]> stamps_;

  // Sequentially consistent throughout, as in SlotRing.
  alignas(64) std::atomic<std::uint32_t> claimed_{0};  // shared reads begun
  std::atomic<std::uint32_t> finished_{0};             // shared reads ended
  // The first shared read that gave less than readSize_, or shared_.
  std::atomic<std::uint32_t> cut_;
  alignas(64) std::atomic<std::uint32_t> emptied_{0};  // reads given back
  alignas(64) std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable threadWakes_, readerWakes_;
  std::atomic<bool> threadWaits_{false}, readerWaits_{false};
  std::atomic<std::uint32_t> threadWants_{0};  // the emptied_ it waits for
  std::atomic<std::uint64_t> readerWants_{0};  // the stamp it waits for

  // The reader's own.
  std::optional<Failure> failure_;
  std::uint32_t taken_ = 0;  // reads given out
  bool inTurn_ = false;      // past the shared reads
  bool atEnd_ = false;       // the end was given
  std::thread thread_;       // last: started once the rest is there
};

// Writes a file behind its writer: each buffer handed over becomes one
// write, in turn, until one fails; nothing is written after that.
class WriteBehind {
 public:
  // The file is the thread's alone until finish() or the end of this, but
  // for write(). Null where the thread or the ring cannot be had.
  static std::unique_ptr<WriteBehind> start(platform::File& file, std::size_t slotSize);
  ~WriteBehind();  // stops: what is not written yet is not
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // The buffer to fill now, of `slotSize` bytes.
  unsigned char* buffer() { return ring_.slot(handed_); }
  // Its first `size` bytes become the next write; gives the next buffer.
  unsigned char* handOver(std::size_t size);
  // Bytes of any size written here, once everything handed over is.
  Result<void> write(const unsigned char* bytes, std::size_t size);
  // Waits until everything handed over is written; the first failed write.
  Result<void> finish();
  // Whether a write has failed so far.
  bool failed() const { return failed_.load(); }

 private:
  WriteBehind(platform::File& file, std::size_t slotSize);
  void writeAll();  // the thread's work

  platform::File& file_;
  SlotRing ring_;
  std::optional<Failure> failure_;  // the thread's, seen once it has ended
  std::atomic<bool> failed_{false};
  std::uint32_t handed_ = 0;  // the writer's: buffers handed over
  std::thread thread_;        // last: started once the rest is there
};

}  // namespace tintgrove
