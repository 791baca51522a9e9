// A booted simulated board with "/dev/hdmi" open, and short ways to send
// commands and read the register trace.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "sim/board.h"

namespace test {

// The register writes of a trace, in order.
struct RegWrite {
    uint32_t addr;
    uint32_t value;
    bool operator==(const RegWrite&) const = default;
};
void PrintTo(const RegWrite& write, std::ostream* os);

// A board for tests: nothing written at exit, power as given.
sim::BoardConfig test_config(bool power_on_boot = true);

class DriverTest : public ::testing::Test {
public:
    // An address no process maps: copies to or from it fail.
    static uintptr_t unmapped_address();

protected:
    explicit DriverTest(sim::BoardConfig config = test_config());
    ~DriverTest() override;

    sim::Board& board() { return *board_; }
    sim::RegisterSpace& regs() { return board_->registers(); }

    // The driver's answer to a command on "/dev/hdmi": 0 or a negative errno.
    int command(uint32_t cmd, uintptr_t arg = 0);
    int command(uint32_t cmd, const void* arg) { return command(cmd, reinterpret_cast<uintptr_t>(arg)); }
    int set_u32(uint32_t cmd, uint32_t value) { return command(cmd, &value); }
    int set_u8(uint32_t cmd, uint8_t value) { return command(cmd, &value); }
    uint32_t get_u32(uint32_t cmd);

    // The trace from here on is what the assertions read.
    void mark() { mark_ = regs().trace().size(); }
    std::vector<sim::MmioAccess> accesses() const;
    std::vector<RegWrite> writes() const;
    // The values written to one register since the mark, in order.
    std::vector<uint32_t> writes_to(uint32_t addr) const;
    bool touched(uint32_t addr) const;

    int fd_ = -1;

private:
    std::unique_ptr<sim::Board> board_;
    size_t mark_ = 0;
};

}  // namespace test
