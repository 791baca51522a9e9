#include "interrupts.h"

#include <signal.h>

#include <algorithm>

#include "kernel_context.h"

namespace sim {

int InterruptController::request(const IrqRegistration& registration)
{
    if (registration.handler == nullptr)
        return -EINVAL;
    bool shared = (registration.flags & IRQF_SHARED) != 0;
    if (shared && registration.cookie == nullptr)
        return -EINVAL;
    std::lock_guard lock(mutex_);
    for (const auto& held : registrations_) {
        if (held.line == registration.line && (!shared || (held.flags & IRQF_SHARED) == 0))
            return -EBUSY;
    }
    registrations_.push_back(registration);
    return 0;
}

bool InterruptController::free(unsigned int line, void* cookie)
{
    std::lock_guard delivery(delivery_mutex_);
    std::lock_guard lock(mutex_);
    auto it = std::find_if(registrations_.begin(), registrations_.end(), [&](const auto& r) {
        return r.line == line && r.cookie == cookie;
    });
    if (it == registrations_.end())
        return false;
    registrations_.erase(it);
    return true;
}

namespace {

// The signals sent to the program; the faults a handler's own code raises
// stay its own.
sigset_t program_signals()
{
    sigset_t signals;
    sigfillset(&signals);
    for (int fault : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP})
        sigdelset(&signals, fault);
    return signals;
}

}  // namespace

// The handlers run as the kernel, which the program's signals never reach:
// they are held off while the handlers run, so that a SIGINT sent to the
// program waits for them instead of running the program's handler in the
// kernel's place.
int InterruptController::raise(unsigned int line)
{
    static const sigset_t held_off = program_signals();
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &held_off, &previous);
    int handled = 0;
    {
        std::lock_guard delivery(delivery_mutex_);
        std::vector<IrqRegistration> handlers;
        {
            std::lock_guard lock(mutex_);
            for (const auto& r : registrations_)
                if (r.line == line)
                    handlers.push_back(r);
        }
        AtomicSection hard_interrupt;
        for (const auto& r : handlers)
            if (r.handler(static_cast<int>(r.line), r.cookie) == IRQ_HANDLED)
                ++handled;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return handled;
}

std::vector<IrqRegistration> InterruptController::registrations() const
{
    std::lock_guard lock(mutex_);
    return registrations_;
}

void InterruptController::clear()
{
    std::lock_guard delivery(delivery_mutex_);
    std::lock_guard lock(mutex_);
    registrations_.clear();
}

}  // namespace sim
