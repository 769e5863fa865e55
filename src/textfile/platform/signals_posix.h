// What SIGINT, SIGTERM and SIGHUP do to a run: they remove the temporary
// files of unfinished includes, then end the run as the signal would have.
// main installs the handlers where it sets the other signals; the files that
// are written list their temporary names here while they exist.
#pragma once

#include <string>

namespace tintgrove::platform {

// Installs the handlers. A signal the caller chose to ignore (nohup) stays
// ignored. Calling it again does nothing.
void removeFilesOnEndingSignals();
// Lists `name` for removal by those signals. The slot that now holds it, or
// -1 when it does not fit (the file is then not removed by a signal, and is
// otherwise handled as any other).
int removeOnSignal(const std::string& name);
// Takes the name in `slot` off the list, before it is removed or renamed by
// the run itself; `slot` becomes -1.
void keepOnSignal(int& slot);

}  // namespace tintgrove::platform
