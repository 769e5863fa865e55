#include "textfile/platform/signals_posix.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <iterator>

namespace tintgrove::platform {

namespace {

// A signal handler may touch nothing that could be half changed when it
// comes (no allocation, no lock, no container), so the names it removes sit
// in this fixed list: a slot is marked used, with an atomic store, only once
// its name is complete, and marked free before the name can change.
struct PendingName {
  std::atomic<bool> used{false};
  char name[PATH_MAX];
};
// One include is written at a time; a few slots spare.
PendingName gPending[4];
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void removePendingAndEnd(int signal) {
  const int saved = errno;
  for (PendingName& pending : gPending) {
    if (pending.used.load(std::memory_order_acquire)) ::unlink(pending.name);
  }
  errno = saved;
  // SA_RESETHAND gave the signal its default action back and SA_NODEFER
  // left it unblocked: raised again, it ends the run as it would have.
  ::raise(signal);
}

}  // namespace

void removeFilesOnEndingSignals() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction action {};
  action.sa_handler = removePendingAndEnd;
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction before {};
    if (::sigaction(signal, &action, &before) == 0 && before.sa_handler == SIG_IGN) {
      ::sigaction(signal, &before, nullptr);
    }
  }
}

int removeOnSignal(const std::string& name) {
  if (name.size() >= PATH_MAX) return -1;
  for (int slot = 0; slot < static_cast<int>(std::size(gPending)); ++slot) {
    PendingName& pending = gPending[slot];
    if (pending.used.load(std::memory_order_relaxed)) continue;
    std::memcpy(pending.name, name.c_str(), name.size() + 1);
    pending.used.store(true, std::memory_order_release);
    return slot;
  }
  return -1;
}

void keepOnSignal(int& slot) {
  if (slot >= 0) gPending[slot].used.store(false, std::memory_order_release);
  slot = -1;
}

}  // namespace tintgrove::platform
