// What a display declares about itself in its EDID, read straight from the
// bytes (E-EDID base block, CEA-861 extensions of any revision and checksum),
// apart from the library's decode, so that the library's choice can be
// checked against it.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace edidinfo {

// The display range limits descriptor (tag 0xFD).
struct RangeLimits {
    unsigned vMinHz, vMaxHz;
    unsigned maxPixelClockMHz;  // 0 when not given
};

// A timing the display lists: a detailed timing, a standard timing or an
// established one. vActive counts the lines of one field.
struct DeclaredTiming {
    unsigned hActive, vActive;
    bool interlaced;
    double fieldRateHz;
};

struct CEAExtensionNote {
    unsigned block;
    uint8_t tag;
    bool checksumGood;
};

struct Declarations {
    std::optional<RangeLimits> range;
    bool hdmiVSDB = false;
    unsigned maxTMDSClockMHz = 0;  // from the HDMI VSDB; 0 when not given
    std::set<uint8_t> vics;        // every short video descriptor, native bit dropped
    std::vector<DeclaredTiming> timings;
    std::vector<CEAExtensionNote> extensions;  // every extension block present
};

// The declarations of the EDID's bytes: the base block and the extensions it
// announces that the bytes hold.
Declarations ReadDeclarations(const std::vector<uint8_t>& edid);

}  // namespace edidinfo
