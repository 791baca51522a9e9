// What a display declares in its EDID (E-EDID 1.3 base block, CEA-861
// extensions, the HDMI vendor-specific data block), read the display's way:
// only what the link analysis checks against. Every byte of the EDID is
// outside input; a block or data block that does not fit is not read.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace sim {

struct DetailedTiming {
    unsigned pixel_clock_khz;
    unsigned h_active, h_front, h_sync, h_blank;
    unsigned v_active, v_front, v_sync, v_blank;  // of one field when interlaced
    bool interlaced;
    // Digital separate sync gives both polarities; other sync types none.
    std::optional<bool> h_sync_positive, v_sync_positive;
};

struct ShortAudioDescriptor {
    unsigned format;        // CEA-861 audio format code (1: L-PCM)
    unsigned max_channels;
    uint8_t rates;          // bit 0 32 kHz, 1 44.1, 2 48, 3 88.2, 4 96, 5 176.4, 6 192
};

struct RangeLimits {
    unsigned min_v_hz, max_v_hz, min_h_khz, max_h_khz;
    unsigned max_pixel_clock_khz;  // 0: not given
};

struct SinkCapabilities {
    std::vector<unsigned> vics;        // the short video descriptors
    std::vector<DetailedTiming> dtds;  // base block and extensions
    std::optional<RangeLimits> range_limits;
    bool hdmi = false;                 // an HDMI vendor-specific data block
    bool ycbcr444 = false, ycbcr422 = false;
    bool basic_audio = false;
    std::vector<ShortAudioDescriptor> audio;
    bool deep_colour_30 = false, deep_colour_36 = false, deep_colour_48 = false;
    bool deep_colour_ycbcr444 = false;
    unsigned max_tmds_clock_khz = 0;   // 0: not given
};

// A rate as the short audio descriptor's bit for it, 0 for a rate it cannot name.
uint8_t sad_rate_bit(unsigned sample_rate_hz);

SinkCapabilities read_sink_capabilities(const std::vector<uint8_t>& edid);

}  // namespace sim
