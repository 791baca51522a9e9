// The checks of the link analysis: what the transmitter sends against
// CEA-861-D, HDMI and IEC 60958, and against what the display declares in its
// EDID. Each finding is one sentence with its severity.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link_stream.h"
#include "sink_capabilities.h"

namespace sim {

enum class Severity : uint8_t { error, warning };

struct Finding {
    Severity severity;
    std::string text;
    bool operator==(const Finding&) const = default;
};

// "error" or "warning".
const char* severity_text(Severity severity);

// How the warning that the display's EDID contradicts itself begins: a
// timing it lists that its own range limits exclude.
inline constexpr const char* kContradictsItself = "The display's EDID contradicts itself: ";

std::vector<Finding> check_link(const LinkStream& link, const SinkCapabilities& sink);

}  // namespace sim
