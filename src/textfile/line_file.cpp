#include "textfile/line_file.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "textfile/platform_file.h"

namespace tintgrove {

namespace {

// When reading, the byte behind the data in the buffer is a terminator of
// our own, so that the search for line ends needs no test for the end, and
// more bytes follow it, so that a 16-byte load anywhere up to it stays in
// the buffer. A NUL rather than an LF: a CR that is the last byte of the
// data is then never taken for the start of a CR LF.
constexpr unsigned char kSentinel = 0;
constexpr std::size_t kStep = 16;
constexpr std::size_t kBehindData = 1 + kStep;

}  // namespace

struct LineFile::Open {
  enum class Mode { reading, writing };

  platform::FileId file = platform::kNoFile;
  Mode mode = Mode::reading;
  std::unique_ptr<unsigned char[]> buffer;  // null: work unbuffered
  std::size_t bufferSize = 0;
  std::size_t next = 0;    // reading: first unread byte
  std::size_t filled = 0;  // reading: end of the unread bytes; writing: pending
  bool writeFailed = false;
  FileProblem problem = FileProblem::none;  // of the first failed write
  std::string encoded;  // reused from line to line
  unsigned char single = 0;  // unbuffered reading: the part readLineBytes shows
  // A line ended with the CR that was the buffer's last byte. Its LF, if any,
  // is skipped by the next refill rather than at once, which would overwrite
  // the line's bytes while the caller still looks at them.
  bool lineFeedMayFollow = false;

  bool reading() const { return mode == Mode::reading; }

  // Reading: the next byte, or -1 when there is none.
  int takeByte() {
    if (next < filled) return buffer[next++];
    if (!buffer) {
      unsigned char byte;
      return platform::readBytes(file, &byte, 1) == 1 ? byte : -1;
    }
    if (!refill()) return -1;
    return buffer[next++];
  }

  // False at the end of the data.
  bool refill() {
    do {
      filled = platform::readBytes(file, buffer.get(), bufferSize);
      buffer[filled] = kSentinel;
      next = 0;
      // The CR that ended the last buffer and an LF that starts this one are
      // one terminator.
      if (lineFeedMayFollow && filled > 0 && buffer[0] == 10) next = 1;
      lineFeedMayFollow = false;
    } while (filled > 0 && next == filled);
    return filled > 0;
  }

  // Where reading goes on after the terminator at `stop` in the buffer,
  // whose data end at `end`: a CR takes an LF right after it along, or, as
  // the last byte of the data, leaves an LF to the next refill.
  const unsigned char* pastTerminator(const unsigned char* stop, const unsigned char* end) {
    const unsigned char* after = stop + 1;
    if (*stop == 13) {
      if (after == end) {
        lineFeedMayFollow = true;
      } else if (*after == 10) {
        ++after;
      }
    }
    return after;
  }

  // Hands `sink` every line that ends in the buffer from `begin` on, and
  // returns where the rest starts, a line that goes on after the next
  // refill (`end` when there is none). The terminators are found 16 bytes
  // at a time and taken in order; the LF of a CR LF lies before the next
  // line's start and is passed over, and the kSentinel at `end` stops the
  // walk.
  const unsigned char* walkLines(const unsigned char* begin, const unsigned char* end,
                                 LineSink& sink);

  // Only ever called right after a successful takeByte. A descriptor that
  // cannot seek loses the byte; reading goes on.
  void putBack() {
    if (buffer) {
      --next;
    } else {
      (void)platform::seekBackOne(file);
    }
  }

  // After a CR: an LF right after it belongs to the same terminator.
  void skipLineFeed() {
    const int after = takeByte();
    if (after >= 0 && after != 10) putBack();
  }

  void passOn(const unsigned char* bytes, std::size_t size) {
    // After a failure the rest would land out of order: nothing more goes.
    if (size > 0 && !writeFailed && !platform::writeBytes(file, bytes, size, problem)) {
      writeFailed = true;
    }
  }

  void flushPending() {
    passOn(buffer.get(), filled);
    filled = 0;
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
      std::memcpy(buffer.get() + filled, bytes, size);
      filled += size;
    }
  }
};

namespace {

// Sixteen bytes looked at together; GCC and Clang turn each operation on
// them into one vector instruction where the machine has them.
using Bytes16 = unsigned char __attribute__((vector_size(kStep)));
using Words16 = std::uint64_t __attribute__((vector_size(kStep)));

// The 16 bytes from p as two words in the bytes' order, with the high bit
// set of each byte below 14 (NUL, LF and CR among them) and every other bit
// clear. One test flags all three; the few other control bytes it flags are
// told apart by the caller.
Words16 lowByteFlags(const unsigned char* p) {
  Bytes16 bytes;
  std::memcpy(&bytes, p, sizeof bytes);
  return reinterpret_cast<Words16>(bytes < 14) & 0x8080808080808080u;
}

bool isTerminator(unsigned char byte) { return byte == 10 || byte == 13 || byte == 0; }

// The flags of a word in the bytes' order: where the first flagged byte lies
// in it, and the word without that flag.
std::size_t firstFlagged(std::uint64_t flags) {
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<unsigned>(std::countr_zero(flags)) / 8;
  } else {
    return static_cast<unsigned>(std::countl_zero(flags)) / 8;
  }
}
std::uint64_t withoutFirst(std::uint64_t flags) {
  if constexpr (std::endian::native == std::endian::little) {
    return flags & (flags - 1);
  } else {
    return flags & ~(std::uint64_t{1} << (63 - std::countl_zero(flags)));
  }
}

// The first byte from p on that ends a line (NUL, LF or CR): at the latest
// the kSentinel behind the data.
const unsigned char* findTerminator(const unsigned char* p) {
  for (;; p += kStep) {
    const Words16 flags = lowByteFlags(p);
    for (std::size_t half = 0; half < 2; ++half) {
      for (std::uint64_t left = flags[half]; left != 0; left = withoutFirst(left)) {
        const unsigned char* const byte = p + 8 * half + firstFlagged(left);
        if (isTerminator(*byte)) return byte;
      }
    }
  }
}

}  // namespace

LineFile::LineFile(std::unique_ptr<Open> open) : open_(std::move(open)) {}

LineFile::LineFile(FileProblem problem)
    : problem_(problem == FileProblem::none ? FileProblem::other : problem) {}

LineFile::LineFile(LineFile&& other) noexcept
    : open_(std::move(other.open_)), problem_(other.problem_) {}

LineFile& LineFile::operator=(LineFile&& other) noexcept {
  if (this != &other) {
    finish(false);
    open_ = std::move(other.open_);
    problem_ = other.problem_;
  }
  return *this;
}

LineFile::~LineFile() { finish(false); }

namespace {

std::unique_ptr<LineFile::Open> adopt(platform::FileId file,
                                      LineFile::Open::Mode mode,
                                      std::size_t bufferSize) {
  auto open = std::make_unique<LineFile::Open>();
  open->file = file;
  open->mode = mode;
  if (bufferSize > 0) {
    // Without its buffer the file still works, a byte at a time.
    open->buffer.reset(new (std::nothrow) unsigned char[bufferSize + kBehindData]());
    if (open->buffer) open->bufferSize = bufferSize;
  }
  return open;
}

}  // namespace

LineFile LineFile::openForReading(TextView path, std::size_t bufferSize) {
  FileProblem problem = FileProblem::none;
  const platform::FileId file = platform::openForReading(path, problem);
  if (file == platform::kNoFile) return LineFile(problem);
  try {
    return LineFile(adopt(file, Open::Mode::reading, bufferSize));
  } catch (const std::bad_alloc&) {
    platform::closeFile(file, false, problem);
    return LineFile(FileProblem::notEnoughMemory);
  }
}

LineFile LineFile::createForWriting(TextView path, std::size_t bufferSize) {
  FileProblem problem = FileProblem::none;
  const platform::FileId file = platform::createForWriting(path, problem);
  if (file == platform::kNoFile) return LineFile(problem);
  try {
    return LineFile(adopt(file, Open::Mode::writing, bufferSize));
  } catch (const std::bad_alloc&) {
    platform::closeFile(file, false, problem);
    return LineFile(FileProblem::notEnoughMemory);
  }
}

// Closes the file; one being written takes the old one's place only when
// `keep` and every write went through.
void LineFile::finish(bool keep) {
  if (!open_) return;
  const std::unique_ptr<Open> open = std::move(open_);
  if (!open->reading()) {
    if (keep) open->flushPending();
    keep = keep && !open->writeFailed;
  }
  FileProblem closing = FileProblem::none;
  const bool closed = platform::closeFile(open->file, keep, closing);
  problem_ = open->writeFailed ? open->problem : closed ? FileProblem::none : closing;
}

bool LineFile::atEnd() {
  if (!open_ || !open_->reading()) return true;
  if (open_->takeByte() < 0) return true;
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
  if (!f.buffer) {
    const int byte = f.takeByte();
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
  const unsigned char* begin = f.buffer.get() + f.next;
  const unsigned char* end = f.buffer.get() + f.filled;
  const unsigned char* stop = findTerminator(begin);
  part = ByteView(begin, stop);
  if (stop == end) {
    f.next = f.filled;
    return false;  // the line goes on after the next refill
  }
  f.next = static_cast<std::size_t>(f.pastTerminator(stop, end) - f.buffer.get());
  return true;
}

void LineFile::readAllLineBytes(LineSink& sink) {
  if (!open_ || !open_->reading()) return;
  Open& f = *open_;
  if (!f.buffer) {
    ByteView part;
    while (!atEnd()) {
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
    return;
  }
  bool lineGoesOn = false;  // the last part handed over did not end its line
  for (;;) {
    if (f.next == f.filled && !f.refill()) {
      // The end of the data ends the line too.
      if (lineGoesOn) sink.takePart({}, true);
      return;
    }
    const unsigned char* const start = f.buffer.get();
    const unsigned char* begin = start + f.next;
    const unsigned char* const end = start + f.filled;
    if (lineGoesOn) {
      // The line the last refill cut ends first, maybe not in this one.
      const unsigned char* const stop = findTerminator(begin);
      if (stop == end) {
        f.next = f.filled;
        sink.takePart(ByteView(begin, end), false);
        continue;
      }
      const ByteView last(begin, stop);
      begin = f.pastTerminator(stop, end);
      f.next = static_cast<std::size_t>(begin - start);
      lineGoesOn = false;
      sink.takePart(last, true);
    }
    begin = f.walkLines(begin, end, sink);
    f.next = f.filled;
    if (begin != end) {
      sink.takePart(ByteView(begin, end), false);
      lineGoesOn = true;
    }
  }
}

const unsigned char* LineFile::Open::walkLines(const unsigned char* begin,
                                               const unsigned char* end, LineSink& sink) {
  const unsigned char* const start = buffer.get();
  // The lines that end among the eight bytes at `word`, flagged by `flags`;
  // true once the sentinel is reached.
  const auto walkWord = [&](const unsigned char* word, std::uint64_t flags) {
    for (; flags != 0; flags = withoutFirst(flags)) {
      const std::size_t at = firstFlagged(flags);
      const unsigned char* const stop = word + at;
      if (stop < begin) continue;  // an LF whose CR lies in the word before
      const unsigned char* after = stop + 1;
      if (*stop == 13) {
        // The sentinel is no LF: `after` may be `end`.
        if (*after == 10) {
          ++after;
          if (at < 7) flags = withoutFirst(flags);  // the LF's own flag
        }
      } else if (*stop == 10 || *stop == 0) {
        if (stop == end) return true;
      } else {
        continue;  // another control byte
      }
      const ByteView line(begin, stop);
      begin = after;
      next = static_cast<std::size_t>(begin - start);
      sink.takeLine(line);
    }
    return false;
  };
  for (const unsigned char* block = begin;; block += kStep) {
    const Words16 flags = lowByteFlags(block);
    const std::uint64_t low = flags[0], high = flags[1];
    if (low != 0 && walkWord(block, low)) break;
    if (high != 0 && walkWord(block + 8, high)) break;
  }
  // A CR that ends the data may have its LF in the next refill.
  if (begin == end && begin != start && end[-1] == 13) lineFeedMayFollow = true;
  return begin;
}

void LineFile::writeLine(TextView text) {
  if (!open_ || open_->reading()) return;
  Open& f = *open_;
  if (!text.empty()) {
    platform::encodeAnsi(text, f.encoded);
    f.writePiece(reinterpret_cast<const unsigned char*>(f.encoded.data()),
                 f.encoded.size());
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
  return {f.buffer.get() + f.filled, f.bufferSize - 1 - f.filled};
}

void LineFile::tookLines(std::size_t size) {
  if (size != 0) open_->filled += size;
}

bool LineFile::writesSucceeded() const {
  return open_ != nullptr && !open_->writeFailed;
}

bool LineFile::close() {
  if (!open_) return false;
  finish(true);
  return problem_ == FileProblem::none;
}

void LineFile::abandon() { finish(false); }

TextView problemText(FileProblem problem) {
  switch (problem) {
    case FileProblem::notFound: return u"not found";
    case FileProblem::inUse: return u"in use by another program";
    case FileProblem::notRegular: return u"not a regular file";
    case FileProblem::permissionDenied: return u"permission denied";
    case FileProblem::readOnly: return u"read-only file system";
    case FileProblem::diskFull: return u"disk full";
    case FileProblem::tooLarge: return u"file too large";
    case FileProblem::notEnoughMemory: return u"not enough memory";
    case FileProblem::isTheGradient: return u"same file as the gradient";
    case FileProblem::isTheTable: return u"same file as hex-bin.txt";
    case FileProblem::none:
    case FileProblem::other: break;
  }
  return {};
}

}  // namespace tintgrove
