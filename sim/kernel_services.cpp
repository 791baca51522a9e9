// The kernel services and board-support calls of modules/hdmi/kernel.h, as
// the simulated board provides them to the loaded module.
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <thread>
#include <vector>

#include "board.h"
#include "user_copy.h"
#include "modules/hdmi/kernel.h"

using sim::Board;

namespace {

Board& board() { return Board::current(); }

void delay(unsigned int msecs)
{
    Board& current = board();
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
    return sim::copy_from_caller(to, reinterpret_cast<uintptr_t>(from), n) ? 0 : n;
}

unsigned long copy_to_user(void* to, const void* from, unsigned long n)
{
    return sim::copy_to_caller(reinterpret_cast<uintptr_t>(to), from, n) ? 0 : n;
}

int printk(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    va_list measure;
    va_copy(measure, args);
    int length = std::vsnprintf(nullptr, 0, fmt, measure);
    va_end(measure);
    if (length < 0) {
        va_end(args);
        return 0;
    }
    std::vector<char> text(static_cast<size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), fmt, args);
    va_end(args);
    board().log(std::string(text.data(), static_cast<size_t>(length)));
    return length;
}

void msleep(unsigned int msecs) { delay(msecs); }

void mdelay(unsigned long msecs) { delay(static_cast<unsigned int>(msecs)); }

int misc_register(miscdevice* misc) { return board().misc_register(misc); }

int misc_deregister(miscdevice* misc) { return board().misc_deregister(misc); }

int request_irq(unsigned int irq, irq_handler_t handler, unsigned long flags, const char* name,
                void* dev_id)
{
    if (board().config().faults.has("irq-busy") || board().operation_faults().fails(sim::Operation::irq_request))
        return -EBUSY;
    return board().interrupts().request({irq, handler, flags, name ? name : "", dev_id});
}

void free_irq(unsigned int irq, void* dev_id)
{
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
