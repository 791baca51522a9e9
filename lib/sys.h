// The operating-system calls the user-side library makes. On the board they go
// straight to libc (sys_linux.cpp); on the host the simulated board routes the
// device paths ("/dev/hdmi", "/dev/hpd", "/dev/i2c-ddc", "/dev/i2c-3",
// "/dev/fb0") to its models and everything else to the real file system.
// Results and errno follow the system calls they stand for.
#pragma once

#include <sys/select.h>
#include <sys/types.h>

#include <cstdint>

namespace sys {

int open(const char* path, int flags);
int close(int fd);
ssize_t read(int fd, void* buf, size_t count);
ssize_t write(int fd, const void* buf, size_t count);
// The third argument of ioctl(2): an address or a plain number.
int ioctl(int fd, unsigned long request, uintptr_t arg);
int select(int nfds, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, struct timeval* timeout);

inline int ioctl(int fd, unsigned long request, const volatile void* arg)
{
    return ioctl(fd, request, reinterpret_cast<uintptr_t>(arg));
}

inline int ioctl(int fd, unsigned long request) { return ioctl(fd, request, uintptr_t{0}); }

}  // namespace sys
