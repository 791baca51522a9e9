// What goes down the HDMI link, decoded from the transmitter's, the LCD
// controller's and the clock controller's registers and from the PHY: the
// signalling, the video timing and pixel clock, the InfoFrames, the audio
// packets with their clock regeneration and channel status, and the General
// Control Packet.
//
// Simplified: the LCD controller's pixel clock source 12 is the HDMI PHY's
// pixel clock, at the rate of the register image the PHY holds (one of its
// programming table's); any other source gives no clock the analysis knows.
// The InfoFrame headers are the transmitter's own (AVI type 0x82 version 2
// length 13, Audio 0x84 version 1 length 10), and it sends Audio InfoFrame
// data byte 5 as its register's bits 4:0 moved up to bits 7:3. The channel
// status bytes of the registers go out with I2S input only; with S/PDIF and
// DSD input it comes with the stream, which the registers do not show.
#pragma once

#include <array>
#include <cstdint>

#include "cea861_timings.h"
#include "lib/hdmi/phy_images.h"

namespace sim {

class RegisterSpace;

enum class Signal : uint8_t { off, dvi, hdmi };
// Why the display receives no signal, the first that holds: the cable, then
// the transmitter's power, then its output enable.
enum class NoSignal : uint8_t { none, no_cable, powered_down, output_disabled };
enum class ColourSpace : uint8_t { rgb, ycbcr422, ycbcr444, reserved };
enum class AudioInput : uint8_t { none, i2s, spdif, dsd };
enum class AudioPacket : uint8_t { sample, one_bit, hbr, dst };  // one bit audio: DSD

struct LinkTiming {
    unsigned h_active = 0, h_front = 0, h_sync = 0, h_back = 0;
    unsigned v_active = 0, v_front = 0, v_sync = 0, v_back = 0;  // V active of the frame, porches of field 1
    bool interlaced = false, h_sync_positive = false, v_sync_positive = false;
    unsigned pixel_repetition = 0;  // CEA-861 code: each pixel sent code + 1 times
    unsigned pixel_clock_khz = 0;   // 0: no clock the analysis knows
    // Field 2 of an interlaced picture: its vertical porches and sync, and
    // where in the line its sync starts (half a line in for an odd V total).
    unsigned field2_v_front = 0, field2_v_sync = 0, field2_v_back = 0, field2_sync_offset = 0;
    unsigned v_total = 0;  // lines of the frame
    // false: the timing registers describe no timing (never programmed, or
    // blanking and porches that do not fit the totals); the numbers above
    // are then 0.
    bool programmed = false;

    unsigned h_total() const { return h_active + h_front + h_sync + h_back; }
};

struct PixelClock {
    bool enabled = false;
    unsigned source = 0, divider = 0;
    bool from_phy = false;  // source 12, the HDMI PHY's pixel clock
    bool phy_ready = false;
    unsigned phy_clock_khz = 0;  // 0: the PHY holds no image of its table
    unsigned phy_bits = 0;       // colour depth of the PHY's image, 0 unknown
};

struct AviInfoFrame {
    bool sent = false;
    std::array<uint8_t, 13> data{};
    uint8_t checksum = 0, expected_checksum = 0;  // sent, and what the header and data need
    bool checksum_ok = false;
    ColourSpace colour_space = ColourSpace::rgb;
    PictureAspect picture_aspect = PictureAspect::none;
    unsigned active_format = 0, colorimetry = 0, quantisation = 0, vic = 0, repetition = 0;
};

struct AudioInfoFrame {
    bool sent = false;
    std::array<uint8_t, 10> data{};  // as sent
    uint8_t checksum = 0, expected_checksum = 0;
    bool checksum_ok = false;
    unsigned coding_type = 0;     // 0: refer to the stream header
    unsigned channels = 0;        // 0: refer to the stream header
    unsigned sample_rate_hz = 0;  // 0: refer to the stream header
    unsigned sample_size_bits = 0;
    unsigned speaker_allocation = 0, level_shift = 0;
    bool downmix_inhibit = false;
};

// IEC 60958 consumer channel status, as the transmitter stamps it.
struct ChannelStatus {
    bool from_registers = false;  // false: it comes with the S/PDIF or DSD stream
    bool linear_pcm = true;
    unsigned sample_rate_hz = 0;  // 0: not indicated
    unsigned word_length_bits = 0;
    unsigned channel_number = 0;
};

struct AudioStream {
    bool on = false;  // audio sample packets on an HDMI link
    AudioInput input = AudioInput::none;
    AudioPacket packet_type = AudioPacket::sample;
    unsigned layout_channels = 0;
    bool clock_regeneration = false;
    unsigned acr_n = 0;
    unsigned channels = 0;        // from the InfoFrame, else from the packet layout
    unsigned sample_rate_hz = 0;  // from the InfoFrame, else the channel status; 0 unknown
    AudioInfoFrame infoframe;
    ChannelStatus channel_status;
};

struct GeneralControlPacket {
    bool sent = false;
    bool set_avmute = false, clear_avmute = false;
    unsigned colour_depth_code = 0;  // HDMI CD: 0 not indicated, 4 24 bits, 5 30, 6 36, 7 48
};

struct LinkStream {
    Signal signal = Signal::off;
    NoSignal no_signal = NoSignal::output_disabled;  // none exactly when signal is not off
    bool cable = false;
    bool powered = false;  // neither the transmitter nor its display-bus glue powered down
    bool output_enabled = false, audio_enabled = false, blue_screen = false;
    bool av_mute = false;           // Set_AVMUTE in a General Control Packet being sent
    int lcdc = 0;                   // the LCD controller that feeds the transmitter
    bool lcdc_running = false, lcdc_ycbcr = false;
    bool ycbcr422 = false;          // the transmitter's 4:2:2 path
    unsigned deep_colour_bits = 0;  // what the transmitter packs: 24, 30, 36; 0 unknown
    PixelClock clock;
    LinkTiming timing;
    unsigned tmds_clock_khz = 0;
    AviInfoFrame avi;
    AudioStream audio;
    GeneralControlPacket gcp;
};

// What the link analysis sees of the PHY: whether it reports ready, and the
// registers 0x01 to 0x28 it holds.
struct PhyState {
    bool ready = false;
    PhyImage registers{};
};

// Reads the link from the registers as they are stored now, without
// disturbing the register trace or the models' hooks, from the PHY, and
// from the cable (the hot-plug line's state).
LinkStream read_link(const RegisterSpace& registers, const PhyState& phy, bool cable);

// A colour depth code of the General Control Packet in bits per pixel, 0 for none.
unsigned gcp_colour_depth_bits(unsigned code);

}  // namespace sim
