#include "user_copy.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "operation_faults.h"

namespace sim {
namespace {

// The bytes go through a pipe, so it is the system calls that touch the
// caller's address, and a null or unmapped one fails them with EFAULT
// instead of crashing the process, natively and under qemu-user (which
// lacks process_vm_readv). Each thread keeps one pipe; a copy leaves it
// empty: a failed write puts nothing in it, and what a failed read left
// behind is drained.
class CopyPipe {
public:
    CopyPipe()
    {
        if (pipe2(ends_, O_CLOEXEC) != 0)
            ends_[0] = ends_[1] = -1;
    }
    ~CopyPipe()
    {
        if (ends_[0] >= 0) {
            close(ends_[0]);
            close(ends_[1]);
        }
    }
    CopyPipe(const CopyPipe&) = delete;
    CopyPipe& operator=(const CopyPipe&) = delete;

    bool copy(void* to, const void* from, size_t n)
    {
        if (ends_[0] < 0)
            return false;
        size_t done = 0;
        while (done < n) {
            size_t chunk = std::min<size_t>(n - done, PIPE_BUF);
            ssize_t in = write(ends_[1], static_cast<const char*>(from) + done, chunk);
            if (in <= 0)
                break;
            ssize_t out = read(ends_[0], static_cast<char*>(to) + done, static_cast<size_t>(in));
            if (out != in) {
                drain(static_cast<size_t>(in - std::max<ssize_t>(out, 0)));
                break;
            }
            done += static_cast<size_t>(in);
        }
        return done == n;
    }

private:
    void drain(size_t left)
    {
        char scratch[PIPE_BUF];
        while (left > 0) {
            ssize_t out = read(ends_[0], scratch, std::min(left, sizeof scratch));
            if (out <= 0)
                return;
            left -= static_cast<size_t>(out);
        }
    }

    int ends_[2];
};

bool copy_checked(void* to, const void* from, size_t n)
{
    if (n == 0)
        return true;
    static thread_local CopyPipe pipe;
    return pipe.copy(to, from, n);
}

}  // namespace

bool copy_from_caller(void* to, uintptr_t from, size_t n)
{
    if (n > 0 && operation_fails(Operation::copy_from_user))
        return false;
    return copy_checked(to, reinterpret_cast<const void*>(from), n);
}

bool copy_to_caller(uintptr_t to, const void* from, size_t n)
{
    if (n > 0 && operation_fails(Operation::copy_to_user))
        return false;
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
