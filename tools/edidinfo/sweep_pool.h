// The sweep over many EDIDs, in parallel: a pool of worker processes (each
// boots the boards of its EDIDs, a board being per process) takes the files
// one at a time, and the results come back in the files' order.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "sim/board_config.h"
#include "sweep.h"

namespace edidinfo {

struct SweepOptions {
    unsigned jobs = 1;      // worker processes
    bool progress = false;  // a progress line on standard error
    SweepChoice choice = SweepChoice::orvexa3;
    sim::BoardConfig base;  // the board each EDID is swept on, its EDID aside
};

// Sweeps every file and hands each result to emit, in the order of files. A
// worker that dies on an EDID leaves a result saying so, and another worker
// takes its place. Each worker's board is built on base (its faults, its
// LCD controller), with the file's EDID. SIGINT stops the sweep: the
// workers are ended and false answered, the results handed out being those
// of the files before the first one not swept.
bool RunSweep(const std::vector<std::string>& files, const SweepOptions& options,
              const std::function<void(const SweepResult&)>& emit);

}  // namespace edidinfo
