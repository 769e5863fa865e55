// What LineFile::readAllLineBytes hands the lines of a file to.
#pragma once

#include "textfile/base/text.h"

namespace tintgrove {

// Takes the lines of a file as their bytes (see LineFile::readAllLineBytes),
// good only during the call.
class LineSink {
 public:
  // A line that came whole, the usual case.
  virtual void takeLine(ByteView line) = 0;
  // A part of a line that refills cut, at most one refill's worth; `last`
  // when it ends the line.
  virtual void takePart(ByteView part, bool last) = 0;

 protected:
  ~LineSink() = default;
};

}  // namespace tintgrove
