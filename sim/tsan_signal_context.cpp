// Built into the board under ThreadSanitizer only.
//
// The sanitizer's runtime (as shipped with GCC 12) keeps a signal context
// per thread, in which a signal that arrives outside a blocking call waits
// until the thread next enters the runtime. It allocates that context on
// the thread's first blocking call or first signal, without guarding the
// allocation against a signal that interrupts it: the handler then
// allocates a second context, records the signal there, and the
// interrupted allocation overwrites it with the first. The signal is lost,
// and a program that waits for a SIGINT to stop, as orvexa3 does, waits for
// ever. A program's signals are taken by its main thread (the board's own
// threads block them), so its context is made here, while the libraries
// are loaded and no handler of the program is installed yet: a blocking
// call of no length.
#include <time.h>

namespace sim {
namespace {

__attribute__((constructor)) void make_signal_context()
{
    const timespec none{};
    nanosleep(&none, nullptr);
}

}  // namespace
}  // namespace sim
