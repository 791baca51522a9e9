#include "phy_bus.h"

#include <linux/i2c-dev.h>
#include <linux/i2c.h>

#include <algorithm>

#include "modules/hdmi/regs-hdmi.h"
#include "user_copy.h"

namespace sim {
namespace {

// The largest message i2c-dev takes in one transfer.
constexpr size_t kMaxMessage = 8192;

bool in_file(unsigned reg) { return reg >= PhyBus::kFirstRegister && reg <= PhyBus::kLastRegister; }

// One open descriptor of "/dev/i2c-3". Buffers and records come from the
// caller and are copied in and out whole, as the kernel's i2c-dev does, so a
// bad pointer answers EFAULT.
class PhyBusFile : public DeviceFile {
public:
    explicit PhyBusFile(PhyBus& bus) : bus_(bus) {}

    ssize_t write(const void* buf, size_t count) override
    {
        if (count > kMaxMessage)
            return fail(EINVAL);
        std::vector<uint8_t> bytes(count);
        if (!copy_from_caller(bytes.data(), reinterpret_cast<uintptr_t>(buf), count))
            return fail(EFAULT);
        if (auto cut = bus_.faults().number("phy-short-write"))
            bytes.resize(std::min(count, static_cast<size_t>(*cut)));
        return bus_.write(slave_, bytes.data(), bytes.size());
    }

    ssize_t read(void* buf, size_t count) override
    {
        if (count > kMaxMessage)
            return fail(EINVAL);
        std::vector<uint8_t> bytes(count);
        int done = bus_.read(slave_, bytes.data(), count);
        if (done < 0)
            return done;
        if (!copy_to_caller(reinterpret_cast<uintptr_t>(buf), bytes.data(), count))
            return fail(EFAULT);
        return done;
    }

    int ioctl(unsigned long request, uintptr_t arg) override
    {
        switch (request) {
        case I2C_SLAVE:
        case I2C_SLAVE_FORCE:
            if (arg > 0x7F)
                return fail(EINVAL);
            slave_ = static_cast<uint16_t>(arg);
            return 0;
        case I2C_RDWR:
            return combined(arg);
        default:
            return fail(ENOTTY);
        }
    }

private:
    // I2C_RDWR: every record and write buffer is copied in before the bus
    // moves, the messages run back to back, then the read data go out.
    int combined(uintptr_t arg)
    {
        i2c_rdwr_ioctl_data request{};
        if (!copy_from_caller(&request, arg, sizeof request))
            return fail(EFAULT);
        if (request.nmsgs == 0 || request.nmsgs > I2C_RDWR_IOCTL_MAX_MSGS || request.msgs == nullptr)
            return fail(EINVAL);
        std::vector<i2c_msg> msgs(request.nmsgs);
        auto address = [](const void* p) { return reinterpret_cast<uintptr_t>(p); };
        if (!copy_from_caller(msgs.data(), address(request.msgs), sizeof(i2c_msg) * msgs.size()))
            return fail(EFAULT);
        std::vector<std::vector<uint8_t>> data(msgs.size());
        for (size_t i = 0; i < msgs.size(); ++i) {
            const i2c_msg& msg = msgs[i];
            if (msg.len > kMaxMessage)
                return fail(EINVAL);
            // Ten-bit addresses and the protocol variants are not on this bus.
            if ((msg.flags & ~I2C_M_RD) != 0)
                return fail(EOPNOTSUPP);
            data[i].resize(msg.len);
            if (!(msg.flags & I2C_M_RD) && !copy_from_caller(data[i].data(), address(msg.buf), msg.len))
                return fail(EFAULT);
        }
        for (size_t i = 0; i < msgs.size(); ++i) {
            bool reads = msgs[i].flags & I2C_M_RD;
            int done = reads ? bus_.read(msgs[i].addr, data[i].data(), data[i].size())
                             : bus_.write(msgs[i].addr, data[i].data(), data[i].size());
            if (done < 0)
                return done;
        }
        for (size_t i = 0; i < msgs.size(); ++i) {
            bool reads = msgs[i].flags & I2C_M_RD;
            if (reads && !copy_to_caller(address(msgs[i].buf), data[i].data(), data[i].size()))
                return fail(EFAULT);
        }
        return static_cast<int>(msgs.size());
    }

    PhyBus& bus_;
    uint16_t slave_ = 0;  // i2c-dev's client starts at the general-call address
};

}  // namespace

PhyBus::PhyBus(Board& board) : board_(board)
{
    board.add_node("/dev/i2c-3", [this](int) -> std::unique_ptr<DeviceFile> {
        if (faults().has("i2c3-missing")) {
            errno = ENOENT;
            return nullptr;
        }
        return std::make_unique<PhyBusFile>(*this);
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
    if (faults().has("phy-never-ready"))
        return false;
    std::lock_guard lock(mutex_);
    return image_loaded_ && registers_[kLastRegister - kFirstRegister] == kReadyValue;
}

void PhyBus::dump(nlohmann::json& out) const
{
    nlohmann::json writes = nlohmann::json::array();
    for (const Transfer& transfer : this->writes())
        writes.push_back({{"offset", transfer.offset}, {"length", transfer.data.size()}});
    out["phy"] = {{"registers", registers()}, {"writes", writes}};
}

int PhyBus::write(uint16_t addr, const uint8_t* bytes, size_t count)
{
    if (addr != kAddress) {
        errno = ENXIO;
        return -1;
    }
    if (count == 0)
        return 0;
    std::lock_guard lock(mutex_);
    pointer_ = bytes[0];
    Transfer transfer{pointer_, {}};
    bool nak = false;
    for (size_t i = 1; i < count; ++i, ++pointer_) {
        if (!in_file(pointer_)) {
            nak = true;
            break;
        }
        registers_[pointer_ - kFirstRegister] = bytes[i];
        transfer.data.push_back(bytes[i]);
        if (pointer_ == kLastRegister && bytes[i] != kReadyValue)
            image_loaded_ = false;
    }
    if (transfer.offset == kFirstRegister && transfer.data.size() == kRegisterCount)
        image_loaded_ = true;
    writes_.push_back(transfer);
    if (nak) {
        errno = EIO;
        return -1;
    }
    return static_cast<int>(count);
}

int PhyBus::read(uint16_t addr, uint8_t* bytes, size_t count)
{
    if (addr != kAddress) {
        errno = ENXIO;
        return -1;
    }
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < count; ++i, ++pointer_)
        bytes[i] = in_file(pointer_) ? registers_[pointer_ - kFirstRegister] : 0xFF;
    return static_cast<int>(count);
}

}  // namespace sim
