/*
 * Models the S/PDIF receiver's interrupt on top of the board's registers. The pending causes live
 * in the register space alone: raise adds to them, update_irq derives the summary bit from them,
 * and pending and dump read them back.
 */
#include "spdif_receiver.h"

#include "modules/hdmi/regs-hdmi.h"

namespace sim {

SpdifReceiver::SpdifReceiver(RegisterSpace& registers, InterruptController& interrupts)
    : registers_(registers), interrupts_(interrupts)
{
    registers_.on_update(update_irq);
}

void SpdifReceiver::update_irq(RegisterView& regs)
{
    // The other bits of TX_IRQ_STATUS are not this receiver's and pass through unchanged.
    uint32_t others = regs.get(TX_IRQ_STATUS) & ~uint32_t{TX_IRQ_STATUS_SPDIF};
    regs.set(TX_IRQ_STATUS, regs.get(SPDIF_RX_IRQ_STATUS) != 0 ? others | TX_IRQ_STATUS_SPDIF : others);
}

int SpdifReceiver::raise(uint8_t status)
{
    // Recorded before the enable is checked, so a cause stays pending even when the line is not
    // raised.
    registers_.poke_bits(SPDIF_RX_IRQ_STATUS, status);
    if ((registers_.peek(TX_IRQ_ENABLE) & TX_IRQ_ENABLE_SPDIF) == 0)
        return 0;
    return interrupts_.raise(IRQ_HDMI);
}

uint8_t SpdifReceiver::pending() const { return static_cast<uint8_t>(registers_.peek(SPDIF_RX_IRQ_STATUS)); }

void SpdifReceiver::dump(nlohmann::json& out) const
{
    nlohmann::json operation;
    switch (uint32_t value = registers_.peek(SPDIF_RX_OPERATION)) {
    case SPDIF_RX_OFF:
        operation = "off";
        break;
    case SPDIF_RX_SEARCHING:
        operation = "searching";
        break;
    case SPDIF_RX_RUNNING:
        operation = "running";
        break;
    default:
        // An unknown state is dumped as a number, not a string.
        operation = value;
    }
    out["spdif"] = {{"operation", operation},
                    {"mask", registers_.peek(SPDIF_RX_IRQ_MASK)},
                    {"pending", pending()}};
}

}  // namespace sim
