#include "kernel_context.h"

namespace sim {
namespace {

thread_local int t_atomic_depth = 0;

}  // namespace

void enter_atomic() { ++t_atomic_depth; }

void leave_atomic() { --t_atomic_depth; }

bool in_atomic() { return t_atomic_depth > 0; }

}  // namespace sim
