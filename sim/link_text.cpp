/*
 * Turns the link analysis's numbers and codes into short strings. Frequencies go through
 * decimal_text, which prints a fixed number of decimals and trims them; the enum and code
 * functions pick a fixed name. A value without a name of its own still gets a defined answer, so
 * callers need not check ranges first. The functions share no state and can be called in any
 * order.
 */
#include "link_text.h"

#include <array>
#include <cstdio>

namespace sim {

std::string decimal_text(double value, int digits)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    std::string out = text;
    // Only a text with a decimal point is trimmed: with digits 0, 100 prints as "100" and must
    // keep its zeros.
    if (out.find('.') != std::string::npos) {
        out.erase(out.find_last_not_of('0') + 1);
        // 27000 kHz prints as "27.000" and is cut to "27.", so the bare point goes too; "148.500"
        // stops at "148.5".
        if (out.back() == '.')
            out.pop_back();
    }
    return out;
}

std::string mhz_text(unsigned khz) { return decimal_text(khz / 1000.0, 3) + " MHz"; }

// One decimal is kept, so 11025 Hz becomes "11.0" and then "11 kHz".
std::string rate_text(unsigned hz) { return decimal_text(hz / 1000.0, 1) + " kHz"; }

std::string hex_text(uint8_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

std::string polarity_text(bool positive) { return positive ? "positive" : "negative"; }

std::string colour_space_text(ColourSpace space)
{
    switch (space) {
    case ColourSpace::rgb: return "RGB";
    case ColourSpace::ycbcr422: return "YCbCr 4:2:2";
    case ColourSpace::ycbcr444: return "YCbCr 4:4:4";
    case ColourSpace::reserved: break;
    }
    // Outside the switch, so a value that matches no enumerator also ends here.
    return "reserved";
}

std::string aspect_text(PictureAspect aspect)
{
    switch (aspect) {
    case PictureAspect::aspect_4_3: return "4:3";
    case PictureAspect::aspect_16_9: return "16:9";
    case PictureAspect::none: break;
    }
    return "none";
}

std::string colorimetry_text(unsigned c)
{
    constexpr std::array<const char*, 4> kNames = {"none", "BT.601", "BT.709", "extended"};
    return c < kNames.size() ? kNames[c] : "reserved";
}

std::string quantisation_text(unsigned q)
{
    constexpr std::array<const char*, 4> kNames = {"default", "limited", "full", "reserved"};
    return q < kNames.size() ? kNames[q] : "reserved";
}

std::string signal_text(Signal signal)
{
    switch (signal) {
    case Signal::hdmi: return "HDMI";
    case Signal::dvi: return "DVI";
    case Signal::off: break;
    }
    return "off";
}

std::string no_signal_text(NoSignal cause)
{
    switch (cause) {
    case NoSignal::no_cable: return "no cable";
    case NoSignal::powered_down: return "powered down";
    case NoSignal::output_disabled: return "output disabled";
    case NoSignal::none: break;
    }
    return "";
}

std::string audio_format_text(unsigned code)
{
    // CEA-861-D audio format codes.
    constexpr std::array<const char*, 15> kNames = {"refer to stream", "L-PCM", "AC-3", "MPEG-1", "MP3",
                                                    "MPEG-2", "AAC", "DTS", "ATRAC", "One Bit Audio",
                                                    "Dolby Digital+", "DTS-HD", "MAT", "DST", "WMA Pro"};
    // The code is the index into the table, so the order of the names matters; 15 is the first
    // code past it and gives "format 15".
    return code < kNames.size() ? kNames[code] : "format " + std::to_string(code);
}

}  // namespace sim
