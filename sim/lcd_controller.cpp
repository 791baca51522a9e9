/*
 * Models a display controller through two register hooks: an LCTRL write that stops the controller
 * arms a busy countdown which LSTATUS reads run down, while size and run state are read back from
 * the registers themselves.
 */
#include "lcd_controller.h"

#include "modules/hdmi/regs-hdmi.h"

namespace sim {

LcdController::LcdController(RegisterSpace& registers, uint32_t base, std::string name, bool stuck_busy)
    : registers_(registers), base_(base), name_(std::move(name)), stuck_busy_(stuck_busy)
{
    // The hooks capture this, so the object must stay at its address for as long as the register
    // space may call them.
    registers_.on_write(base_ + LCTRL, [this](uint32_t written, uint32_t stored) {
        // Only a change of the enable bit from set to clear arms the countdown; writing it clear
        // again does not restart it.
        if ((stored & LCTRL_EN) && !(written & LCTRL_EN))
            busy_reads_ = stuck_busy_ ? ~0u : kBusyReads;
        else if (written & LCTRL_EN)
            busy_reads_ = 0;
        return written;
    });
    registers_.on_read(base_ + LSTATUS, [this](uint32_t stored) {
        if (busy_reads_ == 0)
            return stored & ~LSTATUS_BUSY;
        if (!stuck_busy_)
            --busy_reads_;
        return stored | LSTATUS_BUSY;
    });
}

void LcdController::boot_running(uint32_t width, uint32_t height)
{
    registers_.poke(base_ + LDS, LDS_WIDTH.put(width) | LDS_HEIGHT.put(height));
    registers_.poke(base_ + LCTRL, registers_.peek(base_ + LCTRL) | LCTRL_EN);
}

bool LcdController::running() const { return (registers_.peek(base_ + LCTRL) & LCTRL_EN) != 0; }

uint32_t LcdController::width() const { return LDS_WIDTH.get(registers_.peek(base_ + LDS)); }

uint32_t LcdController::height() const { return LDS_HEIGHT.get(registers_.peek(base_ + LDS)); }

void LcdController::dump(nlohmann::json& out) const
{
    out["lcdc"][name_] = {{"running", running()}, {"width", width()}, {"height", height()}};
}

}  // namespace sim
