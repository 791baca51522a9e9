// The Linux framebuffer "/dev/fb0": variable and fixed screen information.
//
// Simplified: only the geometry is modelled (no pixel memory, no mmap); a new
// geometry is accepted when the visible size is 1x1 to 1920x1080, the
// virtual size holds it and the video memory holds the virtual size.
#pragma once

#include <linux/fb.h>

#include <memory>
#include <mutex>

#include "board.h"

namespace sim {

class Framebuffer : public DumpSection {
public:
    // The boot loader's framebuffer, which LCDC0 shows at boot.
    static constexpr uint32_t kBootWidth = 1024;
    static constexpr uint32_t kBootHeight = 600;

    explicit Framebuffer(Board& board);

    fb_var_screeninfo var() const;
    void dump(nlohmann::json& out) const override;

    // FBIOPUT_VSCREENINFO: 0, or the errno of a refusal.
    int put_var(const fb_var_screeninfo& requested);
    fb_fix_screeninfo fix() const;

private:
    Board& board_;
    mutable std::mutex mutex_;
    fb_var_screeninfo var_{};
};

}  // namespace sim
