#include "run/process_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace tintgrove {

namespace {

// How often a running program is checked for having exited.
constexpr int kExitCheckMilliseconds = 100;

// A running program and, once it has been waited for, how it ended.
struct Child {
  pid_t pid = -1;
  bool reaped = false;
  int status = -1;  // the wait status; -1 when none could be had

  // True once the program has ended or can no longer be waited for.
  bool ended() { return wait(WNOHANG); }
  void waitForEnd() { wait(0); }

 private:
  bool wait(int options) {
    while (!reaped) {
      int got = 0;
      const pid_t waited = ::waitpid(pid, &got, options);
      if (waited == pid) {
        status = got;
        reaped = true;
      } else if (waited == 0) {
        return false;
      } else if (errno != EINTR) {
        reaped = true;
      }
    }
    return true;
  }
};

// A pipe whose ends are not inherited: only the descriptors dup2'd onto the
// program's standard output and error reach it. main() keeps descriptors 0
// to 2 open, so neither end can be one of them.
bool openPipe(int ends[2]) {
  if (::pipe(ends) != 0) return false;
  for (int i = 0; i < 2; ++i) {
    if (::fcntl(ends[i], F_SETFD, FD_CLOEXEC) != 0) {
      ::close(ends[0]);
      ::close(ends[1]);
      return false;
    }
  }
  return true;
}

// Reads both pipes together, so that neither can fill up and stall the
// program, until it has closed them or has exited: a process it left behind
// may hold them open for ever, so after the exit only what is already there
// is taken. Stops early when a pipe brings more than `limit`.
void collect(Child& child, int outputPipe, int errorPipe, std::size_t limit,
             ProcessResult& finished) {
  pollfd ends[2] = {{outputPipe, POLLIN, 0}, {errorPipe, POLLIN, 0}};
  std::string* sinks[2] = {&finished.output, &finished.errors};
  int open = 2;
  while (open > 0 && !finished.overflowed) {
    const bool exited = child.ended();
    const int ready = ::poll(ends, 2, exited ? 0 : kExitCheckMilliseconds);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (ready == 0) {
      if (exited) return;
      continue;
    }
    for (int i = 0; i < 2; ++i) {
      if (ends[i].fd < 0 || ends[i].revents == 0) continue;
      char chunk[4096];
      const ssize_t got = ::read(ends[i].fd, chunk, sizeof chunk);
      if (got > 0) {
        const auto size = static_cast<std::size_t>(got);
        if (size > limit - sinks[i]->size()) {
          finished.overflowed = true;
          break;
        }
        sinks[i]->append(chunk, size);
      } else if (got == 0 || errno != EINTR) {
        ends[i].fd = -1;  // poll skips negative descriptors
        --open;
      }
    }
  }
}

// A program that floods its pipes gives no answer worth waiting for: with
// the pipes closed its next write fails; it is asked to end, then made to.
void stop(Child& child) {
  if (child.ended()) return;
  ::kill(child.pid, SIGTERM);
  for (int i = 0; i < 20; ++i) {
    ::poll(nullptr, 0, kExitCheckMilliseconds);
    if (child.ended()) return;
  }
  ::kill(child.pid, SIGKILL);
  child.waitForEnd();
}

}  // namespace

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& arguments,
                         std::size_t outputLimit) {
  ProcessResult finished;
  std::vector<char*> argv;
  for (const auto& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);

  int outputEnds[2] = {-1, -1};
  int errorEnds[2] = {-1, -1};
  if (!openPipe(outputEnds)) return finished;
  if (!openPipe(errorEnds)) {
    ::close(outputEnds[0]);
    ::close(outputEnds[1]);
    return finished;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outputEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errorEnds[1], STDERR_FILENO);
  Child child;
  const int started =
      ::posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(outputEnds[1]);
  ::close(errorEnds[1]);
  if (started == 0) collect(child, outputEnds[0], errorEnds[0], outputLimit, finished);
  ::close(outputEnds[0]);
  ::close(errorEnds[0]);
  if (started != 0) return finished;
  if (finished.overflowed) stop(child);
  child.waitForEnd();
  finished.ran = !finished.overflowed && child.status != -1 && WIFEXITED(child.status);
  finished.status = finished.ran ? WEXITSTATUS(child.status) : -1;
  return finished;
}

}  // namespace tintgrove
