// Interrupt lines with shared handlers. A raised line is delivered on the
// raising thread, as a hard interrupt runs on the CPU it arrives at, beside
// the process context of any other thread: one delivery at a time, in
// atomic context, with the program's signals held off.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "modules/hdmi/kernel.h"

namespace sim {

struct IrqRegistration {
    unsigned int line;
    irq_handler_t handler;
    unsigned long flags;
    std::string name;
    void* cookie;
};

class InterruptController {
public:
    InterruptController() = default;
    InterruptController(const InterruptController&) = delete;
    InterruptController& operator=(const InterruptController&) = delete;

    // request_irq: 0, -EBUSY when the line is held by a handler that does
    // not share it (or refuses sharing), -EINVAL for a null handler or a
    // shared request without a cookie.
    int request(const IrqRegistration& registration);
    // free_irq: removes the handler registered with that cookie, after any
    // delivery in progress has finished. Returns false when none matches.
    bool free(unsigned int line, void* cookie);

    // Raises the line: every handler on it runs before it returns; answers
    // how many reported the interrupt as theirs. Not from a handler.
    int raise(unsigned int line);

    std::vector<IrqRegistration> registrations() const;
    // Drops every registration, as a board that reboots has none.
    void clear();

private:
    mutable std::mutex mutex_;   // the registrations
    std::mutex delivery_mutex_;  // held while handlers run
    std::vector<IrqRegistration> registrations_;
};

}  // namespace sim
