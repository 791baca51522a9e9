// One open descriptor of an i2c-dev node ("/dev/i2c-ddc", "/dev/i2c-3"):
// I2C_SLAVE (and I2C_SLAVE_FORCE) select the target of the plain read and
// write calls, each one transfer; I2C_RDWR runs several messages as one.
// Buffers and records come from the caller and are copied in and out whole
// through the board's checked copies, as the kernel's i2c-dev does, so a bad
// pointer answers EFAULT.
#pragma once

#include <cstdint>
#include <optional>

#include "device_file.h"
#include "i2c_bus.h"

namespace sim {

// What a node's adapter does beyond the standard i2c-dev calls.
struct I2cAdapter {
    // The platform's DDC bus driver: requests I2C_DDC_SELECT and
    // I2C_DDC_SELECT_DATA select a target as I2C_SLAVE does, and the bus is
    // held after a plain write (no stop: the next transfer begins with a
    // repeated start) until a read or a plain I2C_SLAVE ends it. That keeps
    // an E-DDC segment pointer in force for the read that follows.
    bool ddc = false;
    // A plain write puts only this many bytes on the bus and answers that
    // count (fault phy-short-write).
    std::optional<size_t> short_write;
};

class I2cDevFile : public DeviceFile {
public:
    I2cDevFile(I2cBus& bus, I2cAdapter adapter) : bus_(bus), adapter_(adapter) {}

    ssize_t read(void* buf, size_t count) override;
    ssize_t write(const void* buf, size_t count) override;
    int ioctl(unsigned long request, uintptr_t arg) override;

private:
    int select(uintptr_t addr);
    int combined(uintptr_t arg);

    I2cBus& bus_;
    const I2cAdapter adapter_;
    uint16_t slave_ = 0;  // i2c-dev's client starts at the general-call address
};

}  // namespace sim
