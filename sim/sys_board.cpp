// sys.h on the simulated board: device paths reach the board's models, all
// else the real system.
#include <sys/select.h>

#include "board.h"
#include "lib/sys.h"

namespace sys {

int open(const char* path, int flags) { return sim::Board::current().open(path, flags); }

int close(int fd) { return sim::Board::current().close(fd); }

ssize_t read(int fd, void* buf, size_t count) { return sim::Board::current().read(fd, buf, count); }

ssize_t write(int fd, const void* buf, size_t count)
{
    return sim::Board::current().write(fd, buf, count);
}

int ioctl(int fd, unsigned long request, uintptr_t arg)
{
    return sim::Board::current().ioctl(fd, request, arg);
}

// Every device descriptor is a real one that its model makes readable, so
// the real select waits on all of them alike.
int select(int nfds, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, struct timeval* timeout)
{
    sim::Board::current();
    return ::select(nfds, readfds, writefds, exceptfds, timeout);
}

}  // namespace sys
