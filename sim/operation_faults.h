// Counting the platform operations of a run by kind, and failing the Nth one
// of a kind (fault fail-nth=KIND:N), so that every point where the platform
// can fail is reachable, one run at a time.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "board_config.h"

namespace sim {

enum class Operation : size_t {
    ddc_transfer,    // one read, write or I2C_RDWR on "/dev/i2c-ddc": the address is not acknowledged
    phy_transfer,    // the same on "/dev/i2c-3"
    copy_from_user,  // one checked copy from a caller's memory: EFAULT
    copy_to_user,    // one checked copy to a caller's memory: EFAULT
    irq_request,     // request_irq: -EBUSY
    misc_register,   // misc_register: -EBUSY
    fb_request,      // one ioctl on "/dev/fb0": EINVAL
    hpd_read,        // one read of "/dev/hpd": EIO
    open_hdmi,       // the open of a device node: ENODEV
    open_hpd,
    open_ddc,
    open_i2c3,
    open_fb,
};

inline constexpr std::array<std::string_view, 13> kOperationNames = {
    "ddc-transfer", "phy-transfer", "copy-from-user", "copy-to-user", "irq-request", "misc-register", "fb-request",
    "hpd-read",     "open-hdmi",    "open-hpd",       "open-ddc",     "open-i2c3",   "open-fb",
};

std::optional<Operation> operation_named(std::string_view name);
// The open of a device path, if it is one of the board's nodes.
std::optional<Operation> open_of(std::string_view path);

class OperationFaults {
public:
    explicit OperationFaults(const FailNth& fail_nth = {});

    // Counts one operation: whether it is the one to fail.
    bool fails(Operation operation);
    // The run is over: operations are neither counted nor failed from here.
    void disarm() { armed_ = false; }

    // The operations counted, by kind name.
    std::map<std::string, unsigned long> counts() const;

private:
    std::array<std::atomic<unsigned long>, kOperationNames.size()> counts_{};
    std::array<std::set<unsigned long>, kOperationNames.size()> fail_at_{};
    std::atomic<bool> armed_{true};
};

// On the current board: counts the operation there and answers whether it
// fails; false when no board is running.
bool operation_fails(Operation operation);

}  // namespace sim
