#include "harness_board.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace fuzz {
namespace {

std::unique_ptr<sim::Board> g_board;

}  // namespace

sim::BoardConfig fast_config()
{
    sim::BoardConfig config;
    config.wait_delays = false;
    return config;
}

sim::Board& fresh_board(sim::BoardConfig config)
{
    g_board.reset();
    g_board = std::make_unique<sim::Board>(std::move(config));
    return *g_board;
}

void discard_standard_output()
{
    std::fflush(stdout);
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0 || dup2(null, STDOUT_FILENO) < 0) {
        std::perror("fuzz: /dev/null");
        std::abort();
    }
    close(null);
}

}  // namespace fuzz
