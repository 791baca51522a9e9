#include "device_file.h"

#include <unistd.h>

namespace sim {

void DeviceFile::set_readable(bool readable)
{
    if (wake_fd_ < 0)
        return;
    uint64_t count = 0;
    if (readable) {
        count = 1;
        [[maybe_unused]] ssize_t n = ::write(wake_fd_, &count, sizeof count);
    } else {
        // Non-blocking: drains the counter, or fails with EAGAIN when it is 0.
        [[maybe_unused]] ssize_t n = ::read(wake_fd_, &count, sizeof count);
    }
}

}  // namespace sim
