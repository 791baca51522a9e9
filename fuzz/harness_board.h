// What both harnesses do around the board.
#pragma once

#include <cstdint>
#include <vector>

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

// The board of an EDID input, `edid` its display's memory, the transmitter
// off: booted for the first input; for each one after, its display changed
// for the input's. An EDID input reads its sink and does nothing else to the
// board, so the board it finds is the one a fresh boot with its sink gives.
sim::Board& sink_board(std::vector<uint8_t> edid);
// The input's display leaves the board (a blank one takes its place), so
// that what came with the input is freed within its run, as the fuzzer's
// leak check counts allocations.
void release_sink();

// The program's standard output goes to /dev/null: what it prints is not
// what the harnesses check.
void discard_standard_output();

}  // namespace fuzz
