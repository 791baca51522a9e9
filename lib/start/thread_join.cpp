// pthread_join for every static program of the board. The C library's
// pthread_join waits for the thread's end with FUTEX_WAIT_BITSET and
// FUTEX_CLOCK_REALTIME, a flag the board's kernel, Linux 2.6.28, does not
// know (2.6.29 added it): the wait fails with ENOSYS and the C library
// aborts ("The futex facility returned an unexpected error code"). Joined
// against the monotonic clock, with no time limit, the wait is
// FUTEX_WAIT_BITSET alone, which Linux has since 2.6.25; on later kernels
// it is the same wait. The link sends every pthread_join here
// (-Wl,--wrap=pthread_join, hdmi_link_for_board).
#include <pthread.h>
#include <time.h>

extern "C" int __wrap_pthread_join(pthread_t thread, void** result)
{
    return pthread_clockjoin_np(thread, result, CLOCK_MONOTONIC, nullptr);
}
