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
// time, TMDS output) is modelled.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "board.h"
#include "i2c_bus.h"

namespace sim {

class PhyBus : public DumpSection, private I2cTarget {
public:
    static constexpr uint8_t kAddress = 0x38;
    static constexpr uint8_t kFirstRegister = 0x01;
    static constexpr uint8_t kLastRegister = 0x28;
    static constexpr size_t kRegisterCount = kLastRegister - kFirstRegister + 1;
    static constexpr uint8_t kReadyValue = 0x80;  // register 0x28 of a loaded image

    // One write the PHY took: the register it started at and the values it
    // stored from there (none for a write that only set the pointer).
    struct Transfer {
        uint8_t offset;
        std::vector<uint8_t> data;
        bool operator==(const Transfer&) const = default;
    };

    explicit PhyBus(Board& board);

    std::array<uint8_t, kRegisterCount> registers() const;
    std::vector<Transfer> writes() const;
    bool ready() const;

    I2cBus& bus() { return bus_; }

    void dump(nlohmann::json& out) const override;

private:
    // The PHY as a target of the bus.
    bool start(bool read) override;
    bool write_byte(uint8_t byte) override;
    uint8_t read_byte() override;
    void stop() override;
    // Ends the write in progress, if any: it becomes a Transfer.
    void end_write();

    const bool never_ready_;
    I2cBus bus_;
    mutable std::mutex mutex_;
    std::array<uint8_t, kRegisterCount> registers_{};
    uint8_t pointer_ = 0;
    bool image_loaded_ = false;
    std::vector<Transfer> writes_;
    // The write in progress: whether its first byte (the pointer) came.
    bool writing_ = false;
    bool pointer_set_ = false;
    Transfer current_{};
};

}  // namespace sim
