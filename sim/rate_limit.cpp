/*
 * Grants or drops messages by counting within an interval that opens at the first check() and
 * reopens at the first call made after it has run out.
 */
#include "rate_limit.h"

namespace sim {

RateLimit::Decision RateLimit::check(Clock::time_point now)
{
    Decision decision{false, 0};
    if (!started_) {
        started_ = true;
        begin_ = now;
    }
    if (now - begin_ >= interval_) {
        decision.suppressed = missed_;
        begin_ = now;
        printed_ = 0;
        missed_ = 0;
    }
    if (printed_ < burst_) {
        ++printed_;
        decision.allowed = true;
    } else {
        ++missed_;
    }
    return decision;
}

}  // namespace sim
