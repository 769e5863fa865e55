/*
 * Makes an empty Stops in bytes or in characters, chosen by the platform's code page.
 */
#include "gradient/stops.h"

#include "textfile/platform/code_page.h"

namespace tintgrove {

Stops Stops::inReadingUnits() {
  if (platform::ansiBytesAreCharacters()) return Stops(Bytes{});
  return Stops(Characters{});
}

}  // namespace tintgrove
