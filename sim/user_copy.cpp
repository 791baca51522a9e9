#include "user_copy.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

namespace sim {
namespace {

// The bytes go through a pipe, so it is the system calls that touch the
// caller's address, and a null or unmapped one fails them with EFAULT
// instead of crashing the process, natively and under qemu-user (which
// lacks process_vm_readv). A fresh pipe per copy leaves nothing behind after
// a failed read.
bool copy_checked(void* to, const void* from, size_t n)
{
    if (n == 0)
        return true;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return false;
    size_t done = 0;
    while (done < n) {
        size_t chunk = std::min<size_t>(n - done, PIPE_BUF);
        ssize_t in = write(ends[1], static_cast<const char*>(from) + done, chunk);
        if (in <= 0 || read(ends[0], static_cast<char*>(to) + done, static_cast<size_t>(in)) != in)
            break;
        done += static_cast<size_t>(in);
    }
    close(ends[0]);
    close(ends[1]);
    return done == n;
}

}  // namespace

bool copy_from_caller(void* to, uintptr_t from, size_t n)
{
    return copy_checked(to, reinterpret_cast<const void*>(from), n);
}

bool copy_to_caller(uintptr_t to, const void* from, size_t n)
{
    return copy_checked(reinterpret_cast<void*>(to), from, n);
}

uintptr_t inaccessible_address()
{
    static uintptr_t address = [] {
        size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        void* p = mmap(nullptr, page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return p == MAP_FAILED ? uintptr_t{0} : reinterpret_cast<uintptr_t>(p);
    }();
    return address;
}

}  // namespace sim
