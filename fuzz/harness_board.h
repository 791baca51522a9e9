// What both harnesses do around the board.
#pragma once

#include "sim/board.h"

namespace fuzz {

// A board of one input, as fast as it goes: nothing dumped, delays counted
// and not waited for.
sim::BoardConfig fast_config();

// The board of the input about to run, booted with config: one board for
// the process, built for the first input and rebooted in place for each one
// after, so that every input runs on a board as freshly booted, whatever ran
// before it.
sim::Board& boot(sim::BoardConfig config);

// The program's standard output goes to /dev/null: what it prints is not
// what the harnesses check.
void discard_standard_output();

}  // namespace fuzz
