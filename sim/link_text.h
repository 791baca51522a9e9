// How the link analysis writes its numbers and codes for a person.
#pragma once

#include <cstdint>
#include <string>

#include "link_stream.h"

namespace sim {

std::string mhz_text(unsigned khz);          // "148.5 MHz", "27.02 MHz"
std::string rate_text(unsigned hz);          // "44.1 kHz"
std::string decimal_text(double value, int digits);  // trailing zeros dropped
std::string hex_text(uint8_t value);         // "0x5F"
std::string polarity_text(bool positive);    // "positive" or "negative"
std::string colour_space_text(ColourSpace space);
std::string aspect_text(PictureAspect aspect);
std::string colorimetry_text(unsigned c);     // AVI C: "none", "BT.601", "BT.709", "extended"
std::string quantisation_text(unsigned q);   // AVI Q: "default", "limited", "full", "reserved"
std::string signal_text(Signal signal);      // "HDMI", "DVI", "off"
std::string no_signal_text(NoSignal cause);  // "no cable", "powered down", "output disabled"; "" for none
std::string audio_format_text(unsigned code);  // CEA-861 audio format code

}  // namespace sim
