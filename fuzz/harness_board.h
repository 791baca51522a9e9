// What both harnesses do around the board.
#pragma once

#include "sim/board.h"

namespace fuzz {

// A board of one input, as fast as it goes: nothing dumped, delays counted
// and not waited for.
sim::BoardConfig fast_config();

// Drops the previous input's board and boots this one. A board lives until
// the next input: the fuzzer reads the loaded module's coverage after each
// input, and unloading it would unmap what it reads.
sim::Board& fresh_board(sim::BoardConfig config);

// The program's standard output goes to /dev/null: what it prints is not
// what the harnesses check.
void discard_standard_output();

}  // namespace fuzz
