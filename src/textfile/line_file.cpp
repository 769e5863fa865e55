#include "textfile/line_file.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "textfile/platform/code_page.h"
#include "textfile/platform/platform_file.h"
#include "textfile/io_thread.h"

namespace tintgrove {

namespace {

// When reading, the byte behind the data in the buffer is a terminator of
// our own, so that the search for line ends needs no test for the end, and
// more bytes follow it, so that the 64 bytes looked at together from
// anywhere up to it stay in the buffer. A NUL rather than an LF: a CR that is the last byte of the
// data is then never taken for the start of a CR LF.
constexpr unsigned char kSentinel = 0;
constexpr std::size_t kBehindData = lineEnds::kSpan;
// Reads made ahead are the reads this buffer would have made.
static_assert(ReadsMade::kReadSize == LineFile::fileBufferSize);
static_assert(kBehindData >= 1 + lineEnds::kStep && kBehindData >= 1 + 8);

// Reads or writes of a file (256 KiB) before the rest are made on a second
// thread.
constexpr std::size_t kCallsBeforeSecondThread = 64;
constexpr std::size_t kLinesPerReadWorthReadingAhead = 16;

}  // namespace

struct LineFile::Open {
  enum class Mode { reading, writing };

  platform::File file;
  // Reading: the file's reads, made ahead through to its end, in its place.
  std::optional<ReadsMade> made;
  Mode mode = Mode::reading;
  std::unique_ptr<unsigned char[]> buffer;  // null: work unbuffered
  // Where the buffered bytes lie: the buffer's own, or a ring's once a long
  // file is read or written on a second thread (after `file`, so that the
  // thread goes first).
  unsigned char* data = nullptr;
  std::unique_ptr<ReadAhead> ahead;
  std::unique_ptr<WriteBehind> behind;
  std::size_t calls = 0;        // reads or writes made by this thread
  std::uint64_t bytesRead = 0;  // by these reads
  std::size_t bufferSize = 0;
  std::size_t next = 0;            // reading: first unread byte
  std::size_t filled = 0;          // reading: end of the unread bytes; writing: pending
  Text path;                       // named by its failures
  std::optional<Failure> failure;  // of the first failed read or write
  std::string encoded;             // reused from line to line
  unsigned char single = 0;        // unbuffered reading: the part readLineBytes shows
  bool nulEnded = false;           // reading: readLineBytes's last line ended by a NUL

  bool reading() const { return mode == Mode::reading; }

  // Reading: the next byte, or -1 when there is none.
  int takeByte() {
    if (next < filled) return data[next++];
    if (!buffer) {
      unsigned char byte;
      return readFromFile(&byte, 1) == 1 ? byte : -1;
    }
    if (!refill()) return -1;
    return data[next++];
  }

  // Up to `size` bytes from the platform file; 0 at the end of the data and
  // after a failed read, which is kept: nothing more is read then, so every
  // reading loop ends, and the failure is given where the reading ends.
  std::size_t readFromFile(unsigned char* into, std::size_t size) {
    if (failure) return 0;
    Result<std::size_t> got = made ? made->read(into, size) : file.read(into, size);
    if (got) return *got;
    fail(got.failure());
    return 0;
  }

  void fail(const Failure& failed) { failure = Failure{failed.kind, failed.step, path}; }

  // False at the end of the data. A CR that ended the last data and an LF
  // that starts the new are one terminator: the LF is passed over here, the
  // one place that sees both.
  bool refill() {
    do {
      const bool afterCr = filled > 0 && data[filled - 1] == 13;
      if (ahead) {
        const ReadAhead::Bytes got = ahead->next();
        data = got.data != nullptr ? got.data : buffer.get();
        filled = got.size;
        if (got.size == 0 && ahead->failure() && !failure) fail(*ahead->failure());
      } else {
        filled = readFromFile(buffer.get(), bufferSize);
        ++calls;
        bytesRead += filled;
      }
      data[filled] = kSentinel;
      next = afterCr && filled > 0 && data[0] == 10 ? 1 : 0;
    } while (filled > 0 && next == filled);
    return filled > 0;
  }

  // A file read through to its end, or written, goes on on a second thread
  // once it has proved long; a short one, most files, pays nothing for one.
  // Read ahead only where the reader has work on many lines: one that runs
  // over long lines keeps up with the reads on its own, and handing the
  // bytes from core to core would cost it more than it saves.
  void readAheadWhenLong(std::size_t lines) {
    if (!ahead && !made && !failure && calls == kCallsBeforeSecondThread &&
        lines >= kLinesPerReadWorthReadingAhead * calls) {
      ahead = ReadAhead::start(file, bufferSize, kBehindData, bytesRead);
    }
  }
  void writeBehindWhenLong() {
    if (!behind && !failure && calls == kCallsBeforeSecondThread) {
      behind = WriteBehind::start(file, bufferSize + kBehindData);
      if (behind) data = behind->buffer();
    }
  }

  // Only ever called right after a successful takeByte. A descriptor that
  // cannot seek loses the byte; reading goes on.
  void putBack() {
    if (buffer) {
      --next;
    } else {
      (void)file.seekBackOne();
    }
  }

  // After a CR: an LF right after it belongs to the same terminator.
  void skipLineFeed() {
    const int after = takeByte();
    if (after >= 0 && after != 10) putBack();
  }

  void passOn(const unsigned char* bytes, std::size_t size) {
    // After a failure the rest would land out of order: nothing more goes.
    if (size == 0 || failure) return;
    Result<void> written = behind ? behind->write(bytes, size) : file.write(bytes, size);
    if (!written) fail(written.failure());
  }

  void flushPending() {
    if (behind) {
      if (filled > 0 && !failure) data = behind->handOver(filled);
      filled = 0;
      return;
    }
    if (filled > 0) ++calls;
    passOn(data, filled);
    filled = 0;
    writeBehindWhenLong();
  }

  // Every write made; the first failure of one.
  void finishWriting() {
    if (!behind) return;
    if (Result<void> written = behind->finish(); !written && !failure) fail(written.failure());
    behind.reset();
  }

  void writePiece(const unsigned char* bytes, std::size_t size) {
    if (!buffer) {
      passOn(bytes, size);
      return;
    }
    if (filled + size >= bufferSize) flushPending();
    if (size >= bufferSize) {
      passOn(bytes, size);
    } else {
      std::memcpy(data + filled, bytes, size);
      filled += size;
    }
  }
};

LineFile::LineFile(std::unique_ptr<Open> open) : open_(std::move(open)) {}

LineFile::LineFile(LineFile&& other) noexcept
    : open_(std::move(other.open_)), madeOnlyANewName_(other.madeOnlyANewName_) {}

LineFile& LineFile::operator=(LineFile&& other) noexcept {
  if (this != &other) {
    (void)finish(false);
    open_ = std::move(other.open_);
    madeOnlyANewName_ = other.madeOnlyANewName_;
  }
  return *this;
}

LineFile::~LineFile() { (void)finish(false); }

Result<LineFile> LineFile::open(TextView path, bool writing, std::size_t bufferSize,
                                std::span<const platform::SourceFile> sources,
                                std::optional<ReadsMade> reads) {
  // Memory that runs out anywhere in an open, the system's part of it too,
  // is that open's failure.
  try {
    platform::File file;
    // Reads made ahead were made from an open of their own.
    if (!reads) {
      Result<platform::File> opened = writing ? platform::File::createForWriting(path, sources)
                                              : platform::File::openForReading(path);
      if (!opened) return opened.failure();
      file = std::move(*opened);
    }
    auto open = std::make_unique<Open>();
    open->mode = writing ? Open::Mode::writing : Open::Mode::reading;
    if (bufferSize > 0) {
      // Without its buffer the file still works, a byte at a time.
      open->buffer.reset(new (std::nothrow) unsigned char[bufferSize + kBehindData]());
      if (open->buffer) open->bufferSize = bufferSize;
    }
    open->data = open->buffer.get();
    open->path = Text(path);
    open->file = std::move(file);
    open->made = std::move(reads);
    return LineFile(std::move(open));
  } catch (const std::bad_alloc&) {
    // The file goes unkept: a new version is discarded.
    return Failure{FileProblem::notEnoughMemory, Step::open, {}};
  }
}

Result<LineFile> LineFile::openForReading(TextView path, std::size_t bufferSize) {
  return open(path, false, bufferSize);
}

Result<LineFile> LineFile::openForReading(TextView path, ReadsMade reads) {
  return open(path, false, fileBufferSize, {}, std::move(reads));
}

Result<LineFile> LineFile::createForWriting(TextView path, std::size_t bufferSize) {
  return open(path, true, bufferSize);
}

Result<LineFile> LineFile::createForWriting(TextView path,
                                            std::span<const platform::SourceFile> sources) {
  return open(path, true, fileBufferSize, sources);
}

// Closes the file; one being written takes the old one's place only when
// `keep` and every write went through.
Result<void> LineFile::finish(bool keep) {
  if (!open_) return Failure{};
  const std::unique_ptr<Open> open = std::move(open_);
  // The file is this thread's again: a write not made yet is not made.
  open->ahead.reset();
  if (keep && !open->reading()) {
    open->flushPending();
    open->finishWriting();
  }
  open->behind.reset();
  if (!keep || open->reading() || open->failure) {
    open->file.discard();
    if (open->failure) return std::move(*open->failure);
    return {};
  }
  Result<void> committed = open->file.commit();
  if (!committed) open->fail(committed.failure());
  madeOnlyANewName_ = committed && open->file.madeOnlyANewName();
  if (open->failure) return std::move(*open->failure);
  return {};
}

Result<void> LineFile::readingEnded() const {
  if (open_ != nullptr && open_->failure) return *open_->failure;
  return {};
}

platform::FileIdentity LineFile::identity() const {
  if (open_ == nullptr) return platform::FileIdentity();
  return open_->made ? open_->made->identity() : open_->file.identity();
}

Result<bool> LineFile::atEnd() {
  if (!open_ || !open_->reading()) return true;
  if (open_->takeByte() < 0) {
    if (open_->failure) return *open_->failure;
    return true;
  }
  open_->putBack();
  return false;
}

Text LineFile::readLine() {
  Text line;
  readLine(line);
  return line;
}

void LineFile::readLine(Text& line) {
  if (readLinePart(line)) return;
  Text part;
  bool last = false;
  while (!last) {
    last = readLinePart(part);
    line += part;
  }
}

bool LineFile::readLinePart(Text& part) {
  ByteView bytes;
  const bool last = readLineBytes(bytes);
  platform::decodeAnsi(bytes.data(), bytes.size(), part);
  return last;
}

bool LineFile::readLineBytes(ByteView& part) {
  part = {};
  if (!open_ || !open_->reading()) return true;
  Open& f = *open_;
  f.nulEnded = false;
  if (!f.buffer) {
    const int byte = f.takeByte();
    f.nulEnded = byte == 0;
    if (byte < 0 || byte == 0 || byte == 10) return true;
    if (byte == 13) {
      f.skipLineFeed();
      return true;
    }
    f.single = static_cast<unsigned char>(byte);
    part = ByteView(&f.single, 1);
    return false;
  }
  if (f.next == f.filled && !f.refill()) return true;
  const unsigned char* begin = f.data + f.next;
  const unsigned char* end = f.data + f.filled;
  const unsigned char* stop = lineEnds::findTerminator(begin);
  part = ByteView(begin, stop);
  if (stop == end) {
    f.next = f.filled;
    return false;  // the line goes on after the next refill
  }
  f.nulEnded = *stop == 0;  // not the sentinel, which lies at `end`
  f.next = static_cast<std::size_t>(lineEnds::pastTerminator(stop) - f.data);
  return true;
}

bool LineFile::lineEndedByNul() const { return open_ != nullptr && open_->nulEnded; }

bool LineFile::readsThroughBuffer() const {
  return open_ != nullptr && open_->reading() && open_->buffer != nullptr;
}

Result<void> LineFile::readAllLinesInParts(LineSink& sink) {
  ByteView part;
  for (;;) {
    const Result<bool> end = atEnd();
    if (!end.ok() || *end) break;
    if (readLineBytes(part)) {
      sink.takeLine(part);
      continue;
    }
    bool last = false;
    sink.takePart(part, last);
    while (!last) {
      last = readLineBytes(part);
      sink.takePart(part, last);
    }
  }
  return readingEnded();
}

bool LineFile::bufferedBytes(ByteView& bytes, std::size_t lines) {
  Open& f = *open_;
  if (f.next == f.filled) {
    f.readAheadWhenLong(lines);
    if (!f.refill()) return false;
  }
  bytes = ByteView(f.data + f.next, f.data + f.filled);
  return true;
}

void LineFile::consumeUpTo(const unsigned char* at) {
  open_->next = static_cast<std::size_t>(at - open_->data);
}

void LineFile::writeLine(TextView text) {
  if (!open_ || open_->reading()) return;
  Open& f = *open_;
  if (!text.empty()) {
    platform::encodeAnsi(text, f.encoded);
    f.writePiece(reinterpret_cast<const unsigned char*>(f.encoded.data()), f.encoded.size());
  }
  static const unsigned char lineEnd[] = {13, 10};
  f.writePiece(lineEnd, sizeof lineEnd);
}

void LineFile::writeLineBytes(ByteView bytes) {
  if (!open_ || open_->reading()) return;
  Open& f = *open_;
  f.writePiece(bytes.data(), bytes.size());
  static const unsigned char lineEnd[] = {13, 10};
  f.writePiece(lineEnd, sizeof lineEnd);
}

std::span<unsigned char> LineFile::lineRoom() {
  if (!open_ || open_->reading() || !open_->buffer) return {};
  Open& f = *open_;
  // Pending bytes stay below bufferSize (writePiece), and the 8 bytes behind
  // the room lie in kBehindData.
  return {f.data + f.filled, f.bufferSize - 1 - f.filled};
}

void LineFile::tookLines(std::size_t size) {
  if (size != 0) open_->filled += size;
}

bool LineFile::writesSucceeded() const {
  return open_ != nullptr && !open_->failure && !(open_->behind && open_->behind->failed());
}

Result<void> LineFile::close() { return finish(true); }

void LineFile::abandon() { (void)finish(false); }

}  // namespace tintgrove
