// The words POV-Ray 3.7 will not take as a #declare name (the list and how
// it was made: reserved_words.cpp).
#pragma once

#include "textfile/base/text.h"

namespace tintgrove {

bool isReservedWord(TextView word);

}  // namespace tintgrove
