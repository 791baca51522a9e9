// A simulated board whose sink answers with a given EDID, and the library's
// EDID and DDC state given back after each test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "edid_builder.h"
#include "sim/board.h"
#include "sim/ddc_bus.h"

namespace test {

class SinkTest : public ::testing::Test {
protected:
    ~SinkTest() override;

    // Boots a board with this sink and the faults given (HDMI_SIM_FAULTS form).
    void boot(const Bytes& edid, const std::string& faults = "");
    // Boots the board and opens the EDID access as the program does; a
    // second call closes the first sink's access and board.
    void open_sink(const Bytes& edid, const std::string& faults = "");
    // The same with the board's default sink.
    void open_default_sink();

    sim::Board& board() { return *board_; }
    std::vector<sim::DdcRead> reads() { return board_->ddc().reads(); }

private:
    void close_sink();
    void boot_board(sim::BoardConfig config);
    void open_access();

    std::unique_ptr<sim::Board> board_;
    bool opened_ = false;
};

}  // namespace test
