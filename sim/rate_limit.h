// The kernel's rate limit of printk_ratelimit(): at most a burst of messages
// in each interval; the first call of a new interval tells how many were
// suppressed in the last one. Not locked: its owner serialises the calls.
#pragma once

#include <chrono>

namespace sim {

// The kernel's defaults for printk_ratelimit().
inline constexpr std::chrono::seconds kPrintkRatelimitInterval{5};
inline constexpr int kPrintkRatelimitBurst = 10;

class RateLimit {
public:
    using Clock = std::chrono::steady_clock;

    struct Decision {
        bool allowed;
        int suppressed;  // messages dropped in the interval that just ended, to be told now
    };

    RateLimit(Clock::duration interval, int burst) : interval_(interval), burst_(burst) {}

    Decision check(Clock::time_point now);

private:
    Clock::duration interval_;
    int burst_;
    bool started_ = false;
    Clock::time_point begin_{};
    int printed_ = 0;
    int missed_ = 0;
};

}  // namespace sim
