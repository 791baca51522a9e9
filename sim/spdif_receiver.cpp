#include "spdif_receiver.h"

#include "modules/hdmi/regs-hdmi.h"

namespace sim {

SpdifReceiver::SpdifReceiver(RegisterSpace& registers, InterruptController& interrupts)
    : registers_(registers), interrupts_(interrupts)
{
    registers_.on_read(SPDIF_RX_IRQ_STATUS, [this](uint32_t) -> uint32_t { return pending_.load(); });
    registers_.on_write(SPDIF_RX_IRQ_STATUS, [this](uint32_t written, uint32_t) -> uint32_t {
        return pending_.fetch_and(static_cast<uint8_t>(~written)) & static_cast<uint8_t>(~written);
    });
    registers_.on_read(TX_IRQ_STATUS, [this](uint32_t stored) -> uint32_t {
        uint32_t others = stored & ~uint32_t{TX_IRQ_STATUS_SPDIF};
        return pending_.load() != 0 ? others | TX_IRQ_STATUS_SPDIF : others;
    });
}

int SpdifReceiver::raise(uint8_t status)
{
    pending_.fetch_or(status);
    if ((registers_.peek(TX_IRQ_ENABLE) & TX_IRQ_ENABLE_SPDIF) == 0)
        return 0;
    return interrupts_.raise(IRQ_HDMI);
}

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
        operation = value;
    }
    out["spdif"] = {{"operation", operation},
                    {"mask", registers_.peek(SPDIF_RX_IRQ_MASK)},
                    {"pending", pending()}};
}

}  // namespace sim
