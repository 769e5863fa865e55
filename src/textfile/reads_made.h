// A file's reads made ahead of its reader, as the file gave them: taken by
// LineFile in place of the reads it would have made itself.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "textfile/base/result.h"
#include "textfile/base/text.h"
#include "textfile/platform/platform_file.h"

namespace tintgrove {

class ReadSource;

// A file's reads made from its open to its end: what each gave, and the
// failure of the one that failed, which ended them.
class ReadsMade {
 public:
  static constexpr std::size_t kReadSize = 4096;

  // The file at `path` opened and read through; none where it cannot be
  // opened or holds more than `mostBytes` (then its reader opens it itself).
  static std::optional<ReadsMade> of(TextView path, std::size_t mostBytes);
  // The same from a file already open, none of it read yet, that the open
  // found to be `identity`.
  static std::optional<ReadsMade> of(ReadSource& file, const platform::FileIdentity& identity,
                                     std::size_t mostBytes);

  // What the open found.
  const platform::FileIdentity& identity() const { return identity_; }
  // The next read, as the file gave it: at most `size` bytes of it (what is
  // left of it stays for the next call). 0 at the end, and the failure
  // where a read failed, as the file's own read would have given them.
  Result<std::size_t> read(unsigned char* into, std::size_t size);

 private:
  platform::FileIdentity identity_;
  std::vector<unsigned char> bytes_;
  std::vector<std::size_t> sizes_;  // each read's, in turn; the last gave nothing
  std::optional<Failure> failure_;  // of the read after the last in `sizes_`
  std::size_t nextRead_ = 0;
  std::size_t nextByte_ = 0;
  std::size_t takenOfRead_ = 0;  // of the next read, given already
};

}  // namespace tintgrove
