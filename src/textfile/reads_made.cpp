#include "textfile/reads_made.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "textfile/io_thread.h"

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

}  // namespace tintgrove
