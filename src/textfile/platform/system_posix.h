// Small POSIX helpers that more than one part of the program needs.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace tintgrove::posix {

// Writes every byte, going on after interruptions and short writes. True
// when all went; otherwise errno tells why (ENOSPC for a write that took
// nothing without one).
bool writeAll(int fd, const void* bytes, std::size_t size);

// The working folder, or none when it cannot be told (a removed folder has
// no path).
std::optional<std::string> workingFolder();

}  // namespace tintgrove::posix
