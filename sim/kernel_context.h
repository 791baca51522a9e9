// Whether the calling thread runs kernel code in atomic context: inside an
// interrupt handler or holding a spinlock, where the kernel must not sleep.
// The simulated kernel marks both and complains of a sleeping call there.
#pragma once

namespace sim {

void enter_atomic();
void leave_atomic();
bool in_atomic();

// Atomic context for as long as it lives.
class AtomicSection {
public:
    AtomicSection() { enter_atomic(); }
    ~AtomicSection() { leave_atomic(); }
    AtomicSection(const AtomicSection&) = delete;
    AtomicSection& operator=(const AtomicSection&) = delete;
};

}  // namespace sim
