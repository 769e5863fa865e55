// The notice and exit code that tell what a conversion did.
#pragma once

#include <cstddef>

#include "run/conversion.h"
#include "textfile/base/text.h"

namespace tintgrove {

struct Summary {
  Text text;  // lines ended by a lone CR
  int exitCode = 0;
  // Shown with an icon: a failure (exit code 1) with the error icon, an
  // include written with a warning line (codes not found, too many colours),
  // which still exits 0, with the warning icon.
  bool warning = false;
};

// A pure function of the outcome: no file, no dialog.
Summary summarize(const Conversion& conversion);

// The summaries of several conversions in one notice, under one banner, an
// empty line between them; past `shown` of them, a count of the rest. The
// exit code is 1 when any of them is, and it is a warning when any is. Put
// together as the conversions come, one summary at a time: only what it
// shows is kept, so a library of any size costs the memory of `shown`
// summaries.
class CombinedSummary {
 public:
  explicit CombinedSummary(std::size_t shown);
  void add(const Summary& summary);
  // The notice of the summaries added so far.
  Summary notice() const;

 private:
  std::size_t shown_;
  std::size_t added_ = 0;
  std::size_t failedUnshown_ = 0;
  Summary shownPart_;  // the banner and the summaries shown
};

}  // namespace tintgrove
