// One open descriptor of a simulated device node. The calls answer as the
// system calls of sys.h do: a result, or -1 with errno set.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstdint>

namespace sim {

class DeviceFile {
public:
    virtual ~DeviceFile() = default;

    virtual ssize_t read(void* /*buf*/, size_t /*count*/) { return fail(EINVAL); }
    virtual ssize_t write(const void* /*buf*/, size_t /*count*/) { return fail(EINVAL); }
    virtual int ioctl(unsigned long /*request*/, uintptr_t /*arg*/) { return fail(ENOTTY); }
    // Called once when the descriptor is closed; the descriptor is gone
    // whatever it answers.
    virtual int close() { return 0; }

    // The real descriptor whose number the caller holds; it is readable under
    // select while set_readable(true) is in force. Called once, before the
    // caller sees the descriptor.
    virtual void bind(int wake_fd) { wake_fd_ = wake_fd; }
    // Whether the file ever calls set_readable: the descriptors of the
    // files that never do can share one file that is never readable.
    virtual bool wakes() const { return false; }

protected:
    void set_readable(bool readable);

    static int fail(int error)
    {
        errno = error;
        return -1;
    }

private:
    int wake_fd_ = -1;
};

}  // namespace sim
