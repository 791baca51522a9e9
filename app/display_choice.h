// What the display service sends to the display connected: the signalling,
// the video format, the colour and the audio, chosen within what the
// display declares in its EDID (E-EDID 1.3/1.4, CEA-861-D, the HDMI VSDB)
// and what was asked for. The choice reads the cached EDID through the
// library's queries and sends nothing to the devices, so that the service
// and the compatibility sweep make the same one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "output_bring_up.h"

enum class SignalAsked : int32_t { automatic, hdmi, dvi };
enum class ColourAsked : int32_t { automatic, rgb, ycbcr444, ycbcr422 };
enum class RangeAsked : int32_t { automatic, full, limited };
enum class DepthAsked : int32_t { automatic, bits24, bits30, bits36 };
enum class AudioAsked : int32_t { automatic, off, i2s, spdif };

struct ServiceRequest {
    SignalAsked signal = SignalAsked::automatic;
    ColourAsked colour = ColourAsked::automatic;
    RangeAsked range = RangeAsked::automatic;
    DepthAsked depth = DepthAsked::automatic;
    AudioAsked audio = AudioAsked::automatic;
    int32_t vic = 0;  // --mode VIC; 0 automatic
};

struct DisplayChoice {
    bool fits = false;         // false: no format fits and the output stays off
    std::string reason;        // why nothing fits
    std::string modeRefused;   // why the VIC asked for was not taken; empty otherwise
    OutputRequest request;     // what to bring up, when it fits
    uint8_t vic = 0;           // the VIC the AVI InfoFrame carries
    bool fullRange = false;    // the quantisation range sent
    std::vector<std::string> notes;  // where the output differs from what was asked, and why
};

// The choice for the display whose EDID the library holds; the cache must
// hold it already (one fill per plug).
DisplayChoice ChooseOutput(const ServiceRequest& asked);

// "1920x1080P 60Hz [16:9]": the format's picture and rate, as the test
// program's mode list names them.
std::string FormatName(VideoFormat format, PixelAspectRatio aspect);

// The TMDS clock of the format at the colour depth, in kHz.
uint32_t TMDSClockKHz(VideoFormat format, ColorDepth depth);
