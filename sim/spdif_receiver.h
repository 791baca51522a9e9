// The transmitter's S/PDIF receiver, as far as its interrupt goes.
//
// Simplified: no stream is decoded. The board raises causes by hand
// (raise); they stay pending in SPDIF_RX_IRQ_STATUS until written back
// (write-1-to-clear), and TX_IRQ_STATUS bit 1 reads set while any is
// pending. The line is raised only while TX_IRQ_ENABLE bit 1 is set; causes
// that arrive with it clear stay pending, and enabling it later does not
// raise the line by itself. SPDIF_RX_IRQ_MASK is stored but gates nothing.
#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

#include "board.h"

namespace sim {

class SpdifReceiver : public DumpSection {
public:
    SpdifReceiver(RegisterSpace& registers, InterruptController& interrupts);

    // Adds status to the pending causes and, if the receiver's interrupt is
    // enabled, raises IRQ_HDMI and waits for its handlers: how many took it
    // (0 when the line was not raised).
    int raise(uint8_t status);

    uint8_t pending() const;

    // "spdif": the operation state (off, searching, running, or the raw
    // value), the interrupt mask and the pending causes.
    void dump(nlohmann::json& out) const override;

private:
    // After every register access: TX_IRQ_STATUS bit 1 follows the pending causes.
    static void update_irq(RegisterView& regs);

    RegisterSpace& registers_;
    InterruptController& interrupts_;
};

}  // namespace sim
