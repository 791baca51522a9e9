/*
 * Plays the PHY's side of the bus. start() opens a transfer, the first byte written sets the
 * register pointer, later bytes go into the register file, and a stop or another start closes the
 * write through end_write(), which logs it and notes whether it carried the whole image. ready()
 * combines that note with the value in the last register, and the constructor feeds the answer
 * into TX_PHY_STATUS.
 */
#include "phy_bus.h"

#include "i2c_dev_file.h"
#include "modules/hdmi/regs-hdmi.h"

namespace sim {
namespace {

bool in_file(unsigned reg) { return reg >= PhyBus::kFirstRegister && reg <= PhyBus::kLastRegister; }

std::optional<size_t> short_write(const Faults& faults)
{
    if (auto cut = faults.number("phy-short-write"))
        return static_cast<size_t>(*cut);
    return std::nullopt;
}

}  // namespace

PhyBus::PhyBus(Board& board) : never_ready_(board.config().faults.has("phy-never-ready"))
{
    bus_.set_refusal([] { return operation_fails(Operation::phy_transfer); });
    bus_.attach(kAddress, *this);
    board.add_node("/dev/i2c-3", [this, &board](int) -> std::unique_ptr<DeviceFile> {
        const Faults& faults = board.config().faults;
        if (faults.has("i2c3-missing")) {
            errno = ENOENT;
            return nullptr;
        }
        return std::make_unique<I2cDevFile>(bus_, I2cAdapter{.ddc = false, .short_write = short_write(faults)});
    });
    // A value put there from the board side stands for a status forced on
    // the line; the PHY's own ready bit comes on top.
    board.registers().on_read(TX_PHY_STATUS,
                              [this](uint32_t forced) -> uint32_t { return forced | (ready() ? 1 : 0); });
    board.add_dump_section(this);
}

std::array<uint8_t, PhyBus::kRegisterCount> PhyBus::registers() const
{
    std::lock_guard lock(mutex_);
    return registers_;
}

std::vector<PhyBus::Transfer> PhyBus::writes() const
{
    std::lock_guard lock(mutex_);
    return writes_;
}

bool PhyBus::ready() const
{
    if (never_ready_)
        return false;
    std::lock_guard lock(mutex_);
    return image_loaded_ && registers_[kLastRegister - kFirstRegister] == kReadyValue;
}

void PhyBus::dump(nlohmann::json& out) const
{
    // writes() and registers() lock mutex_ themselves, so it must not be held here.
    nlohmann::json writes = nlohmann::json::array();
    for (const Transfer& transfer : this->writes())
        writes.push_back({{"offset", transfer.offset}, {"length", transfer.data.size()}});
    out["phy"] = {{"registers", registers()}, {"writes", writes}};
}

bool PhyBus::start(bool read)
{
    std::lock_guard lock(mutex_);
    // A repeated start closes the write before it: the pointer write of a write-then-read is
    // logged without data, and pointer_ keeps its value for the read.
    end_write();
    writing_ = !read;
    return true;
}

bool PhyBus::write_byte(uint8_t byte)
{
    std::lock_guard lock(mutex_);
    if (!pointer_set_) {
        pointer_ = byte;
        current_ = {pointer_, {}};
        pointer_set_ = true;
        return true;
    }
    if (!in_file(pointer_))
        return false;
    registers_[pointer_ - kFirstRegister] = byte;
    current_.data.push_back(byte);
    if (pointer_ == kLastRegister && byte != kReadyValue)
        image_loaded_ = false;
    ++pointer_;
    return true;
}

uint8_t PhyBus::read_byte()
{
    std::lock_guard lock(mutex_);
    uint8_t value = in_file(pointer_) ? registers_[pointer_ - kFirstRegister] : 0xFF;
    ++pointer_;
    return value;
}

void PhyBus::stop()
{
    std::lock_guard lock(mutex_);
    end_write();
}

void PhyBus::end_write()
{
    if (writing_ && pointer_set_) {
        // Whole means one transfer from 0x01 with 0x28 - 0x01 + 1 = 40 data bytes. A 41st byte is
        // refused in write_byte() and not counted; a partial write cannot set the flag.
        if (current_.offset == kFirstRegister && current_.data.size() == kRegisterCount)
            image_loaded_ = true;
        writes_.push_back(std::move(current_));
    }
    writing_ = false;
    pointer_set_ = false;
}

}  // namespace sim
