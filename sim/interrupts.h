// Interrupt lines with shared handlers, delivered on an interrupt thread of
// their own, as hard interrupts arrive beside process context on the board.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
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
    InterruptController();
    ~InterruptController();
    InterruptController(const InterruptController&) = delete;
    InterruptController& operator=(const InterruptController&) = delete;

    // request_irq: 0, -EBUSY when the line is held by a handler that does
    // not share it (or refuses sharing), -EINVAL for a null handler or a
    // shared request without a cookie.
    int request(const IrqRegistration& registration);
    // free_irq: removes the handler registered with that cookie, after any
    // delivery in progress has finished. Returns false when none matches.
    bool free(unsigned int line, void* cookie);

    // Raises the line and waits until every handler on it has run; returns
    // how many reported the interrupt as theirs.
    int raise(unsigned int line);

    std::vector<IrqRegistration> registrations() const;
    // Drops every registration, as a board that reboots has none.
    void clear();

private:
    struct Pending {
        unsigned int line;
        uint64_t ticket;
    };

    void deliver_loop();

    mutable std::mutex mutex_;          // registrations and the queue
    std::mutex delivery_mutex_;         // held while handlers run
    std::condition_variable wake_;
    std::condition_variable done_;
    std::vector<IrqRegistration> registrations_;
    std::deque<Pending> pending_;
    uint64_t next_ticket_ = 0;
    std::map<uint64_t, int> handled_;   // per raise, until its caller collects it
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace sim
