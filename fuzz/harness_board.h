// What both harnesses do around the board.
#pragma once

#include "sim/board.h"

namespace fuzz {

// A board of one input, as fast as it goes: nothing dumped, delays counted
// and not waited for. Each input boots its own, so that it runs alike
// whatever ran before it.
sim::BoardConfig fast_config();

// The program's standard output goes to /dev/null: what it prints is not
// what the harnesses check.
void discard_standard_output();

}  // namespace fuzz
