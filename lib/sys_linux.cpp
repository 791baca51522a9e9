// The board's implementation of sys.h: the real system calls.
#include "sys.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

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
    int ready = ::select(nfds, readfds, writefds, exceptfds, timeout);
#ifdef __NR__newselect
    // The C library's select is the kernel's pselect6, which the board's
    // Linux 2.6.28 does not have on ARM; its own select call it does.
    if (ready < 0 && errno == ENOSYS) {
        static_assert(sizeof(struct timeval) == 2 * sizeof(long), "the kernel's timeval: two longs");
        ready = static_cast<int>(::syscall(__NR__newselect, nfds, readfds, writefds, exceptfds, timeout));
    }
#endif
    return ready;
}

}  // namespace sys
