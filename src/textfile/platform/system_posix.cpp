/*
 * Writes whole buffers despite interruptions and short writes, and reads the working folder
 * through a buffer that grows until it fits.
 */
#include "textfile/platform/system_posix.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

namespace tintgrove::posix {

bool writeAll(int fd, const void* bytes, std::size_t size) {
  const auto* at = static_cast<const unsigned char*>(bytes);
  while (size > 0) {
    const ssize_t put = ::write(fd, at, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // Nothing taken and no error: without ENOSPC this would loop forever.
    if (put == 0) {
      errno = ENOSPC;
      return false;
    }
    at += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

std::optional<std::string> workingFolder() {
  std::vector<char> buffer(4096);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    // Only a buffer too small (ERANGE) is grown, 4096 to 8192 and so on; any other failure gives
    // none.
    if (errno != ERANGE) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
  return std::string(buffer.data());
}

}  // namespace tintgrove::posix
