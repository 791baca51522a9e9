// The CEA-861-D video timings of the formats this transmitter can announce
// (VIC 1 to 59), as the standard gives them: horizontal counts in pixel
// clocks of the link (repeated pixels counted each time), vertical counts in
// lines of the first field, the active lines of the whole frame, and the
// pixel clock as the standard lists it (the formats of the 60 Hz family also
// run 1.001 times slower or faster, at 59.94 or 60 Hz).
#pragma once

#include <cstdint>

namespace sim {

enum class PictureAspect : uint8_t { none, aspect_4_3, aspect_16_9 };

struct Cea861Timing {
    unsigned vic;
    unsigned h_active, h_front, h_sync, h_back;
    unsigned v_active, v_front, v_sync, v_back;
    bool interlaced;
    bool h_sync_positive, v_sync_positive;
    unsigned pixel_clock_khz;
    PictureAspect aspect;
    // Bit n set: pixel repetition code n (each pixel sent n + 1 times) is allowed.
    uint16_t repetitions;

    unsigned h_total() const { return h_active + h_front + h_sync + h_back; }
    unsigned v_blank() const { return v_front + v_sync + v_back; }
};

// The timing of a VIC, or null for a VIC outside 1 to 59.
const Cea861Timing* cea861_timing(unsigned vic);

}  // namespace sim
