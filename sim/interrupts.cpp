#include "interrupts.h"

#include <signal.h>

#include <algorithm>

#include "kernel_context.h"

namespace sim {

namespace {

// The interrupt thread stands for the kernel, which the program's signals
// never reach: it starts with every signal blocked, so that a SIGINT sent
// to the program is taken by the program's own threads, as on the board
// (a signal left to this thread would wait for it, or run the program's
// handler in the kernel's place).
template <class Body>
std::thread kernel_thread(Body body)
{
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    std::thread thread(std::move(body));
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return thread;
}

}  // namespace

InterruptController::InterruptController() : thread_(kernel_thread([this] { deliver_loop(); })) {}

InterruptController::~InterruptController()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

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

int InterruptController::raise(unsigned int line)
{
    std::unique_lock lock(mutex_);
    uint64_t ticket = ++next_ticket_;
    pending_.push_back({line, ticket});
    wake_.notify_all();
    done_.wait(lock, [&] { return handled_.count(ticket) != 0 || stopping_; });
    auto it = handled_.find(ticket);
    if (it == handled_.end())
        return 0;
    int handled = it->second;
    handled_.erase(it);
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

void InterruptController::deliver_loop()
{
    for (;;) {
        Pending pending{};
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !pending_.empty(); });
            if (stopping_)
                return;
            pending = pending_.front();
            pending_.pop_front();
        }
        int handled = 0;
        {
            std::lock_guard delivery(delivery_mutex_);
            std::vector<IrqRegistration> handlers;
            {
                std::lock_guard lock(mutex_);
                for (const auto& r : registrations_)
                    if (r.line == pending.line)
                        handlers.push_back(r);
            }
            AtomicSection hard_interrupt;
            for (const auto& r : handlers)
                if (r.handler(static_cast<int>(r.line), r.cookie) == IRQ_HANDLED)
                    ++handled;
        }
        {
            std::lock_guard lock(mutex_);
            handled_[pending.ticket] = handled;
        }
        done_.notify_all();
    }
}

}  // namespace sim
