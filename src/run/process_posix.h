// Running a helper program, such as the desktop's dialog program, and taking
// what it writes: an argument vector (no shell), both pipes read together,
// within a limit.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tintgrove {

// How a program run ended and what it wrote.
struct ProcessResult {
  bool ran = false;         // started and exited by itself
  int status = -1;          // its exit status
  bool overflowed = false;  // wrote more than the limit to a pipe
  std::string output;
  std::string errors;
};

// Starts `program`, a path, with `arguments` (the first one its name) and
// collects what it writes to standard output and standard error until it
// ends. A program that writes more than `outputLimit` bytes to either is
// stopped, and counts as not having run.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& arguments,
                         std::size_t outputLimit);

}  // namespace tintgrove
