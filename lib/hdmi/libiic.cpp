/*
 * Register reads and writes share one process-wide descriptor, which IICOpen fills and IICClose
 * drops. A write first selects the slave on that descriptor, then sends offset and payload as one
 * buffer. A read names the slave in both messages of its transaction and so needs no selection. No
 * lock is taken here, so threads sharing the bus must take turns themselves.
 */
#include "libiic.h"

#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>

#include <cstdio>
#include <memory>
#include <new>

#include "lib/sys.h"

namespace {

constexpr const char* IIC_DEVICE = "/dev/i2c-3";
constexpr const char* DUMP_RULE = "------------------------------------------------";
constexpr int DUMP_BYTES_PER_LINE = 8;

int iic_fd = -1;

int IICFileAvailable(void) { return iic_fd >= 0 ? 1 : 0; }

// The 8-bit form carries the read/write bit the platform adds itself.
uint16_t platform_address(uint8_t addr) { return static_cast<uint16_t>(addr >> 1); }

void print_line(const char* text) { std::printf("%s\n", text); }

void dump_write(uint8_t addr, uint8_t offset, uint8_t size, const uint8_t* buffer)
{
    print_line(DUMP_RULE);
    std::printf("%s(addr=0x%02x, offset=0x%02x, size=%d, buffer)\n", "IICWrite", addr, offset, size);
    for (int i = 0; i < size; ++i) {
        // The row label is the index in buffer, not the register: with offset 0x01, row 0x08
        // starts at register 0x09.
        if (i % DUMP_BYTES_PER_LINE == 0)
            std::printf("\n0x%02x : 0x%02x ", i, buffer[i]);
        else
            std::printf("0x%02x ", buffer[i]);
    }
    std::printf("\n");
    print_line(DUMP_RULE);
}

}  // namespace

int IICOpen(void)
{
    // Opens are not counted: a second one reuses the descriptor, and a single IICClose ends it for
    // every user.
    if (IICFileAvailable())
        return 1;
    iic_fd = sys::open(IIC_DEVICE, O_RDWR);
    if (iic_fd < 0) {
        std::printf("Cannot open I2C_IIC : %s \n\n", IIC_DEVICE);
        return 0;
    }
    return 1;
}

int IICClose(void)
{
    if (!IICFileAvailable()) {
        print_line("I2C_IIC is not available!!!!\n");
        return 1;
    }
    int result = 1;
    if (sys::close(iic_fd) != 0) {
        std::printf("Cannot close I2C_IIC : %s \n\n", IIC_DEVICE);
        result = 0;
    }
    // Dropped even after a failed close: Linux normally frees the number anyway, and a retry could
    // close another file.
    iic_fd = -1;
    return result;
}

int IICWrite(uint8_t addr, uint8_t offset, uint8_t size, const uint8_t* buffer)
{
    dump_write(addr, offset, size, buffer);

    // One extra byte for the offset. An int holds the largest case, 255 + 1 = 256, which would
    // wrap to 0 in a uint8_t.
    const int length = size + 1;
    std::unique_ptr<uint8_t[]> transfer(new (std::nothrow) uint8_t[length]);
    if (!transfer) {
        std::printf("not enough resources at %s\n", "IICWrite");
        return 0;
    }
    transfer[0] = offset;
    for (int i = 0; i < size; ++i)
        transfer[i + 1] = buffer[i];

    if (!IICFileAvailable()) {
        print_line("I2C_IIC is not available!!!\n");
        return 0;
    }
    if (sys::ioctl(iic_fd, I2C_SLAVE, uintptr_t{platform_address(addr)}) < 0) {
        std::printf("cannot set slave address 0x%02x\n\n", addr);
        return 0;
    }
    ssize_t written = sys::write(iic_fd, transfer.get(), static_cast<size_t>(length));
    if (written != length) {
        std::printf("fail to write %d bytes, only write %d bytes\n", size, static_cast<int>(written));
        return 0;
    }
    return 1;
}

int IICRead(uint8_t addr, uint8_t offset, uint8_t size, uint8_t* buffer)
{
    if (!IICFileAvailable()) {
        print_line("I2C_IIC is not available!!!\n");
        return 0;
    }
    // Joined by a repeated start, so no other transfer can move the slave's register pointer
    // between the two messages.
    i2c_msg msgs[2] = {
        {platform_address(addr), 0, 1, &offset},
        {platform_address(addr), I2C_M_RD, size, buffer},
    };
    i2c_rdwr_ioctl_data transaction{msgs, 2};
    int result = sys::ioctl(iic_fd, I2C_RDWR, &transaction);
    if (result < 0) {
        std::perror("iic error:");
        return 0;
    }
    return result;
}
