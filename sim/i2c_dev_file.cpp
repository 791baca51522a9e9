#include "i2c_dev_file.h"

#include <linux/i2c-dev.h>
#include <linux/i2c.h>

#include <algorithm>
#include <array>
#include <vector>

#include "lib/edid/i2c_ddc.h"
#include "user_copy.h"

namespace sim {
namespace {

// The largest message i2c-dev takes in one transfer; a longer plain read or
// write is cut to it.
constexpr size_t kMaxMessage = 8192;

uintptr_t address_of(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// The kernel's copy of one plain read or write: on the stack up to a block
// of EDID memory and then some, beyond that on the heap.
class MessageBuffer {
public:
    explicit MessageBuffer(size_t count)
    {
        if (count > small_.size())
            large_.resize(count);
    }
    uint8_t* data() { return large_.empty() ? small_.data() : large_.data(); }

private:
    std::array<uint8_t, 256> small_;
    std::vector<uint8_t> large_;
};

}  // namespace

ssize_t I2cDevFile::read(void* buf, size_t count)
{
    count = std::min(count, kMaxMessage);
    MessageBuffer bytes(count);
    I2cMessage message{slave_, true, bytes.data(), count};
    if (int error = bus_.transfer({&message, 1}); error != 0)
        return fail(error);
    if (!copy_to_caller(address_of(buf), bytes.data(), count))
        return fail(EFAULT);
    return static_cast<ssize_t>(count);
}

ssize_t I2cDevFile::write(const void* buf, size_t count)
{
    count = std::min(count, kMaxMessage);
    MessageBuffer bytes(count);
    if (!copy_from_caller(bytes.data(), address_of(buf), count))
        return fail(EFAULT);
    if (adapter_.short_write)
        count = std::min(count, *adapter_.short_write);
    I2cMessage message{slave_, false, bytes.data(), count};
    if (int error = bus_.transfer({&message, 1}, adapter_.ddc); error != 0)
        return fail(error);
    return static_cast<ssize_t>(count);
}

int I2cDevFile::ioctl(unsigned long request, uintptr_t arg)
{
    switch (request) {
    case I2C_SLAVE:
    case I2C_SLAVE_FORCE:
        if (adapter_.ddc)
            bus_.stop();
        return select(arg);
    case I2C_DDC_SELECT:
    case I2C_DDC_SELECT_DATA:
        return adapter_.ddc ? select(arg) : fail(ENOTTY);
    case I2C_RDWR:
        return combined(arg);
    default:
        return fail(ENOTTY);
    }
}

int I2cDevFile::select(uintptr_t addr)
{
    if (addr > 0x7F)
        return fail(EINVAL);
    slave_ = static_cast<uint16_t>(addr);
    return 0;
}

// I2C_RDWR: every record and write buffer is copied in before the bus
// moves, the messages run back to back, then the read data go out.
int I2cDevFile::combined(uintptr_t arg)
{
    i2c_rdwr_ioctl_data request{};
    if (!copy_from_caller(&request, arg, sizeof request))
        return fail(EFAULT);
    if (request.nmsgs == 0 || request.nmsgs > I2C_RDWR_IOCTL_MAX_MSGS || request.msgs == nullptr)
        return fail(EINVAL);
    std::vector<i2c_msg> msgs(request.nmsgs);
    if (!copy_from_caller(msgs.data(), address_of(request.msgs), sizeof(i2c_msg) * msgs.size()))
        return fail(EFAULT);
    std::vector<std::vector<uint8_t>> data(msgs.size());
    std::vector<I2cMessage> messages;
    for (size_t i = 0; i < msgs.size(); ++i) {
        const i2c_msg& msg = msgs[i];
        if (msg.len > kMaxMessage)
            return fail(EINVAL);
        // Ten-bit addresses and the protocol variants are not on these buses.
        if ((msg.flags & ~I2C_M_RD) != 0)
            return fail(EOPNOTSUPP);
        bool reads = msg.flags & I2C_M_RD;
        data[i].resize(msg.len);
        if (!reads && !copy_from_caller(data[i].data(), address_of(msg.buf), msg.len))
            return fail(EFAULT);
        messages.push_back({msg.addr, reads, data[i].data(), msg.len});
    }
    if (int error = bus_.transfer(messages); error != 0)
        return fail(error);
    for (size_t i = 0; i < msgs.size(); ++i) {
        if (messages[i].read && !copy_to_caller(address_of(msgs[i].buf), data[i].data(), data[i].size()))
            return fail(EFAULT);
    }
    return static_cast<int>(msgs.size());
}

}  // namespace sim
