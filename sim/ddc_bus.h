// The DDC bus inside the cable, "/dev/i2c-ddc": the sink's EDID memory at
// 7-bit address 0x50 and the E-DDC segment pointer at 0x30, reached through
// the platform's DDC adapter (i2c_dev_file.h).
//
// Simplified: the memory is the sink's EDID followed by 0xFF, read-only (a
// write's first byte sets the offset and the rest is dropped); the segment
// pointer takes a write's first byte and falls back to 0 at every stop
// condition, as E-DDC has it. The offset wraps inside its 256-byte segment.
// Nothing else answers on the bus.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "board.h"
#include "i2c_bus.h"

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
    ~DdcBus() override;

    // The node's opener: a file, or null with errno set (fault ddc-missing).
    std::unique_ptr<DeviceFile> open();

    // Another display's memory in place of this one's, as the display is
    // found at power-on: the segment pointer at 0, the memory's offset at 0,
    // no reads yet. A transfer running meanwhile ends first.
    void replace_memory(std::span<const uint8_t> edid);

    // Every read from the EDID memory, in order: where it began and the
    // length asked for (also of a read the memory did not acknowledge).
    std::vector<DdcRead> reads() const;

    I2cBus& bus() { return bus_; }

    void dump(nlohmann::json& out) const override;

private:
    class SegmentPointer;
    class EdidMemory;

    const bool missing_;
    I2cBus bus_;
    std::unique_ptr<SegmentPointer> segment_pointer_;
    std::unique_ptr<EdidMemory> memory_;

    mutable std::mutex mutex_;  // the sink's state below and in its two targets
    uint8_t segment_ = 0;
    std::vector<DdcRead> reads_;
};

}  // namespace sim
