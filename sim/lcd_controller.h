// One of the SoC's two LCD controllers, as the HDMI driver relies on it.
//
// Simplified: nothing is fetched or scanned out and no timing is checked;
// every register reads back what was last written, except the busy status.
// After the enable bit of a running controller is cleared, LSTATUS bit 30
// reads set for the next kBusyReads reads of LSTATUS (standing for the few
// milliseconds the controller takes to finish its frame) and clear after
// that; with the fault lcdc-stuck-busy it stays set until the controller is
// enabled again.
#pragma once

#include <cstdint>
#include <string>

#include "board.h"

namespace sim {

class LcdController : public DumpSection {
public:
    // Reads of LSTATUS that see the controller busy after it was stopped.
    static constexpr unsigned kBusyReads = 2;

    LcdController(RegisterSpace& registers, uint32_t base, std::string name, bool stuck_busy);

    // As the boot loader leaves it: running, showing a width x height framebuffer.
    void boot_running(uint32_t width, uint32_t height);

    bool running() const;
    // The display size in LDS.
    uint32_t width() const;
    uint32_t height() const;

    void dump(nlohmann::json& out) const override;

private:
    RegisterSpace& registers_;
    uint32_t base_;
    std::string name_;
    bool stuck_busy_;
    unsigned busy_reads_ = 0;  // used by the hooks only, under the register space's lock
};

}  // namespace sim
