/*
 * Carries byte transfers to and from the slaves on the display's DDC bus through one device
 * descriptor that all users share. DDCOpen and DDCClose count the users, and only the last close
 * releases the descriptor. Each transfer first selects a slave on that descriptor, then sends an
 * offset, then moves the data, so the order of the steps matters. The functions answer 1 for
 * success and 0 for failure.
 */
#include "libddc.h"

#include <fcntl.h>
#include <linux/i2c-dev.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "i2c_ddc.h"
#include "lib/sys.h"

namespace {

constexpr const char* DDC_DEV_NAME = "/dev/i2c-ddc";

// Negative means no open device; DDCFileAvailable tests only this, not the count.
int32_t ddc_fd = -1;
int32_t ref_cnt = 0;

int32_t DDCFileAvailable() { return ddc_fd >= 0 ? 1 : 0; }

// Issues one slave-selection request with the 7-bit form of addr.
bool SelectSlave(unsigned long request, uint8_t addr) { return sys::ioctl(ddc_fd, request, uintptr_t{addr} >> 1) >= 0; }

}  // namespace

int32_t DDCOpen()
{
    if (ref_cnt != 0) {
        ++ref_cnt;
        return 1;
    }
    int32_t result = 1;
    ddc_fd = sys::open(DDC_DEV_NAME, O_RDWR);
    if (ddc_fd < 0) {
        printf("Cannot open I2C_DDC : %s \n\n", DDC_DEV_NAME);
        result = 0;
    }
    // A failed open counts too: the matching DDCClose gives it back.
    ++ref_cnt;
    return result;
}

int32_t DDCClose()
{
    if (ref_cnt == 0) {
        puts("[DDCClose]I2C_DDC is not available!!!!\n");
        return 1;
    }
    // Other users remain, so the descriptor must stay open.
    if (ref_cnt > 1) {
        --ref_cnt;
        return 1;
    }
    int32_t result = 1;
    if (sys::close(ddc_fd) < 0) {
        printf("Cannot close I2C_DDC : %s \n\n", DDC_DEV_NAME);
        result = 0;
    }
    // Reset even when close failed, so later transfers are refused and the next DDCOpen opens the
    // device anew.
    ref_cnt = 0;
    ddc_fd = -1;
    return result;
}

// Every step is tried whatever the steps before it did.
int32_t DDCRead(uint8_t addr, uint8_t offset, int32_t size, uint8_t* buffer)
{
    if (!DDCFileAvailable()) {
        puts("[DDCRead]I2C_DDC is not available!!!!\n");
        return 0;
    }
    bool failed = false;
    // Addresses arrive in 8-bit form with the read/write bit lowest; SelectSlave shifts it out, so
    // 0xA0 selects 0x50.
    if (!SelectSlave(I2C_DDC_SELECT, addr)) {
        perror("ddc error:");
        failed = true;
    }
    if (!SelectSlave(I2C_DDC_SELECT_DATA, addr)) {
        puts("ioctl(I2C_SLAVE) failed!!!");
        failed = true;
    }
    if (sys::write(ddc_fd, &offset, 1) != 1) {
        perror("ddc error:");
        failed = true;
    }
    // A short read counts as failure, though buffer may already hold some bytes.
    if (sys::read(ddc_fd, buffer, static_cast<size_t>(size)) != size) {
        perror("ddc error:");
        failed = true;
    }
    return failed ? 0 : 1;
}

// As in DDCRead, every step is tried; a sink that refuses the segment
// pointer fails the read even for segment 0.
int32_t EDDCRead(uint8_t segPtrAddr, uint8_t segment, uint8_t addr, uint8_t offset, int32_t size,
                 uint8_t* buffer)
{
    if (!DDCFileAvailable()) {
        puts("[EDDCRead]I2C_DDC is not available!!!!\n");
        return 0;
    }
    bool failed = false;
    if (!SelectSlave(I2C_SLAVE, segPtrAddr)) {
        puts("ioctl(I2C_SLAVE) failed!!!");
        failed = true;
    }
    // In E-DDC a segment spans 256 bytes, two EDID blocks: block 3 is segment 1, offset 128.
    if (sys::write(ddc_fd, &segment, 1) != 1) {
        puts("write failed!!!");
        failed = true;
    }
    // Selecting with I2C_SLAVE here would not keep the segment pointer just written in force for
    // the read.
    if (!SelectSlave(I2C_DDC_SELECT, addr)) {
        puts("ioctl(I2C_SLAVE) failed!!!");
        failed = true;
    }
    if (!SelectSlave(I2C_DDC_SELECT_DATA, addr)) {
        puts("ioctl(I2C_SLAVE) failed!!!");
        failed = true;
    }
    if (sys::write(ddc_fd, &offset, 1) != 1) {
        puts("write failed!!!");
        failed = true;
    }
    if (sys::read(ddc_fd, buffer, static_cast<size_t>(size)) != size) {
        puts("read failed!!!");
        failed = true;
    }
    return failed ? 0 : 1;
}

// Unlike the reads, a write stops at its first failure.
int32_t DDCWrite(uint8_t addr, uint8_t offset, int32_t size, const uint8_t* buffer)
{
    // Offset and payload must leave in one write, hence the extra byte: size 8 sends 9 bytes, and
    // size 0 sends the offset alone. A negative size takes the allocation failure path.
    uint8_t* data = size >= 0 ? new (std::nothrow) uint8_t[static_cast<size_t>(size) + 1] : nullptr;
    if (data == nullptr) {
        printf("not enough resources at %s\n", "DDCWrite");
        return 0;
    }
    data[0] = offset;
    if (size > 0)
        memcpy(data + 1, buffer, static_cast<size_t>(size));

    int32_t result = 0;
    if (!DDCFileAvailable()) {
        puts("[DDCWrite]I2C_DDC is not available!!!!\n");
    } else if (sys::ioctl(ddc_fd, I2C_SLAVE, uintptr_t{(addr >> 1) & 0x7Fu}) < 0) {
        printf("cannot set slave address 0x%02x\n\n", addr);
    } else {
        ssize_t written = sys::write(ddc_fd, data, static_cast<size_t>(size) + 1);
        if (written != size + 1)
            printf("fail to write %d bytes, only write %d bytes\n", size, static_cast<int>(written));
        else
            result = 1;
    }
    // Reached by each path after the allocation, so no branch above may return early.
    delete[] data;
    return result;
}
