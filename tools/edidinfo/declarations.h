// What a display declares in its EDID beyond what the link analysis reads
// (sim/sink_capabilities.h), read straight from the bytes: the established
// and standard timings of the E-EDID base block, and whether each extension
// block's checksum holds.
#pragma once

#include <cstdint>
#include <vector>

namespace edidinfo {

// A timing the display lists by its size and rate. vActive counts the lines
// of one field.
struct DeclaredTiming {
    unsigned hActive, vActive;
    bool interlaced;
    double fieldRateHz;
};

struct ExtensionNote {
    unsigned block;
    uint8_t tag;
    bool checksumGood;
};

struct Declarations {
    std::vector<DeclaredTiming> timings;       // established and standard timings
    std::vector<ExtensionNote> extensions;     // every extension block present
};

// The declarations of the EDID's bytes: the base block and the extensions it
// announces that the bytes hold.
Declarations ReadDeclarations(const std::vector<uint8_t>& edid);

}  // namespace edidinfo
