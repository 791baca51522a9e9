#include "user_copy.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>

#if defined(__SANITIZE_THREAD__)
#define HDMI_SIM_COPY_THROUGH_PIPE 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define HDMI_SIM_COPY_THROUGH_PIPE 1
#endif
#endif

#include "operation_faults.h"

namespace sim {
namespace {

// The kernel's access_ok: a range that wraps or reaches past the top of
// user space fails before any byte is touched.
bool within_user_space(uintptr_t address, size_t n)
{
    if (address + n < address)
        return false;
#if UINTPTR_MAX > 0xFFFFFFFFu
    // x86-64 and AArch64 Linux give user space the low 47 bits.
    constexpr uintptr_t kUserTop = uintptr_t{1} << 47;
    if (address + n > kUserTop)
        return false;
#endif
    return true;
}

#ifndef HDMI_SIM_COPY_THROUGH_PIPE

// The bytes are moved directly while the thread is marked as copying; a
// fault that the copy raises (SIGSEGV for an unmapped or inaccessible page,
// SIGBUS past the end of a mapped file) jumps back out of it, so the copy
// fails instead of the process, without a system call per copy. This works
// natively and under qemu-user, which delivers the guest's faults to its
// handlers. A fault anywhere else goes on to the handler installed before.
__attribute__((tls_model("initial-exec"))) thread_local sigjmp_buf* t_copying = nullptr;
struct sigaction g_previous_segv;
struct sigaction g_previous_bus;

// The C library's own jump. AddressSanitizer's wrapper of siglongjmp clears
// the shadow of the frames a jump leaves, and from a signal's alternate stack
// it finds the thread's stack by reading the process's memory map, far
// slower than the copy; the frames this jump leaves (the copy loop and the
// sanitizer's memcpy) keep no shadow to clear.
using Jump = void (*)(sigjmp_buf, int);
Jump g_jump = siglongjmp;

void on_fault(int signal_number, siginfo_t* info, void* context)
{
    if (sigjmp_buf* copying = t_copying) {
        t_copying = nullptr;
        g_jump(*copying, 1);
    }
    const struct sigaction& previous = signal_number == SIGSEGV ? g_previous_segv : g_previous_bus;
    if (previous.sa_flags & SA_SIGINFO) {
        previous.sa_sigaction(signal_number, info, context);
    } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal_number);
    } else {
        // The faulting access runs again and ends the process as it would have.
        signal(signal_number, SIG_DFL);
    }
}

// Once for the process: a static's guard, which every copy checks, costs a
// load, where std::call_once sets the C++ library's thread-local records at
// every call (a lookup of the thread's storage, through the sanitizers'
// interceptor, per copy).
void install_fault_handler()
{
    static const bool installed = [] {
        if (auto next = reinterpret_cast<Jump>(dlsym(RTLD_NEXT, "siglongjmp")))
            g_jump = next;
        struct sigaction action {};
        action.sa_sigaction = on_fault;
        // Not deferred: the jump out of the handler leaves the signal mask
        // as it was, without a system call to restore it. On the alternate
        // stack where a thread has one, so a stack overflow still reaches the
        // handler that reports it.
        action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        sigaction(SIGSEGV, &action, &g_previous_segv);
        sigaction(SIGBUS, &action, &g_previous_bus);
        return true;
    }();
    (void)installed;
}

// A null address faults like any other unmapped one. Left out of the
// fuzzer's coverage, which would count every byte of every copy.
#if defined(__clang__)
#define HDMI_SIM_COPY_LOOP noinline, no_sanitize("null", "coverage")
#else
#define HDMI_SIM_COPY_LOOP noinline, no_sanitize("null")
#endif
__attribute__((HDMI_SIM_COPY_LOOP)) void move_bytes(unsigned char* to, const unsigned char* from, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        to[i] = from[i];
}

bool copy_checked(void* to, const void* from, size_t n)
{
    install_fault_handler();
    sigjmp_buf jump;
    if (sigsetjmp(jump, 0) != 0)
        return false;
    t_copying = &jump;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    move_bytes(static_cast<unsigned char*>(to), static_cast<const unsigned char*>(from), n);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    t_copying = nullptr;
    return true;
}

#else

// ThreadSanitizer reads its own records of an address before the copy
// touches it, and would fault there first: the bytes go through a pipe
// instead, so that it is the system calls that touch the caller's address
// and fail with EFAULT. Each thread keeps one pipe; a copy leaves it empty:
// a failed write puts nothing in it, and what a failed read left behind is
// drained.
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
    static thread_local CopyPipe pipe;
    return pipe.copy(to, from, n);
}

#endif

uintptr_t page_size()
{
    static const uintptr_t size = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    return size;
}

// The page inaccessible_address() keeps, once it is kept.
std::atomic<uintptr_t> g_inaccessible_page{0};

// A copy that starts on a page nothing maps faults on its first byte, and
// copies nothing; where that page is known (the lowest page of the address
// space, which Linux never maps below mmap_min_addr, and the page kept
// inaccessible), it fails without the fault and its signal.
bool starts_unmapped(uintptr_t user)
{
    const uintptr_t page = user & ~(page_size() - 1);
    return page == 0 || page == g_inaccessible_page.load(std::memory_order_relaxed);
}

bool copy_user(void* to, const void* from, uintptr_t user, size_t n)
{
    if (n == 0)
        return true;
    if (!within_user_space(user, n) || starts_unmapped(user))
        return false;
    return copy_checked(to, from, n);
}

}  // namespace

bool copy_from_caller(void* to, uintptr_t from, size_t n)
{
    if (n > 0 && operation_fails(Operation::copy_from_user))
        return false;
    return copy_user(to, reinterpret_cast<const void*>(from), from, n);
}

bool copy_to_caller(uintptr_t to, const void* from, size_t n)
{
    if (n > 0 && operation_fails(Operation::copy_to_user))
        return false;
    return copy_user(reinterpret_cast<void*>(to), from, to, n);
}

uintptr_t inaccessible_address()
{
    static uintptr_t address = [] {
        void* p = mmap(nullptr, page_size(), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        const uintptr_t kept = p == MAP_FAILED ? uintptr_t{0} : reinterpret_cast<uintptr_t>(p);
        g_inaccessible_page.store(kept, std::memory_order_relaxed);
        return kept;
    }();
    return address;
}

}  // namespace sim
