#include "kernel_context.h"

namespace sim {
namespace {

// The board's library is linked by the program, never opened later, so its
// static model serves: every lock, copy and sleep of the driver asks, and
// the general model's lookups go through the sanitizers' interceptors.
__attribute__((tls_model("initial-exec"))) thread_local int t_atomic_depth = 0;

}  // namespace

void enter_atomic() { ++t_atomic_depth; }

void leave_atomic() { --t_atomic_depth; }

bool in_atomic() { return t_atomic_depth > 0; }

}  // namespace sim
