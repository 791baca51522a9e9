// What both harnesses do around the board.
#pragma once

#include <cstdint>
#include <span>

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
// The board keeps its copies of a display's memory in room it keeps for the
// next one: an input allocates nothing there that the fuzzer's leak check,
// which counts allocations, would have to look into.
sim::Board& sink_board(std::span<const uint8_t> edid);

// The program's standard output goes to /dev/null: what it prints is not
// what the harnesses check.
void discard_standard_output();

}  // namespace fuzz
