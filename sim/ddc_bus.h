// The DDC bus inside the cable, "/dev/i2c-ddc": the sink's EDID memory at
// 7-bit address 0x50 and the E-DDC segment pointer at 0x30, reached i2c-dev
// style (select the slave, then one transfer per read or write).
//
// Simplified: the memory is the sink's EDID followed by 0xFF, read-only (a
// write to 0x50 sets the offset and its payload is dropped); a transfer ends
// with a stop condition, which is modelled by the segment falling back to 0
// after every data read and on a plain I2C_SLAVE to 0x50. The platform's two
// DDC requests keep the segment in force. Nothing else answers on the bus.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "board.h"

namespace sim {

struct DdcRead {
    int segment;
    int offset;
    size_t length;
    bool operator==(const DdcRead&) const = default;
};

class DdcBus : public DumpSection {
public:
    static constexpr int kEdidAddress = 0x50;
    static constexpr int kSegmentAddress = 0x30;

    DdcBus(std::vector<uint8_t> edid, const Faults& faults);

    // The node's opener: a file, or null with errno set (fault ddc-missing).
    std::unique_ptr<DeviceFile> open();

    // Every read from the EDID memory, in order.
    std::vector<DdcRead> reads() const;

    void dump(nlohmann::json& out) const override;

    // ---- what the open files do on the bus ----
    // A slave selection: `keep_segment` for the platform's DDC requests.
    void select(int address, bool keep_segment);
    ssize_t write(int address, const uint8_t* bytes, size_t count);
    ssize_t read(int address, uint8_t* bytes, size_t count);

private:
    const std::vector<uint8_t> edid_;
    const bool missing_;
    const bool segment_nak_;
    const long long fail_block_;  // -1: none

    mutable std::mutex mutex_;
    uint8_t segment_ = 0;
    uint8_t offset_ = 0;
    std::vector<DdcRead> reads_;
};

}  // namespace sim
