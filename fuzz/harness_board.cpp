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

sim::Board& boot(sim::BoardConfig config)
{
    static std::unique_ptr<sim::Board> board;
    return sim::Board::boot_again(board, std::move(config));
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
