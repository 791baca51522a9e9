// I2C bus 3 with the HDMI PHY on it, as "/dev/i2c-3" (i2c-dev).
//
// Simplified: the PHY is a plain register file 0x01..0x28 behind 7-bit
// address 0x38, with a register pointer that a write's first byte sets and
// every data byte advances. A byte for a register outside the file is not
// acknowledged, and a read there answers 0xFF. The PHY counts as ready, as
// the transmitter's TX_PHY_STATUS reports it, once one transfer has written
// the whole image and register 0x28 holds 0x80; writing 0x00 (any value other
// than 0x80) there takes it out of ready. TX_PHY_STATUS reads the ready bit
// OR'd with whatever was poked into it. Nothing else of the PHY (PLL lock
// time, TMDS output) is modelled. Only one transfer runs at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "board.h"

namespace sim {

class PhyBus : public DumpSection {
public:
    static constexpr uint8_t kAddress = 0x38;
    static constexpr uint8_t kFirstRegister = 0x01;
    static constexpr uint8_t kLastRegister = 0x28;
    static constexpr size_t kRegisterCount = kLastRegister - kFirstRegister + 1;
    static constexpr uint8_t kReadyValue = 0x80;  // register 0x28 of a loaded image

    // One write transfer the PHY took: the register it started at and the
    // values it stored from there (none for a transfer that only set the
    // pointer).
    struct Transfer {
        uint8_t offset;
        std::vector<uint8_t> data;
        bool operator==(const Transfer&) const = default;
    };

    explicit PhyBus(Board& board);

    std::array<uint8_t, kRegisterCount> registers() const;
    std::vector<Transfer> writes() const;
    bool ready() const;

    void dump(nlohmann::json& out) const override;

    // One bus transaction's part for one slave: -1 with errno ENXIO when no
    // slave answers at addr, EIO when the PHY does not acknowledge a byte.
    int write(uint16_t addr, const uint8_t* bytes, size_t count);
    int read(uint16_t addr, uint8_t* bytes, size_t count);

    const Faults& faults() const { return board_.config().faults; }

private:
    Board& board_;
    mutable std::mutex mutex_;
    std::array<uint8_t, kRegisterCount> registers_{};
    uint8_t pointer_ = 0;
    bool image_loaded_ = false;
    std::vector<Transfer> writes_;
};

}  // namespace sim
