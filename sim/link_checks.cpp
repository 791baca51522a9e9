/*
 * Judges one snapshot of the video link, first by the rules of HDMI, DVI and CEA-861 and then by
 * what the display declares, and returns the findings in the order they were made. check_link
 * gives up at once when there is no signal; otherwise it checks the clock path, then the DVI or
 * the HDMI rules, and on the way collects the standard formats the link sends. Those formats feed
 * the last two checks, of the declared formats and of the colours and rates. An empty list means
 * that no standard format was identified. The checks share only the Findings object they append
 * to.
 */
#include "link_checks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "audio_clock_regeneration.h"
#include "cea861_timings.h"
#include "link_text.h"
#include "modules/hdmi/regs-hdmi.h"

namespace sim {
namespace {

// The single-link TMDS clock limit of a display that states no maximum (HDMI, DVI).
constexpr unsigned kSingleLinkMaxKhz = 165000;
// A clock matches the standard's within the 0.5% HDMI allows the TMDS clock,
// which also takes in the 1.001 variants of the 60 Hz formats.
constexpr long kClockToleranceDivisor = 200;
constexpr unsigned kLpcm = 1, kOneBitAudio = 9, kDst = 13;

// Gathers the findings in call order. take() moves them out and leaves the collector empty, so it
// belongs at the end of a check_link path.
class Findings {
public:
    void error(std::string text) { all_.push_back({Severity::error, std::move(text)}); }
    void warning(std::string text) { all_.push_back({Severity::warning, std::move(text)}); }
    std::vector<Finding> take() { return std::move(all_); }

private:
    std::vector<Finding> all_;
};

bool same_clock(unsigned measured_khz, unsigned standard_khz)
{
    // Multiplying the difference avoids a rounded tolerance, and the signed casts keep a clock
    // below the standard's from wrapping round. At 74250 kHz a difference of 371 kHz passes (371 *
    // 200 = 74200) and one of 372 fails (74400).
    return std::labs(static_cast<long>(measured_khz) - static_cast<long>(standard_khz)) * kClockToleranceDivisor <=
           static_cast<long>(standard_khz);
}

// The colour space the pixels on the link are in: the LCD controller's output,
// subsampled by the transmitter's 4:2:2 path.
ColourSpace sent_colour_space(const LinkStream& link)
{
    // The 4:2:2 flag counts only for YCbCr input: when the LCD controller puts out RGB, the answer
    // is RGB whatever the flag says.
    if (!link.lcdc_ycbcr)
        return ColourSpace::rgb;
    return link.ycbcr422 ? ColourSpace::ycbcr422 : ColourSpace::ycbcr444;
}

// Adds an item to a list written "a, b, c".
void append(std::string& list, const std::string& item) { list += (list.empty() ? "" : ", ") + item; }

void add_difference(std::string& out, const char* name, unsigned got, unsigned expected)
{
    // Writes the link's value first and the standard's in brackets, as in "H sync 44 (40)". Equal
    // values add nothing, so a text that is still empty after all comparisons means a full match,
    // which formats_with_timing() relies on.
    if (got != expected)
        append(out, std::string(name) + " " + std::to_string(got) + " (" + std::to_string(expected) + ")");
}

// The checksum and the reserved bits (a mask per data byte) of an InfoFrame being sent.
template <size_t N>
void check_infoframe(const std::string& name, uint8_t checksum, uint8_t expected, const std::array<uint8_t, N>& data,
                     const std::array<uint8_t, N>& reserved, Findings& f)
{
    if (checksum != expected)
        f.error("The " + name + "'s checksum is " + hex_text(checksum) + "; its bytes need " + hex_text(expected) +
                ".");
    std::string set;
    // The text counts data bytes from 1 as the standard does, the array from 0: a reserved bit set
    // in data[3] is reported under data byte 4. All offending bytes go into a single warning.
    for (size_t i = 0; i < N; ++i)
        if (uint8_t bits = data[i] & reserved[i])
            append(set, "data byte " + std::to_string(i + 1) + ": " + hex_text(bits));
    if (!set.empty())
        f.warning("The " + name + " sets reserved bits (" + set + ").");
}

// The fields in which the link's timing is not the standard's, "" when it is.
std::string timing_differences(const LinkTiming& t, const Cea861Timing& c)
{
    std::string out;
    add_difference(out, "H active", t.h_active, c.h_active);
    add_difference(out, "H front porch", t.h_front, c.h_front);
    add_difference(out, "H sync", t.h_sync, c.h_sync);
    add_difference(out, "H back porch", t.h_back, c.h_back);
    add_difference(out, "V active", t.v_active, c.v_active);
    add_difference(out, "V front porch", t.v_front, c.v_front);
    add_difference(out, "V sync", t.v_sync, c.v_sync);
    add_difference(out, "V back porch", t.v_back, c.v_back);
    if (t.interlaced != c.interlaced)
        append(out, t.interlaced ? "interlaced (progressive)" : "progressive (interlaced)");
    if (t.h_sync_positive != c.h_sync_positive)
        append(out, "H sync " + polarity_text(t.h_sync_positive));
    if (t.v_sync_positive != c.v_sync_positive)
        append(out, "V sync " + polarity_text(t.v_sync_positive));
    // Field 2 is compared only when both sides are interlaced; a mismatch of the scan type is
    // already in the list. For 1080i, 1080 active lines and 22 blank lines per field give 1080 + 2
    // * 22 + 1 = 1125, the link's total, so odd is true: field 2 needs a back porch of 16 lines
    // instead of 15, and its sync starts 2200 / 2 = 1100 pixels into the line.
    if (t.interlaced && c.interlaced) {
        // Field 2 has the porches of field 1 and, for an odd V total, half a
        // line more before and after its sync: its sync starts half a line in.
        bool odd = c.v_active + 2 * c.v_blank() + 1 == t.v_total;
        add_difference(out, "field 2 V front porch", t.field2_v_front, c.v_front);
        add_difference(out, "field 2 V sync", t.field2_v_sync, c.v_sync);
        add_difference(out, "field 2 V back porch", t.field2_v_back, c.v_back + (odd ? 1 : 0));
        add_difference(out, "field 2 sync offset", t.field2_sync_offset, odd ? c.h_total() / 2 : 0);
    }
    // A clock of 0 is unknown and not compared. Formats that differ in nothing but the clock, such
    // as 1080p at 60 and at 30 Hz, then both match the same link timing.
    if (t.pixel_clock_khz != 0 && !same_clock(t.pixel_clock_khz, c.pixel_clock_khz))
        append(out, "pixel clock " + mhz_text(t.pixel_clock_khz) + " (" + mhz_text(c.pixel_clock_khz) + ")");
    return out;
}

bool dtd_is(const DetailedTiming& d, const Cea861Timing& c)
{
    // A detailed timing counts the active lines of one field, the standard's table those of the
    // whole frame: 1080i is looked for as 540 lines.
    unsigned field_lines = c.interlaced ? c.v_active / 2 : c.v_active;
    // The blanking totals are compared as well as the porches, since the descriptor stores them
    // separately. A sync polarity the descriptor leaves open is replaced by the standard's own and
    // so cannot rule out a match.
    return d.h_active == c.h_active && d.h_front == c.h_front && d.h_sync == c.h_sync &&
           d.h_blank == c.h_front + c.h_sync + c.h_back && d.v_active == field_lines && d.v_front == c.v_front &&
           d.v_sync == c.v_sync && d.v_blank == c.v_blank() && d.interlaced == c.interlaced &&
           d.h_sync_positive.value_or(c.h_sync_positive) == c.h_sync_positive &&
           d.v_sync_positive.value_or(c.v_sync_positive) == c.v_sync_positive &&
           same_clock(d.pixel_clock_khz, c.pixel_clock_khz);
}

bool lists_vic(const SinkCapabilities& sink, const Cea861Timing& c)
{
    return std::find(sink.vics.begin(), sink.vics.end(), c.vic) != sink.vics.end();
}

bool lists_dtd(const SinkCapabilities& sink, const Cea861Timing& c)
{
    return std::any_of(sink.dtds.begin(), sink.dtds.end(), [&](const DetailedTiming& d) { return dtd_is(d, c); });
}

// VIC 1 every display takes; others it lists, or describes in a detailed timing.
bool declares(const SinkCapabilities& sink, const Cea861Timing& c)
{
    return c.vic == 1 || lists_vic(sink, c) || lists_dtd(sink, c);
}

// How the display itself lists one of the formats the link sends ("VIC 16",
// "VIC 16 as a detailed timing"), "" when it lists none of them.
std::string listing(const std::vector<const Cea861Timing*>& formats, const SinkCapabilities& sink)
{
    // Two passes, so that a VIC listed outright for any of the formats is preferred to a detailed
    // timing of an earlier one. check_rates() puts the text in its message and takes "" as a sign
    // that the display never offered this timing.
    for (const Cea861Timing* format : formats)
        if (lists_vic(sink, *format))
            return "VIC " + std::to_string(format->vic);
    for (const Cea861Timing* format : formats)
        if (lists_dtd(sink, *format))
            return "VIC " + std::to_string(format->vic) + " as a detailed timing";
    return "";
}

void check_clock(const LinkStream& link, Findings& f)
{
    const PixelClock& clock = link.clock;
    std::string lcdc = "LCD controller " + std::to_string(link.lcdc);
    if (!clock.phy_ready)
        f.error("The PHY is not ready: no TMDS signal reaches the display.");
    if (!link.lcdc_running)
        f.error(lcdc + ", which feeds the transmitter, is stopped: the display receives no picture.");
    // Only the first broken step of the clock path is reported: a clock that is switched off hides
    // the question of its source, and a PHY that is not ready, already reported above, hides that
    // its frequency is unknown.
    if (!clock.enabled)
        f.error("The pixel clock of " + lcdc + " is switched off.");
    else if (!clock.from_phy)
        f.error(lcdc + " runs from clock source " + std::to_string(clock.source) +
                ", not from the HDMI PHY's pixel clock (source " +
                std::to_string(PCLK_SOURCE.get(PCLK_SOURCE_LCD)) + ").");
    else if (clock.phy_ready && clock.phy_clock_khz == 0)
        f.error("The PHY holds no configuration of its programming table: the pixel clock is unknown.");
    if (!link.timing.programmed)
        f.error("The timing registers hold no timing: the display receives no picture it can lock to.");
    // The PHY and the packer must run for the same depth: a PHY set for 30 bits with a packer at
    // 24 is an error. A phy_bits of 0 means the PHY's depth is unknown, and then nothing is
    // compared.
    if (link.deep_colour_bits == 0)
        f.error("The deep-colour mode register names no colour depth.");
    else if (clock.phy_bits != 0 && clock.phy_bits != link.deep_colour_bits)
        f.error("The PHY runs for " + std::to_string(clock.phy_bits) + "-bit colour but the transmitter packs " +
                std::to_string(link.deep_colour_bits) + "-bit colour.");
    if (link.blue_screen)
        f.warning("Blue screen is on: the display shows a blue picture in place of the video.");
    if (link.av_mute)
        f.warning("AV mute is set: the display blanks the picture and mutes the sound.");
}

void check_dvi(const LinkStream& link, Findings& f)
{
    // DVI has no data islands, so each kind of packet is an error by itself, and several can be
    // reported for one link. The display's capabilities play no part here; check_sink_video()
    // leaves the colour questions of a DVI link to this function.
    if (link.avi.sent)
        f.error("A DVI link carries no InfoFrame, but the AVI InfoFrame is sent.");
    if (link.audio.infoframe.sent)
        f.error("A DVI link carries no InfoFrame, but the Audio InfoFrame is sent.");
    if (link.gcp.sent)
        f.error("A DVI link carries no data island, but the General Control Packet is sent.");
    if (link.audio_enabled)
        f.error("A DVI link carries no audio, but audio packets are enabled.");
    if (ColourSpace sent = sent_colour_space(link); sent != ColourSpace::rgb)
        f.error("A DVI link carries RGB only, but this one carries " + colour_space_text(sent) + ".");
    if (link.deep_colour_bits > 24)
        f.error("A DVI link carries 24-bit colour only, but this one packs " + std::to_string(link.deep_colour_bits) +
                "-bit colour.");
}

// The InfoFrame's version 2 and its VIC, then the format it announces.
const Cea861Timing* check_avi(const LinkStream& link, Findings& f)
{
    const AviInfoFrame& avi = link.avi;
    // Each null return leaves check_link's format list empty: check_declared() then stays silent
    // and check_rates() treats the timing as one the display does not list. A format that is found
    // is returned even when its timing, aspect or repetition drew errors, so the display is still
    // asked about the announced VIC.
    if (!avi.sent) {
        f.error("No AVI InfoFrame is sent on the HDMI link.");
        return nullptr;
    }
    // CEA-861-D version 2: data byte 1 bit 7, byte 4 bit 7 and byte 5 bits 7:4 are reserved.
    constexpr std::array<uint8_t, 13> kReserved = {0x80, 0, 0, 0x80, 0xF0};
    // The mask names only its first five bytes; the other eight are zero-initialised, so nothing
    // in data bytes 6 to 13 is reported as reserved.
    check_infoframe("AVI InfoFrame", avi.checksum, avi.expected_checksum, avi.data, kReserved, f);
    // The reserved code equals no colour space the link can carry, so it is handled first;
    // otherwise the mismatch below would be reported in its place.
    if (avi.colour_space == ColourSpace::reserved)
        f.error("The AVI InfoFrame announces the reserved colour space code 3.");
    else if (ColourSpace sent = sent_colour_space(link); sent != avi.colour_space)
        f.error("The AVI InfoFrame announces " + colour_space_text(avi.colour_space) + " but the link carries " +
                colour_space_text(sent) + ".");

    if (avi.vic == 0) {
        f.warning("The AVI InfoFrame announces no VIC: the display has to work the format out from the timing.");
        return nullptr;
    }
    // VIC 65 and above stop here with an error. VICs 60 to 64 pass this test and are left to the
    // table lookup, whose failure is only a warning.
    if (avi.vic > 64) {
        f.error("VIC " + std::to_string(avi.vic) + " needs AVI InfoFrame version 3; the transmitter sends version 2.");
        return nullptr;
    }
    const Cea861Timing* format = cea861_timing(avi.vic);
    if (format == nullptr) {
        f.warning("VIC " + std::to_string(avi.vic) + " is not one of the CEA-861-D formats 1 to 59.");
        return nullptr;
    }
    std::string vic = "VIC " + std::to_string(avi.vic);
    // Timing registers that hold no timing are already reported by check_clock(); comparing them
    // here would add a list of meaningless differences.
    if (std::string differences = timing_differences(link.timing, *format);
        link.timing.programmed && !differences.empty())
        f.error("The timing is not the CEA-861 timing of " + vic + ": " + differences + ".");
    if (avi.picture_aspect == PictureAspect::none)
        f.warning("The AVI InfoFrame announces no picture aspect; " + vic + " is " + aspect_text(format->aspect) + ".");
    else if (avi.picture_aspect != format->aspect)
        f.error("The AVI InfoFrame announces a " + aspect_text(avi.picture_aspect) + " picture but " + vic + " is " +
                aspect_text(format->aspect) + ".");
    // format->repetitions is a bit mask indexed by repetition code: a mask of 0x3 allows codes 0
    // and 1. The range test comes first because shifting by the width of the type or more would be
    // undefined.
    if (avi.repetition > 15 || !(format->repetitions & (1u << avi.repetition)))
        f.error(vic + " does not allow pixel repetition code " + std::to_string(avi.repetition) + ".");
    // Separate from the test above: a code the format allows is still wrong when the transmitter
    // repeats pixels differently from what it announces.
    if (avi.repetition != link.timing.pixel_repetition)
        f.error("The AVI InfoFrame announces pixel repetition code " + std::to_string(avi.repetition) +
                " but the transmitter repeats with code " + std::to_string(link.timing.pixel_repetition) + ".");
    return format;
}

void check_general_control(const LinkStream& link, Findings& f)
{
    // At 24 bits or less the packet may be absent or carry depth code 0, which announces nothing.
    // A nonzero code is compared even at 24 bits, so a packet announcing 30-bit colour on a 24-bit
    // link is reported.
    if (link.deep_colour_bits <= 24 && (!link.gcp.sent || link.gcp.colour_depth_code == 0))
        return;
    if (!link.gcp.sent) {
        f.error("The link packs " + std::to_string(link.deep_colour_bits) +
                "-bit colour but sends no General Control Packet to say so.");
        return;
    }
    unsigned announced = gcp_colour_depth_bits(link.gcp.colour_depth_code);
    if (announced != link.deep_colour_bits)
        f.error("The General Control Packet announces " +
                (announced ? std::to_string(announced) + "-bit" : "an unknown") + " colour but the link packs " +
                std::to_string(link.deep_colour_bits) + "-bit colour.");
}

// The format code of the audio: the InfoFrame's, else what the packets and
// the channel status say; 0 when only the stream knows.
unsigned audio_format(const AudioStream& audio)
{
    // The sources are asked in order of authority, and coding type 0 means that the InfoFrame
    // leaves the format to the stream. The packet type settles one-bit and DST audio; the channel
    // status is used only where it comes from registers. The caller takes a result of 0 as "could
    // be any format".
    if (audio.infoframe.coding_type != 0)
        return audio.infoframe.coding_type;
    if (audio.packet_type == AudioPacket::one_bit)
        return kOneBitAudio;
    if (audio.packet_type == AudioPacket::dst)
        return kDst;
    if (audio.channel_status.from_registers && audio.channel_status.linear_pcm)
        return kLpcm;
    return 0;
}

void check_audio_against_sink(const AudioStream& audio, const SinkCapabilities& sink, Findings& f)
{
    // A copy, so that the implied basic audio descriptor can be added while the caller's
    // capabilities stay as they are.
    std::vector<ShortAudioDescriptor> declared = sink.audio;
    // Basic audio declares 2-channel L-PCM at 32, 44.1 and 48 kHz whatever
    // the short audio descriptors add (CEA-861-D 7.5.2).
    if (sink.basic_audio)
        declared.push_back({kLpcm, 2, 0x07});
    if (declared.empty()) {
        f.error("The display declares no audio, neither short audio descriptors nor basic audio, but audio is sent.");
        return;
    }
    unsigned format = audio_format(audio);
    std::string name = format ? audio_format_text(format) : "audio";
    std::vector<ShortAudioDescriptor> candidates;
    // With an unknown format every descriptor stays a candidate, so an error follows only when
    // none of the display's formats could take the stream.
    for (const ShortAudioDescriptor& sad : declared)
        if (format == 0 || sad.format == format)
            candidates.push_back(sad);
    if (candidates.empty()) {
        f.error("The display declares no " + name + " audio.");
        return;
    }
    // The channel count is judged first, over all candidates, to give a message that names the
    // highest count. A stream above it returns here, and its sample rate is not judged.
    unsigned max_channels = 0;
    for (const ShortAudioDescriptor& sad : candidates)
        max_channels = std::max(max_channels, sad.max_channels);
    if (audio.channels > max_channels) {
        f.error("The display takes " + name + " with at most " + std::to_string(max_channels) + " channels, not " +
                std::to_string(audio.channels) + ".");
        return;
    }
    uint8_t rate = sad_rate_bit(audio.sample_rate_hz);
    if (audio.sample_rate_hz == 0)
        return;
    // A single descriptor must take both the channels and the rate. With 2 channels up to 192 kHz
    // in one and 8 channels up to 48 kHz in another, 8 channels at 192 kHz pass the count above
    // but match neither, and the error below is reported.
    for (const ShortAudioDescriptor& sad : candidates)
        if (sad.max_channels >= audio.channels && (sad.rates & rate))
            return;
    f.error("The display does not take " + std::to_string(audio.channels) + "-channel " + name + " at " +
            rate_text(audio.sample_rate_hz) + ".");
}

void check_audio(const LinkStream& link, const SinkCapabilities& sink, Findings& f)
{
    const AudioStream& audio = link.audio;
    const AudioInfoFrame& aui = audio.infoframe;
    if (!audio.clock_regeneration)
        f.error("Audio packets are sent without audio clock regeneration: the display cannot recover the audio clock.");
    // A missing InfoFrame is one error and skips the byte checks, as the checksum and reserved
    // bits of a frame that is not sent reach no display.
    if (!aui.sent) {
        f.error("Audio is sent without an Audio InfoFrame.");
    } else {
        // CEA-861-D version 1: data byte 1 bit 3, byte 2 bits 7:5 and bytes 6 to 10
        // are reserved, and byte 3 for L-PCM (its format follows the coding type).
        std::array<uint8_t, 10> reserved = {0x08, 0xE0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        // This takes in coding type 0 as well as L-PCM: in both cases any bit set in data byte 3,
        // index 2 here, is reported as reserved.
        if (aui.coding_type <= kLpcm)
            reserved[2] = 0xFF;
        check_infoframe("Audio InfoFrame", aui.checksum, aui.expected_checksum, aui.data, reserved, f);
    }
    const ChannelStatus& cs = audio.channel_status;
    // A rate of 0 on either side is unknown and contradicts nothing.
    if (aui.sample_rate_hz != 0 && cs.sample_rate_hz != 0 && aui.sample_rate_hz != cs.sample_rate_hz)
        f.error("The Audio InfoFrame says " + rate_text(aui.sample_rate_hz) + " but the channel status says " +
                rate_text(cs.sample_rate_hz) + ".");

    // The recommended N depends on the TMDS clock as well as on the sample rate, so without a
    // known clock there is nothing to compare it with.
    if (audio.clock_regeneration && link.tmds_clock_khz != 0) {
        std::string clock = mhz_text(link.tmds_clock_khz);
        if (audio.sample_rate_hz != 0) {
            // A result of 0 means there is no recommendation for this pair. At 74.25 MHz and 48
            // kHz HDMI recommends 6144, so an N of 6272, the value for 44.1 kHz, is reported.
            unsigned recommended = recommended_acr_n(link.tmds_clock_khz, audio.sample_rate_hz);
            if (recommended != 0 && recommended != audio.acr_n)
                f.error("ACR N is " + std::to_string(audio.acr_n) + ", not the HDMI-recommended " +
                        std::to_string(recommended) + " for " + rate_text(audio.sample_rate_hz) + " at " + clock + ".");
        } else {
            // With the sample rate unknown, N only has to be the recommended one of some common
            // rate: at 74.25 MHz 6272 is accepted here, since it belongs to 44.1 kHz.
            bool any = false;
            for (unsigned rate : {32000u, 44100u, 48000u, 88200u, 96000u, 176400u, 192000u})
                any = any || recommended_acr_n(link.tmds_clock_khz, rate) == audio.acr_n;
            if (!any)
                f.error("ACR N " + std::to_string(audio.acr_n) + " is the HDMI-recommended N of no sample rate at " +
                        clock + ".");
        }
    }
    check_audio_against_sink(audio, sink, f);
}

// listed: how the display lists the link's timing, "" when it does not. A
// timing it lists but its own range limits exclude is its EDID's
// contradiction; one it does not list is the output's choice.
void check_rates(const LinkStream& link, const SinkCapabilities& sink, const std::string& listed, Findings& f)
{
    // The TMDS clock counts here, not the pixel clock: 1080p at 148.5 MHz in 36-bit colour needs
    // 148.5 * 36 / 24 = 222.75 MHz, above the 165 MHz assumed for a display that states no
    // maximum.
    unsigned limit = sink.max_tmds_clock_khz ? sink.max_tmds_clock_khz : kSingleLinkMaxKhz;
    if (link.tmds_clock_khz > limit)
        f.error("The TMDS clock of " + mhz_text(link.tmds_clock_khz) + " is above the display's maximum of " +
                mhz_text(limit) + ".");
    const LinkTiming& t = link.timing;
    // Both totals are divisors below, and a pixel clock of 0 is unknown and would give rates of 0
    // that fall outside any real range.
    if (!sink.range_limits || t.pixel_clock_khz == 0 || t.h_total() == 0 || t.v_total == 0)
        return;
    const RangeLimits& range = *sink.range_limits;
    // The argument is a clause without capital or full stop, because it has to fit both sentences:
    // on its own after "The", or after the timing the display lists.
    auto excluded = [&](const std::string& rate) {
        if (listed.empty())
            f.error("The " + rate + ".");
        else
            f.warning(kContradictsItself + ("it lists " + listed + ", whose " + rate + "."));
    };
    // A limit of 0 means the display states none.
    if (range.max_pixel_clock_khz != 0 && t.pixel_clock_khz > range.max_pixel_clock_khz)
        excluded("pixel clock of " + mhz_text(t.pixel_clock_khz) + " is above the display's range limit of " +
                 mhz_text(range.max_pixel_clock_khz));
    // For 1080i the line rate is 74250 / 2200 = 33.75 kHz. That gives 33750 / 1125 = 30 frames a
    // second, doubled to 60 fields, which is the figure the vertical limits apply to.
    double line_khz = static_cast<double>(t.pixel_clock_khz) / t.h_total();
    double field_hz = line_khz * 1000.0 / t.v_total * (t.interlaced ? 2 : 1);
    // The limits are whole kHz and Hz: a rate counts as its nearest.
    auto outside = [](double rate, unsigned min, unsigned max) {
        // 59.94 Hz counts as 60 and meets a minimum of 60, whereas 67.5 kHz counts as 68 and
        // exceeds a maximum of 67. The limits are cast to signed so that both sides compare as
        // long.
        long whole = std::lround(rate);
        return whole < static_cast<long>(min) || whole > static_cast<long>(max);
    };
    if (outside(line_khz, range.min_h_khz, range.max_h_khz))
        excluded("line rate of " + decimal_text(line_khz, 3) + " kHz is outside the display's range of " +
                 std::to_string(range.min_h_khz) + " to " + std::to_string(range.max_h_khz) + " kHz");
    if (outside(field_hz, range.min_v_hz, range.max_v_hz))
        excluded("field rate of " + decimal_text(field_hz, 2) + " Hz is outside the display's range of " +
                 std::to_string(range.min_v_hz) + " to " + std::to_string(range.max_v_hz) + " Hz");
}

// The formats the link sends: the announced one on HDMI; on DVI, which
// announces none, every standard format whose timing the link's equals.
void check_declared(const std::vector<const Cea861Timing*>& formats, Signal signal, const SinkCapabilities& sink,
                    Findings& f)
{
    // Without an identified format there is nothing to look up, and check_avi() has already
    // reported why on an HDMI link.
    if (formats.empty())
        return;
    std::string vics;
    for (const Cea861Timing* format : formats) {
        // One declared format is enough, as formats with the same timing look alike on a DVI link.
        // If none is, the names collected so far continue the "neither": 480p gives "VIC 2 nor VIC
        // 3".
        if (declares(sink, *format))
            return;
        vics += (vics.empty() ? "VIC " : " nor VIC ") + std::to_string(format->vic);
    }
    f.warning("The display declares neither " + vics + (signal == Signal::dvi ? " (the formats of this timing)" : "") +
              " nor a detailed timing like it.");
}

void check_sink_video(const LinkStream& link, const std::vector<const Cea861Timing*>& formats,
                      const SinkCapabilities& sink, Findings& f)
{
    if (link.signal == Signal::hdmi && !sink.hdmi)
        f.error("HDMI signalling goes to a display without an HDMI vendor-specific data block, a DVI display.");
    ColourSpace sent = sent_colour_space(link);
    // check_dvi() already holds a DVI link to 24-bit RGB, so only an HDMI link is asked whether
    // the display declares its colour space and depth.
    if (link.signal == Signal::hdmi) {
        if (sent == ColourSpace::ycbcr444 && !sink.ycbcr444)
            f.error("The display does not declare YCbCr 4:4:4.");
        if (sent == ColourSpace::ycbcr422 && !sink.ycbcr422)
            f.error("The display does not declare YCbCr 4:2:2.");
        bool declared = link.deep_colour_bits == 30   ? sink.deep_colour_30
                        : link.deep_colour_bits == 36 ? sink.deep_colour_36
                                                      : true;
        // At most one finding about the depth: an undeclared depth hides the further question
        // whether deep colour is also taken in YCbCr 4:4:4, which is not asked for RGB or 4:2:2.
        if (!declared)
            f.error("The display does not declare " + std::to_string(link.deep_colour_bits) + "-bit colour.");
        else if (link.deep_colour_bits > 24 && sent == ColourSpace::ycbcr444 && !sink.deep_colour_ycbcr444)
            f.error("The display does not declare deep colour in YCbCr 4:4:4.");
    }
    // The rates are checked for both signal types. The listing is empty when no format was
    // identified as well as when the display lists none, and range violations are then errors
    // instead of warnings.
    check_rates(link, sink, listing(formats, sink), f);
}

std::vector<const Cea861Timing*> formats_with_timing(const LinkTiming& timing)
{
    // The loop ends at the first VIC for which cea861_timing() answers null, so it depends on the
    // table having no gap from 1 upwards. More than one format can match: VIC 2 and VIC 3 have the
    // same timing and differ in picture aspect.
    std::vector<const Cea861Timing*> formats;
    // Most formats differ in their active size already: only those of the
    // link's size are compared field by field.
    for (unsigned vic = 1; const Cea861Timing* c = cea861_timing(vic); ++vic)
        if (c->h_active == timing.h_active && c->v_active == timing.v_active &&
            timing_differences(timing, *c).empty())
            formats.push_back(c);
    return formats;
}

}  // namespace

const char* severity_text(Severity severity) { return severity == Severity::error ? "error" : "warning"; }

std::vector<Finding> check_link(const LinkStream& link, const SinkCapabilities& sink)
{
    Findings f;
    // Without a signal nothing else on the link can be observed by the display, so the cause is
    // returned as the only finding.
    switch (link.no_signal) {
    case NoSignal::no_cable: f.error("No cable is connected: the display receives no signal."); return f.take();
    case NoSignal::powered_down:
        f.error("The transmitter is powered down: the display receives no signal.");
        return f.take();
    case NoSignal::output_disabled:
        f.error("The output is disabled: the display receives no signal.");
        return f.take();
    case NoSignal::none: break;
    }
    check_clock(link, f);
    std::vector<const Cea861Timing*> formats;
    // DVI can yield several formats, or none for a timing outside the standard; HDMI yields at
    // most the one its InfoFrame announces. The list has to be filled before the two display
    // checks at the end, which read it.
    if (link.signal == Signal::dvi) {
        check_dvi(link, f);
        formats = formats_with_timing(link.timing);
    } else {
        if (const Cea861Timing* announced = check_avi(link, f))
            formats.push_back(announced);
        check_general_control(link, f);
        if (link.audio.on)
            check_audio(link, sink, f);
    }
    check_declared(formats, link.signal, sink, f);
    check_sink_video(link, formats, sink, f);
    return f.take();
}

}  // namespace sim
