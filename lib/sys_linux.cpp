// The board's implementation of sys.h: the real system calls.
#include "sys.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace sys {

// The :: picks libc's function; a bare open would call this one again. No mode is passed, so flags
// must not ask for creation.
int open(const char* path, int flags) { return ::open(path, flags); }

int close(int fd) { return ::close(fd); }

ssize_t read(int fd, void* buf, size_t count) { return ::read(fd, buf, count); }

ssize_t write(int fd, const void* buf, size_t count) { return ::write(fd, buf, count); }

int ioctl(int fd, unsigned long request, uintptr_t arg) { return ::ioctl(fd, request, arg); }

int select(int nfds, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, struct timeval* timeout)
{
    // Linux writes the time left into timeout, so a looping caller must set it anew each round.
    return ::select(nfds, readfds, writefds, exceptfds, timeout);
}

}  // namespace sys
