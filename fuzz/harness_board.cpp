/*
 * Keeps one simulated board per process behind a static pointer that boot and sink_board share:
 * boot reboots it on every call, sink_board boots it only while there is none and afterwards just
 * swaps the sink.
 */
#include "harness_board.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace fuzz {
sim::BoardConfig fast_config()
{
    sim::BoardConfig config;
    config.wait_delays = false;
    return config;
}

namespace {

std::unique_ptr<sim::Board>& harness_board()
{
    static std::unique_ptr<sim::Board> board;
    return board;
}

}  // namespace

sim::Board& boot(sim::BoardConfig config) { return sim::Board::boot_again(harness_board(), std::move(config)); }

sim::Board& sink_board(std::span<const uint8_t> edid)
{
    std::unique_ptr<sim::Board>& board = harness_board();
    // A board already there keeps the configuration it was booted with, whichever function booted
    // it.
    if (board) {
        board->change_sink(edid);
        return *board;
    }
    sim::BoardConfig config = fast_config();
    config.edid.emplace(edid.begin(), edid.end());
    config.power_on_boot = false;  // the sink is read over DDC whatever the transmitter does
    return boot(std::move(config));
}

void discard_standard_output()
{
    // Flushed before dup2, so that text already buffered still reaches the old output.
    std::fflush(stdout);
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0 || dup2(null, STDOUT_FILENO) < 0) {
        std::perror("fuzz: /dev/null");
        std::abort();
    }
    close(null);
}

}  // namespace fuzz
