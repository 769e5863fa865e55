#include "gradient/stops.h"

#include "textfile/platform_file.h"

namespace tintgrove {

Stops Stops::inReadingUnits() {
  if (platform::ansiBytesAreCharacters()) return Stops(Bytes{});
  return Stops(Characters{});
}

}  // namespace tintgrove
