#include "user_copy.h"

#include <sys/uio.h>
#include <unistd.h>

namespace sim {
namespace {

// The process reads and writes its own memory through the kernel, which
// checks the addresses, rather than dereferencing them.
bool copy_checked(void* local_address, uintptr_t caller_address, size_t n, bool from_caller)
{
    if (n == 0)
        return true;
    if (caller_address == 0)
        return false;
    iovec local{local_address, n};
    iovec remote{reinterpret_cast<void*>(caller_address), n};
    ssize_t copied = from_caller ? process_vm_readv(getpid(), &local, 1, &remote, 1, 0)
                                 : process_vm_writev(getpid(), &local, 1, &remote, 1, 0);
    return copied == static_cast<ssize_t>(n);
}

}  // namespace

bool copy_from_caller(void* to, uintptr_t from, size_t n) { return copy_checked(to, from, n, true); }

bool copy_to_caller(uintptr_t to, const void* from, size_t n)
{
    return copy_checked(const_cast<void*>(from), to, n, false);
}

}  // namespace sim
