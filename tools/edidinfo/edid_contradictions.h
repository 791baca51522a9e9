// Where a display's EDID contradicts itself: a CEA-861 format it lists (a
// video code, or a detailed timing of one) that its own range limits
// exclude, as the link analyser finds it when the format is sent to the
// display.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace edidinfo {

// The analyser's sentences, each once, in the order of the video codes.
std::vector<std::string> SelfContradictions(const std::vector<uint8_t>& edid);

}  // namespace edidinfo
