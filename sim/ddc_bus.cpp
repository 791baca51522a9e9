/*
 * Answers DDC traffic from an EDID held in memory and logs the reads made of it. A segment write
 * selects a 256-byte window, a one-byte write to the EDID address sets the offset in it, and a
 * read then copies bytes from that place. Both bus targets work on the segment kept in DdcBus,
 * under its mutex, which is not recursive: code that holds it must not call reads() or dump().
 */
#include "ddc_bus.h"

#include <algorithm>

#include "i2c_dev_file.h"

namespace sim {
namespace {

constexpr size_t kSegmentSize = 256;
constexpr size_t kBlockSize = 128;

}  // namespace

class DdcBus::SegmentPointer : public I2cTarget {
public:
    SegmentPointer(DdcBus& sink, bool nak) : sink_(sink), nak_(nak) {}

    // Write-only; a sink without E-DDC does not acknowledge it.
    bool start(bool read) override
    {
        first_ = true;
        return !read && !nak_;
    }
    bool write_byte(uint8_t byte) override
    {
        if (first_) {
            std::lock_guard lock(sink_.mutex_);
            sink_.segment_ = byte;
        }
        first_ = false;
        return true;
    }
    uint8_t read_byte() override { return 0xFF; }
    void stop() override
    {
        std::lock_guard lock(sink_.mutex_);
        sink_.segment_ = 0;
    }

private:
    DdcBus& sink_;
    const bool nak_;
    bool first_ = false;
};

class DdcBus::EdidMemory : public I2cTarget {
public:
    EdidMemory(DdcBus& sink, std::vector<uint8_t> edid, long long fail_block)
        : sink_(sink), edid_(std::move(edid)), fail_block_(fail_block)
    {
    }

    // The memory's place: segment and offset.
    DdcRead at() const { return {sink_.segment_, offset_, 0}; }

    // A read start leaves the offset alone, so it continues where the last write or read left it.
    // The failing block refuses reads only, and only by where they begin: segment 1, offset 0x80
    // is byte 384, block 3, while a read begun in block 2 may run on into block 3.
    bool start(bool read) override
    {
        first_ = !read;
        if (!read)
            return true;
        std::lock_guard lock(sink_.mutex_);
        size_t start = sink_.segment_ * kSegmentSize + offset_;
        return fail_block_ < 0 || start / kBlockSize != static_cast<size_t>(fail_block_);
    }
    bool write_byte(uint8_t byte) override
    {
        if (first_)
            offset_ = byte;
        first_ = false;
        return true;
    }
    uint8_t read_byte() override
    {
        uint8_t byte = 0;
        read_bytes({&byte, 1});
        return byte;
    }
    // From the offset on, wrapping inside the segment.
    void read_bytes(std::span<uint8_t> bytes) override
    {
        std::lock_guard lock(sink_.mutex_);
        const size_t segment = sink_.segment_ * kSegmentSize;
        for (auto out = bytes.begin(); out != bytes.end();) {
            // The offset is at most 255, so a run has at least one byte and the loop ends. From
            // offset 0xF0, 32 bytes take two runs of 16, the second from offset 0 of the same
            // segment.
            const size_t run = std::min<size_t>(bytes.end() - out, kSegmentSize - offset_);
            const size_t at = segment + offset_;
            const size_t stored = at < edid_.size() ? std::min(run, edid_.size() - at) : 0;
            if (stored > 0)
                out = std::copy_n(edid_.data() + at, stored, out);
            out = std::fill_n(out, run - stored, uint8_t{0xFF});
            offset_ = static_cast<uint8_t>(offset_ + run);
        }
    }
    void stop() override {}
    // Call with the sink's mutex held; it takes no lock itself.
    void replace(std::span<const uint8_t> edid)
    {
        edid_.assign(edid.begin(), edid.end());
        offset_ = 0;
    }

private:
    DdcBus& sink_;
    std::vector<uint8_t> edid_;
    const long long fail_block_;  // -1: none
    uint8_t offset_ = 0;
    bool first_ = false;
};

// The targets are built before mutex_ and segment_, which are declared after them, so their
// constructors may only keep the reference.
DdcBus::DdcBus(std::vector<uint8_t> edid, const Faults& faults)
    : missing_(faults.has("ddc-missing")),
      segment_pointer_(std::make_unique<SegmentPointer>(*this, faults.has("ddc-segment-nak"))),
      memory_(std::make_unique<EdidMemory>(*this, std::move(edid), faults.number("ddc-fail-block").value_or(-1)))
{
    bus_.set_refusal([] { return operation_fails(Operation::ddc_transfer); });
    bus_.attach(kSegmentAddress, *segment_pointer_);
    bus_.attach(kEdidAddress, *memory_);
    bus_.set_monitor([this](const I2cMessage& message) {
        if (message.addr != kEdidAddress || !message.read)
            return;
        std::lock_guard lock(mutex_);
        DdcRead read = memory_->at();
        read.length = message.length;
        reads_.push_back(read);
    });
}

// Defined here, where the two target classes are complete, as unique_ptr needs to delete them.
DdcBus::~DdcBus() = default;

std::unique_ptr<DeviceFile> DdcBus::open()
{
    if (missing_) {
        errno = ENOENT;
        return nullptr;
    }
    return std::make_unique<I2cDevFile>(bus_, I2cAdapter{.ddc = true, .short_write = std::nullopt});
}

void DdcBus::replace_memory(std::span<const uint8_t> edid)
{
    // The mutex is taken inside the callback, so that it is not held while waiting for a transfer
    // whose targets need it.
    bus_.between_transfers([&] {
        std::lock_guard lock(mutex_);
        memory_->replace(edid);
        segment_ = 0;
        reads_.clear();
    });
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

}  // namespace sim
