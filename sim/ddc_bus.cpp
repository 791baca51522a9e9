#include "ddc_bus.h"

#include <linux/i2c-dev.h>

#include "lib/i2c_ddc.h"

namespace sim {
namespace {

constexpr size_t kSegmentSize = 256;
constexpr size_t kBlockSize = 128;
// i2c-dev hands no more than this to the adapter in one transfer.
constexpr size_t kMaxTransfer = 8192;

class DdcFile : public DeviceFile {
public:
    explicit DdcFile(DdcBus& bus) : bus_(bus) {}

    int ioctl(unsigned long request, uintptr_t arg) override
    {
        if (request != I2C_SLAVE && request != I2C_DDC_SELECT && request != I2C_DDC_SELECT_DATA)
            return fail(ENOTTY);
        if (arg > 0x7F)
            return fail(EINVAL);
        address_ = static_cast<int>(arg);
        bus_.select(address_, request != I2C_SLAVE);
        return 0;
    }

    ssize_t write(const void* buf, size_t count) override
    {
        return bus_.write(address_, static_cast<const uint8_t*>(buf), std::min(count, kMaxTransfer));
    }

    ssize_t read(void* buf, size_t count) override
    {
        return bus_.read(address_, static_cast<uint8_t*>(buf), std::min(count, kMaxTransfer));
    }

private:
    DdcBus& bus_;
    int address_ = -1;
};

}  // namespace

DdcBus::DdcBus(std::vector<uint8_t> edid, const Faults& faults)
    : edid_(std::move(edid)),
      missing_(faults.has("ddc-missing")),
      segment_nak_(faults.has("ddc-segment-nak")),
      fail_block_(faults.number("ddc-fail-block").value_or(-1))
{
}

std::unique_ptr<DeviceFile> DdcBus::open()
{
    if (missing_) {
        errno = ENOENT;
        return nullptr;
    }
    return std::make_unique<DdcFile>(*this);
}

std::vector<DdcRead> DdcBus::reads() const
{
    std::lock_guard lock(mutex_);
    return reads_;
}

void DdcBus::dump(nlohmann::json& out) const
{
    nlohmann::json reads = nlohmann::json::array();
    for (const DdcRead& read : this->reads())
        reads.push_back({{"segment", read.segment}, {"offset", read.offset}, {"length", read.length}});
    out["ddc"] = {{"reads", reads}};
}

void DdcBus::select(int address, bool keep_segment)
{
    std::lock_guard lock(mutex_);
    if (address == kEdidAddress && !keep_segment)
        segment_ = 0;
}

ssize_t DdcBus::write(int address, const uint8_t* bytes, size_t count)
{
    std::lock_guard lock(mutex_);
    // An address nobody answers, or a refused segment pointer, is a NAK.
    if (address == kSegmentAddress && !segment_nak_) {
        if (count > 0)
            segment_ = bytes[0];
        return static_cast<ssize_t>(count);
    }
    if (address == kEdidAddress) {
        if (count > 0)
            offset_ = bytes[0];
        return static_cast<ssize_t>(count);
    }
    errno = ENXIO;
    return -1;
}

ssize_t DdcBus::read(int address, uint8_t* bytes, size_t count)
{
    std::lock_guard lock(mutex_);
    if (address != kEdidAddress) {
        errno = ENXIO;
        return -1;
    }
    size_t start = segment_ * kSegmentSize + offset_;
    reads_.push_back({segment_, offset_, count});
    segment_ = 0;
    if (fail_block_ >= 0 && start / kBlockSize == static_cast<size_t>(fail_block_)) {
        errno = ENXIO;
        return -1;
    }
    size_t base = start - offset_;
    for (size_t i = 0; i < count; ++i) {
        // The offset wraps inside its segment.
        size_t at = base + static_cast<uint8_t>(offset_ + i);
        bytes[i] = at < edid_.size() ? edid_[at] : 0xFF;
    }
    offset_ = static_cast<uint8_t>(offset_ + count);
    return static_cast<ssize_t>(count);
}

}  // namespace sim
