// HDMI audio clock regeneration: the N that HDMI 1.3a recommends for
// a TMDS clock and an audio sample rate.
#pragma once

namespace sim {

// The recommended N for the rates of the 32, 44.1 and 48 kHz families (the
// base rate and its double and fourfold), or 0 for any other rate. Clocks
// outside the standard's table take the row for other clocks.
unsigned recommended_acr_n(unsigned tmds_clock_khz, unsigned sample_rate_hz);

}  // namespace sim
