// The kernel services and board-support calls of modules/hdmi/kernel.h, as
// the simulated board provides them to the loaded module.
#include <pthread.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <new>
#include <thread>
#include <vector>

#include "board.h"
#include "kernel_context.h"
#include "user_copy.h"
#include "modules/hdmi/kernel.h"

using sim::Board;
using sim::enter_atomic;
using sim::in_atomic;
using sim::leave_atomic;

namespace {

Board& board() { return Board::current(); }

// A call that may sleep, made where the kernel must not: the kernel would
// warn, and might deadlock or corrupt what the lock or the handler protects.
void might_sleep(const char* call)
{
    // Only logs: the call then goes ahead, so the driver runs on and the complaint is found in the
    // board's log.
    if (in_atomic())
        board().log(std::string("simulated kernel: BUG: sleeping function ") + call +
                    " called from atomic context");
}

// Both locks are a pthread mutex in the storage the driver gives: on the
// host a waiter for a spinlock may as well block.
static_assert(sizeof(pthread_mutex_t) <= sizeof(mutex::opaque) &&
              alignof(pthread_mutex_t) <= alignof(struct mutex));
static_assert(sizeof(pthread_mutex_t) <= sizeof(spinlock_t::opaque) &&
              alignof(pthread_mutex_t) <= alignof(spinlock_t));

// Holds only for storage that init_native has already made a mutex in.
pthread_mutex_t* native(unsigned char* storage) { return reinterpret_cast<pthread_mutex_t*>(storage); }

void init_native(unsigned char* storage)
{
    // Placement new begins the mutex's life in the driver's own bytes, so nothing is allocated.
    pthread_mutex_t* lock = new (storage) pthread_mutex_t;
    pthread_mutex_init(lock, nullptr);
}

void delay(unsigned int msecs)
{
    Board& current = board();
    // Recorded whether or not the board waits: with wait_delays off a run still shows the delays
    // asked for, without spending the time.
    current.record_delay(msecs);
    if (current.config().wait_delays)
        std::this_thread::sleep_for(std::chrono::milliseconds(msecs));
}

}  // namespace

extern "C" {

u8 readb(u32 addr) { return board().registers().read8(addr); }

void writeb(u8 value, u32 addr) { board().registers().write8(addr, value); }

u32 readl(u32 addr) { return board().registers().read32(addr); }

void writel(u32 value, u32 addr) { board().registers().write32(addr, value); }

unsigned long copy_from_user(void* to, const void* from, unsigned long n)
{
    might_sleep("copy_from_user");
    // The kernel's answer is the number of bytes left uncopied. The checked copy tells only
    // success or failure, so a failure counts as all n: a refused copy of 16 bytes answers 16.
    return sim::copy_from_caller(to, reinterpret_cast<uintptr_t>(from), n) ? 0 : n;
}

unsigned long copy_to_user(void* to, const void* from, unsigned long n)
{
    might_sleep("copy_to_user");
    return sim::copy_to_caller(reinterpret_cast<uintptr_t>(to), from, n) ? 0 : n;
}

int printk(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    // Formatting uses up an argument list, so the measuring pass gets a copy and args is still
    // fresh for the second pass.
    va_list measure;
    va_copy(measure, args);
    int length = std::vsnprintf(nullptr, 0, fmt, measure);
    va_end(measure);
    if (length < 0) {
        va_end(args);
        return 0;
    }
    // One byte more for the terminator, which the logged string leaves out: a text of 2 characters
    // takes 3 bytes here and logs 2.
    std::vector<char> text(static_cast<size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), fmt, args);
    va_end(args);
    board().log(std::string(text.data(), static_cast<size_t>(length)));
    return length;
}

int printk_ratelimit(void) { return board().printk_ratelimit() ? 1 : 0; }

void msleep(unsigned int msecs)
{
    might_sleep("msleep");
    delay(msecs);
}

// No might_sleep: the kernel allows mdelay in atomic context, even if the host thread sleeps to
// play it out.
void mdelay(unsigned long msecs) { delay(static_cast<unsigned int>(msecs)); }

// Counted always; spun only where someone times the board.
void busy_wait(unsigned int rounds)
{
    Board& current = board();
    current.record_busy_wait(rounds);
    if (!current.config().wait_delays)
        return;
    // Being volatile, the counter must really be read and written each round; otherwise the
    // compiler could drop a loop with no other effect.
    volatile unsigned int count = 0;
    while (count < rounds)
        count = count + 1;
}

void mutex_init(struct mutex* lock) { init_native(lock->opaque); }

void mutex_lock(struct mutex* lock)
{
    // Asked before locking, so the complaint is logged even if the lock then blocks.
    might_sleep("mutex_lock");
    pthread_mutex_lock(native(lock->opaque));
}

void mutex_unlock(struct mutex* lock) { pthread_mutex_unlock(native(lock->opaque)); }

void spin_lock_init(spinlock_t* lock) { init_native(lock->opaque); }

void spin_lock_irqsave(spinlock_t* lock, unsigned long* flags)
{
    // No might_sleep, since a spinlock may be taken in a handler. Atomic context begins once the
    // lock is held, so a thread still waiting is not marked by it. The depth is a count: a lock
    // taken inside a handler raises it from 1 to 2, and the unlock leaves it at 1, still atomic.
    pthread_mutex_lock(native(lock->opaque));
    enter_atomic();
    *flags = 0;
}

void spin_unlock_irqrestore(spinlock_t* lock, unsigned long flags)
{
    (void)flags;
    leave_atomic();
    pthread_mutex_unlock(native(lock->opaque));
}

int misc_register(miscdevice* misc) { return board().misc_register(misc); }

int misc_deregister(miscdevice* misc) { return board().misc_deregister(misc); }

int request_irq(unsigned int irq, irq_handler_t handler, unsigned long flags, const char* name,
                void* dev_id)
{
    // Either injected fault answers as a line held by another handler would, and nothing is
    // registered.
    if (board().config().faults.has("irq-busy") || board().operation_faults().fails(sim::Operation::irq_request))
        return -EBUSY;
    return board().interrupts().request({irq, handler, flags, name ? name : "", dev_id});
}

void free_irq(unsigned int irq, void* dev_id)
{
    // The controller waits for a delivery in progress, so after this the removed handler is no
    // longer running. A handler must not call it, as it would wait for its own delivery to end.
    if (!board().interrupts().free(irq, dev_id))
        board().log("simulated kernel: free_irq of an interrupt that is not held");
}

int insert_pwm_node(int device, pwm_callback_t callback, void* h_private)
{
    return board().insert_pwm_node(device, callback, h_private);
}

int remove_pwm_node(int device) { return board().remove_pwm_node(device); }

int zelka_pca953x_setup(int addr, int mask, int direction, int level, int flags)
{
    board().record_expander({addr, mask, direction, level, flags});
    return 0;
}

int mova_i2s_setclock(unsigned int rate)
{
    board().record_audio_clock({"i2s", rate});
    return 0;
}

int mova_spdif_setclock(unsigned int rate)
{
    board().record_audio_clock({"spdif", rate});
    return 0;
}

}  // extern "C"
