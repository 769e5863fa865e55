// Line-oriented text files in the ANSI code page: the program's only access
// to files.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "textfile/base/result.h"
#include "textfile/reads_made.h"
#include "textfile/line_ends.h"
#include "textfile/line_sink.h"
#include "textfile/platform/platform_file.h"
#include "textfile/base/text.h"

namespace tintgrove {

// One open file; an open that fails gives its failure instead. A file is
// closed when it goes out of scope; one being written is then abandoned, so
// that only an explicit close() puts a new file in place. A read or write
// that fails ends the reading or the writing: nothing more is read or
// written, and the failure (naming the file) comes back where that shows,
// from atEnd(), readAllLineBytes() or close().
class LineFile {
 public:
  static constexpr std::size_t fileBufferSize = 4096;

  // `bufferSize` 0 reads and writes byte by byte, as a file whose buffer
  // cannot be had does.
  static Result<LineFile> openForReading(TextView path, std::size_t bufferSize = fileBufferSize);
  // The same file read through already (ReadsMade): its reads are given in
  // turn as the file gave them. `path` names its failures.
  static Result<LineFile> openForReading(TextView path, ReadsMade reads);
  // A new version of the file at `path`, which takes the old one's place
  // only when close() finds every write done.
  static Result<LineFile> createForWriting(TextView path, std::size_t bufferSize = fileBufferSize);
  // The same, refused where the file at `path` is one of `sources`.
  static Result<LineFile> createForWriting(TextView path,
                                           std::span<const platform::SourceFile> sources);

  LineFile(LineFile&& other) noexcept;
  LineFile& operator=(LineFile&& other) noexcept;
  LineFile(const LineFile&) = delete;
  LineFile& operator=(const LineFile&) = delete;
  ~LineFile();

  // False once closed or moved from.
  bool isOpen() const { return open_ != nullptr; }
  // What the file opened for reading is.
  platform::FileIdentity identity() const;

  // True when no byte is left; takes nothing from the file. A failed read
  // ends the data too: then the failure, here and at every later call (the
  // lines so far are not all there are).
  Result<bool> atEnd();
  // For a reader that stops before the end, where atEnd() is not asked: the
  // failure of the read that cut the last line short, if one did.
  Result<void> readingEnded() const;
  // The next line without its terminator (LF, CR LF, lone CR or NUL).
  Text readLine();
  void readLine(Text& line);
  // The next part of the current line, at most what one refill brings, so
  // that a line of any length costs no more memory than that. True when it
  // is the last part of the line.
  bool readLinePart(Text& part);
  // The same part as the file's own bytes, not decoded: a view into the
  // file's buffer, good until the next read.
  bool readLineBytes(ByteView& part);
  // True when the last line readLineBytes ended was ended by a NUL.
  bool lineEndedByNul() const;
  // Every line left, as readLineBytes would give it, handed to `sink` from
  // one loop over each refill: a long file then costs no call per line
  // besides the sink's, and where the sink's class is final, not even that.
  // The failure of a read that ended the lines early, if one did.
  template <std::derived_from<LineSink> Sink>
  Result<void> readAllLineBytes(Sink& sink);

  // The text in the code page, then CR LF.
  void writeLine(TextView text);
  // Bytes already in the code page, then CR LF.
  void writeLineBytes(ByteView bytes);
  // Room for lines put together in place, the cheap way to write a great
  // many short ones: the bytes that lines and their CR LF may fill there
  // while writeLineBytes would pass nothing on for any of them. Eight bytes
  // behind the room are writable too, so that pieces can be copied in
  // blocks of eight. Empty where the file has no buffer or is not written.
  std::span<unsigned char> lineRoom();
  // Takes the first `size` bytes of lineRoom(), whole lines with their
  // CR LF, as writeLineBytes would have taken those lines.
  void tookLines(std::size_t size);
  // True while every write to the platform file has succeeded.
  bool writesSucceeded() const;
  // Passes pending bytes on and closes; a file being written then takes the
  // old one's place. The first failure of the file otherwise (of a read, a
  // write or the replacing), or of a file no longer open.
  Result<void> close();
  // True after a close() that gave the new version of a file being written
  // a name no file had, and so changed no file that was there.
  bool madeOnlyANewName() const { return madeOnlyANewName_; }
  // Closes a file being written without keeping anything of it: the old
  // file under that name stays as it was.
  void abandon();

  struct Open;  // the open file's state, private to line_file.cpp

 private:
  // Whether the file is read through its buffer: when not (or not open),
  // readAllLineBytes takes the lines one part at a time instead.
  bool readsThroughBuffer() const;
  Result<void> readAllLinesInParts(LineSink& sink);
  // The buffered bytes not read yet, after a refill when there are none, the
  // sentinel behind them; false at the end of the data. `lines` the caller
  // has taken so far tell whether its work is worth a second thread.
  bool bufferedBytes(ByteView& bytes, std::size_t lines);
  // Reading goes on at `at` in the buffered bytes.
  void consumeUpTo(const unsigned char* at);

  static Result<LineFile> open(TextView path, bool writing, std::size_t bufferSize,
                               std::span<const platform::SourceFile> sources = {},
                               std::optional<ReadsMade> reads = std::nullopt);
  explicit LineFile(std::unique_ptr<Open> open);
  Result<void> finish(bool keep);

  std::unique_ptr<Open> open_;
  bool madeOnlyANewName_ = false;
};

template <std::derived_from<LineSink> Sink>
Result<void> LineFile::readAllLineBytes(Sink& sink) {
  if (!readsThroughBuffer()) return readAllLinesInParts(sink);
  bool lineGoesOn = false;  // the last part handed over did not end its line
  ByteView bytes;
  std::size_t lines = 0;
  while (bufferedBytes(bytes, lines)) {
    const unsigned char* at = bytes.data();
    const unsigned char* const end = at + bytes.size();
    // However the sink leaves off, even by throwing, reading goes on after
    // what it was given.
    try {
      if (lineGoesOn) {
        // The line the last refill cut ends first, maybe not in this one.
        const unsigned char* const stop = lineEnds::findTerminator(at);
        const ByteView part(at, stop);
        lineGoesOn = stop == end;
        at = lineGoesOn ? end : lineEnds::pastTerminator(stop);
        sink.takePart(part, !lineGoesOn);
      }
      if (!lineGoesOn) {
        lineEnds::forEachLine(at, end, [&sink, &lines](ByteView line) {
          ++lines;
          sink.takeLine(line);
        });
        if (at != end) {
          // The rest starts a line that the next refill goes on with.
          const ByteView part(at, end);
          at = end;
          lineGoesOn = true;
          sink.takePart(part, false);
        }
      }
    } catch (...) {
      consumeUpTo(at);
      throw;
    }
    consumeUpTo(at);
  }
  // The end of the data ends the line too.
  if (lineGoesOn) sink.takePart({}, true);
  return readingEnded();
}

}  // namespace tintgrove
