// The platform's hot-plug detect line behind "/dev/hpd": the cable state, a
// 4-byte read of it, and readability under select while a change waits.
//
// Simplified: the line changes at once (no debounce); each open descriptor
// keeps its own "change waiting" mark, cleared by its next read, and a fresh
// descriptor has nothing waiting. A read asking for fewer than 4 bytes fails
// with EINVAL, one into a buffer the caller cannot be given with EFAULT. A
// cable is reported as 1.
#pragma once

#include <cstddef>
#include <mutex>
#include <set>

#include "board.h"

namespace sim {

class HotplugLine {
public:
    // Registers "/dev/hpd" with the cable as the board's setting gives it.
    explicit HotplugLine(Board& board);
    HotplugLine(const HotplugLine&) = delete;
    HotplugLine& operator=(const HotplugLine&) = delete;

    // Plugs or unplugs the sink; safe from any thread. Only a change marks
    // the open descriptors readable.
    void set_cable(bool plugged);
    bool cable() const;

    size_t open_count() const;

private:
    class File;

    mutable std::mutex mutex_;  // the state and every descriptor's mark
    bool plugged_;
    std::set<File*> files_;
};

}  // namespace sim
