/*
 * Turns stored register values and the image the PHY holds into one LinkStream. read_link drives
 * it: it settles cable, power and output enable first, because the signal kind, AV mute and the
 * audio state hang on them. It then finds the feeding LCD controller, whose number decides which
 * pixel clock register is read. The helpers work through a small read-only view of the register
 * space, return structs by value and keep nothing between calls. Codes without a meaning here come
 * out as 0 or a fallback enumerator, not as an error.
 */
#include "link_stream.h"

#include <algorithm>
#include <bit>

#include "modules/hdmi/regs-hdmi.h"
#include "register_space.h"

namespace sim {
namespace {

// CEA-861 InfoFrame headers (type, version, length), sent by the transmitter itself.
constexpr std::array<uint8_t, 3> kAviHeader = {TX_AVI_INFOFRAME_TYPE, TX_AVI_INFOFRAME_VERSION,
                                                TX_AVI_INFOFRAME_LENGTH};
constexpr std::array<uint8_t, 3> kAudioHeader = {TX_AUDIO_INFOFRAME_TYPE, TX_AUDIO_INFOFRAME_VERSION,
                                                  TX_AUDIO_INFOFRAME_LENGTH};

// CEA-861 Audio InfoFrame codes.
constexpr std::array<unsigned, 8> kAudioRates = {0, 32000, 44100, 48000, 88200, 96000, 176400, 192000};
// Both tables are indexed directly by the decoded field, so they need an entry for each value it
// can take: eight rates, four sizes. Entry 0 means the frame leaves the value to the stream
// header.
constexpr std::array<unsigned, 4> kAudioSizes = {0, 16, 20, 24};

// IEC 60958-3 consumer channel status: byte 3 bits 3:0 sample frequency and
// byte 4 bits 3:0 word length (bit 0 the maximum, bits 3:1 the length).
unsigned channel_status_rate(unsigned code)
{
    // Code 0 is a real rate here, unlike code 0 in the Audio InfoFrame, so a zeroed byte 3 decodes
    // as 44100 Hz and not as unknown.
    switch (code) {
    case 0x0: return 44100;
    case 0x2: return 48000;
    case 0x3: return 32000;
    case 0x4: return 22050;
    case 0x6: return 24000;
    case 0x8: return 88200;
    case 0xA: return 96000;
    case 0xC: return 176400;
    case 0xE: return 192000;
    default: return 0;  // not indicated, or a rate HDMI does not carry
    }
}

// Bit 0 picks the table and the upper three bits the entry. Code 0x2 gives kMax20[1], 16 bits;
// code 0xB gives kMax24[5], 24 bits. A 0 entry means the length is not indicated. The code must
// stay below 16 or the index leaves the table.
unsigned channel_status_word_length(unsigned code)
{
    constexpr std::array<unsigned, 8> kMax20 = {0, 16, 18, 0, 19, 20, 17, 0};
    constexpr std::array<unsigned, 8> kMax24 = {0, 20, 22, 0, 23, 24, 21, 0};
    return (code & 1u ? kMax24 : kMax20)[code >> 1];
}

uint8_t checksum_of(const std::array<uint8_t, 3>& header, const uint8_t* data, size_t count)
{
    unsigned sum = 0;
    for (uint8_t byte : header)
        sum += byte;
    for (size_t i = 0; i < count; ++i)
        sum += data[i];
    // Chosen so that header, data and checksum add up to 0 modulo 256: a sum of 0x12F leaves 0x2F
    // and gives 0xD1. When the low byte is 0, the cast turns 0x100 into 0.
    return static_cast<uint8_t>(0x100 - (sum & 0xFF));
}

// Keeps a reference, so the register space must outlive it. Reads go through peek, which is what
// leaves the trace and hooks undisturbed.
class Registers {
public:
    explicit Registers(const RegisterSpace& space) : space_(space) {}

    uint8_t byte(uint32_t addr) const { return static_cast<uint8_t>(space_.peek(addr)); }
    uint32_t word(uint32_t addr) const { return space_.peek(addr); }
    // A value spread over consecutive transmitter registers, least significant first.
    uint32_t image(uint32_t first, unsigned bytes) const
    {
        // Bytes 0x34 then 0x12 give 0x1234. At most four bytes fit; a fifth would shift a 32-bit
        // value by 32, which is undefined.
        uint32_t value = 0;
        for (unsigned n = 0; n < bytes; ++n)
            value |= static_cast<uint32_t>(byte(image_register(first, n))) << (8 * n);
        return value;
    }

private:
    const RegisterSpace& space_;
};

// The PHY's rate is not read from a register but recognised: the held image is compared with each
// table entry, the row giving the clock and the column the colour depth. Without a match
// phy_clock_khz and phy_bits stay 0; if several entries matched, the last would win.
PixelClock read_pixel_clock(const Registers& regs, int lcdc, const PhyState& phy)
{
    PixelClock clock;
    uint32_t pclk = regs.word(lcdc == 1 ? PCLK_LCD1 : PCLK_LCD0);
    clock.enabled = (pclk & PCLK_ENABLE) != 0;
    clock.source = PCLK_SOURCE.get(pclk);
    // Compared under the mask without shifting, since PCLK_SOURCE_LCD is already in field
    // position, whereas source above holds the shifted number.
    clock.from_phy = (pclk & PCLK_SOURCE.mask()) == PCLK_SOURCE_LCD;
    clock.divider = PCLK_DIVIDER.get(pclk);
    clock.phy_ready = phy.ready;
    const PhyImage& held = phy.registers;
    for (size_t row = 0; row < phy_config.size(); ++row)
        for (size_t column = 0; column < phy_config[row].size(); ++column)
            if (std::equal(held.begin(), held.end(), phy_config[row][column].begin())) {
                // The table counts in units of 10 kHz, so an entry of 14850 becomes 148500 kHz.
                clock.phy_clock_khz = phy_pixel_clocks[row] * 10;
                clock.phy_bits = 24 + 6 * static_cast<unsigned>(column);  // HDMI_CD_24, _30, _36
            }
    return clock;
}

// The divider field holds the divisor less one: 148500 kHz with a field of 1 gives 74250 kHz, and
// a field of 0 passes the clock through. An unrecognised PHY image also ends as 0, because
// phy_clock_khz is then 0.
unsigned link_pixel_clock(const PixelClock& clock)
{
    if (!clock.enabled || !clock.from_phy || !clock.phy_ready)
        return 0;
    return clock.phy_clock_khz / (clock.divider + 1);
}

// a - b, or 0 with consistent cleared when b is the larger.
unsigned difference(unsigned a, unsigned b, bool& consistent)
{
    // The flag is only ever cleared here, so a caller can pass the same one through a chain of
    // subtractions and test it once at the end.
    if (b > a) {
        consistent = false;
        return 0;
    }
    return a - b;
}

// The registers hold totals, blanking and sync positions; active sizes and porches are worked out
// by subtraction. An h_total of 1650 with 370 blanked gives 1280 active; a sync from 110 to 150
// gives a front porch of 110, a sync of 40 and a back porch of 220.
LinkTiming read_timing(const Registers& regs)
{
    LinkTiming t;
    uint32_t h_blank = regs.image(TX_H_BLANK, TX_H_BLANK_BYTES);
    uint32_t v_blank = regs.image(TX_V_BLANK, TX_V_BLANK_BYTES);
    uint32_t hv_line = regs.image(TX_HV_LINE, TX_HV_LINE_BYTES);
    uint32_t h_sync = regs.image(TX_H_SYNC_GEN, TX_H_SYNC_GEN_BYTES);
    uint32_t v_sync = regs.image(TX_V_SYNC_GEN1, TX_V_SYNC_GEN_BYTES);

    bool consistent = true;
    unsigned h_total = TX_HV_LINE_H_TOTAL.get(hv_line);
    t.v_total = TX_HV_LINE_V_TOTAL.get(hv_line);
    t.h_active = difference(h_total, h_blank, consistent);
    t.h_front = TX_H_SYNC_GEN_START.get(h_sync) + TX_H_SYNC_GEN_OFFSET;
    // The end position gets the same offset as h_front, so the offset cancels out of the width.
    t.h_sync = difference(TX_H_SYNC_GEN_END.get(h_sync) + TX_H_SYNC_GEN_OFFSET, t.h_front, consistent);
    t.h_back = difference(h_blank, t.h_front + t.h_sync, consistent);
    t.h_sync_positive = (h_sync & TX_H_SYNC_GEN_NEGATIVE) == 0;
    t.v_sync_positive = (regs.byte(TX_SYNC_POLARITY) & TX_SYNC_POLARITY_NEGATIVE) == 0;

    unsigned field1_lines = TX_V_BLANK_LINES.get(v_blank);
    unsigned field1_blank = TX_V_BLANK_BLANKING.get(v_blank);
    unsigned sync_start = TX_V_SYNC_GEN_START.get(v_sync);
    unsigned sync_end = TX_V_SYNC_GEN_END.get(v_sync);
    t.interlaced = regs.byte(TX_INTERLACE) != 0;
    // The blanking registers describe one field, so an interlaced frame has twice this height: 562
    // lines less 22 blanked is 540, and v_active becomes 1080.
    unsigned field_active = difference(field1_lines, field1_blank, consistent);
    t.v_active = t.interlaced ? 2 * field_active : field_active;
    t.v_front = sync_start;
    t.v_sync = difference(sync_end, sync_start, consistent);
    t.v_back = difference(field1_blank, sync_end, consistent);

    // Field 2 positions count from the top of the frame, so the lines of field 1 come off first.
    // With 562 lines in field 1, a sync from 564 to 569 and active video from 585 give 2, 5 and
    // 16.
    if (t.interlaced) {
        uint32_t blank_f = regs.image(TX_V_BLANK_F, TX_V_BLANK_F_BYTES);
        uint32_t sync2 = regs.image(TX_V_SYNC_GEN2, TX_V_SYNC_GEN_BYTES);
        uint32_t sync3 = regs.image(TX_V_SYNC_GEN3, TX_V_SYNC_GEN_BYTES);
        unsigned start2 = TX_V_SYNC_GEN_START.get(sync2);
        unsigned end2 = TX_V_SYNC_GEN_END.get(sync2);
        unsigned active2 = TX_V_BLANK_F_START.get(blank_f);
        t.field2_v_front = difference(start2, field1_lines, consistent);
        t.field2_v_sync = difference(end2, start2, consistent);
        t.field2_v_back = difference(active2, end2, consistent);
        // Measured from the start of horizontal sync: a position of 1188 with a front porch of 88
        // gives 1100, half of a 2200 pixel line.
        t.field2_sync_offset = difference(TX_V_SYNC_GEN_START.get(sync3), t.h_front, consistent);
    }

    uint8_t pixel = regs.byte(TX_PIXEL_CONTROL);
    t.pixel_repetition = TX_PIXEL_REPETITION.get(pixel);
    // One subtraction that does not fit discards the whole timing, so no half-valid numbers reach
    // the caller. All-zero totals pass the subtractions when the rest is zero too, hence the
    // separate tests.
    if (!consistent || h_total == 0 || t.v_total == 0)
        return LinkTiming{};
    t.programmed = true;
    return t;
}

// The fields are decoded whether or not the frame is being sent, so a reader has to consult sent
// as well.
AviInfoFrame read_avi(const Registers& regs)
{
    AviInfoFrame avi;
    avi.sent = regs.byte(TX_AVI_INFOFRAME_CONTROL) == TX_INFOFRAME_SEND;
    // InfoFrame data bytes are numbered from 1, the array from 0: data byte 4, which carries the
    // VIC, is d[3].
    for (unsigned n = 1; n <= avi.data.size(); ++n)
        avi.data[n - 1] = regs.byte(infoframe_byte(TX_AVI_INFOFRAME_DATA, n));
    avi.checksum = regs.byte(TX_AVI_INFOFRAME_CHECKSUM);
    avi.expected_checksum = checksum_of(kAviHeader, avi.data.data(), avi.data.size());
    avi.checksum_ok = avi.expected_checksum == avi.checksum;
    // CEA-861-D AVI InfoFrame version 2.
    const auto& d = avi.data;
    constexpr std::array<ColourSpace, 4> kY = {ColourSpace::rgb, ColourSpace::ycbcr422, ColourSpace::ycbcr444,
                                               ColourSpace::reserved};
    constexpr std::array<PictureAspect, 4> kM = {PictureAspect::none, PictureAspect::aspect_4_3,
                                                 PictureAspect::aspect_16_9, PictureAspect::none};
    avi.colour_space = kY[AVI_Y.get(d[0])];
    // The active format code counts only when A0 marks it as present; otherwise it reads as 0
    // whatever the bits hold.
    avi.active_format = (d[0] & AVI_A0) ? AVI_R.get(d[1]) : 0;
    avi.picture_aspect = kM[AVI_M.get(d[1])];
    avi.colorimetry = AVI_C.get(d[1]);
    avi.quantisation = AVI_Q.get(d[2]);
    avi.vic = AVI_VIC.get(d[3]);
    avi.repetition = AVI_PR.get(d[4]);
    return avi;
}

AudioInfoFrame read_audio_infoframe(const Registers& regs)
{
    AudioInfoFrame aui;
    aui.sent = regs.byte(TX_AUDIO_INFOFRAME_CONTROL) == TX_INFOFRAME_SEND;
    for (unsigned n = 1; n <= aui.data.size(); ++n) {
        uint8_t byte = regs.byte(infoframe_byte(TX_AUDIO_INFOFRAME_DATA, n));
        // The shift has to come before the checksum and the decoding, which both work on the byte
        // as sent. A register value of 0x02 goes out as 0x10.
        aui.data[n - 1] = n == TX_AUI_SHIFTED_BYTE ? static_cast<uint8_t>(byte << TX_AUI_BYTE5_SHIFT) : byte;
    }
    aui.checksum = regs.byte(TX_AUDIO_INFOFRAME_CHECKSUM);
    aui.expected_checksum = checksum_of(kAudioHeader, aui.data.data(), aui.data.size());
    aui.checksum_ok = aui.expected_checksum == aui.checksum;
    const auto& d = aui.data;
    aui.coding_type = AUI_CT.get(d[0]);
    unsigned count = AUI_CC.get(d[0]);
    // The code is the channel count less one, with 0 reserved for the stream header: 1 means 2
    // channels, 7 means 8.
    aui.channels = count == 0 ? 0 : count + 1;
    aui.sample_rate_hz = kAudioRates[AUI_SF.get(d[1])];
    aui.sample_size_bits = kAudioSizes[AUI_SS.get(d[1])];
    aui.speaker_allocation = d[3];
    aui.level_shift = AUI_LSV.get(d[4]);
    aui.downmix_inhibit = (d[4] & AUI_DM_INH) != 0;
    return aui;
}

AudioInput read_audio_input(const Registers& regs)
{
    switch (regs.byte(AUDIO_INPUT_SELECT)) {
    case AUDIO_INPUT_SELECT_I2S: return AudioInput::i2s;
    case AUDIO_INPUT_SELECT_SPDIF: return AudioInput::spdif;
    case AUDIO_INPUT_SELECT_DSD: return AudioInput::dsd;
    default: return AudioInput::none;
    }
}

ChannelStatus read_channel_status(const Registers& regs, AudioInput input)
{
    ChannelStatus cs;
    // For other inputs the struct keeps its defaults, so linear_pcm stays true and the rate 0;
    // from_registers tells these from decoded values.
    cs.from_registers = input == AudioInput::i2s;
    if (!cs.from_registers)
        return cs;
    cs.linear_pcm = (regs.byte(channel_status_byte(0)) & CS_BYTE0_NLPCM) == 0;
    cs.channel_number = CS_CHANNEL_NUMBER.get(regs.byte(channel_status_byte(2)));
    cs.sample_rate_hz = channel_status_rate(CS_SAMPLE_FREQ.get(regs.byte(channel_status_byte(3))));
    cs.word_length_bits = channel_status_word_length(CS_WORD_LENGTH.get(regs.byte(channel_status_byte(4))));
    return cs;
}

AudioPacket read_packet_type(uint8_t packets)
{
    switch (packets & TX_AUDIO_PACKET_TYPE.mask()) {
    case TX_AUDIO_PACKET_ONE_BIT: return AudioPacket::one_bit;
    case TX_AUDIO_PACKET_HBR: return AudioPacket::hbr;
    case TX_AUDIO_PACKET_DST: return AudioPacket::dst;
    default: return AudioPacket::sample;
    }
}

AudioStream read_audio(const Registers& regs, bool sending)
{
    AudioStream audio;
    audio.on = sending;
    audio.input = read_audio_input(regs);
    uint8_t packets = regs.byte(TX_AUDIO_PACKET_CONTROL);
    audio.packet_type = read_packet_type(packets);
    // Each set bit enables one channel pair, so two bits set make 4 channels. The bits need not be
    // adjacent.
    audio.layout_channels = 2 * static_cast<unsigned>(std::popcount(TX_AUDIO_PACKET_PAIRS.get(packets)));
    audio.clock_regeneration = regs.byte(TX_CLOCK_REGEN_CONTROL) == TX_CLOCK_REGEN_ON;
    audio.acr_n = TX_CLOCK_REGEN_N_VALUE.get(regs.image(TX_CLOCK_REGEN_N, TX_CLOCK_REGEN_N_BYTES));
    audio.infoframe = read_audio_infoframe(regs);
    audio.channel_status = read_channel_status(regs, audio.input);
    // A 0 from the InfoFrame defers to the next source. The rate can still end as 0, when the
    // channel status gives none either.
    audio.channels = audio.infoframe.channels ? audio.infoframe.channels : audio.layout_channels;
    audio.sample_rate_hz =
        audio.infoframe.sample_rate_hz ? audio.infoframe.sample_rate_hz : audio.channel_status.sample_rate_hz;
    return audio;
}

GeneralControlPacket read_gcp(const Registers& regs)
{
    GeneralControlPacket gcp;
    gcp.sent = regs.byte(TX_GCP_CONTROL) == TX_GCP_CONTROL_SEND;
    uint8_t byte0 = regs.byte(TX_GCP_BYTE0);
    gcp.set_avmute = (byte0 & TX_GCP_SET_AVMUTE) != 0;
    gcp.clear_avmute = (byte0 & TX_GCP_CLEAR_AVMUTE) != 0;
    gcp.colour_depth_code = TX_GCP_CD.get(regs.byte(TX_GCP_BYTE1));
    return gcp;
}

unsigned deep_colour_bits(uint8_t mode)
{
    switch (mode) {
    case TX_DEEP_COLOR_24: return 24;
    case TX_DEEP_COLOR_30: return 30;
    case TX_DEEP_COLOR_36: return 36;
    default: return 0;
    }
}

}  // namespace

// The TX_GCP_CD constants are in register position, so the labels pass them through the field's
// get to match the shifted code, as read_gcp stores it.
unsigned gcp_colour_depth_bits(unsigned code)
{
    switch (code) {
    case TX_GCP_CD.get(TX_GCP_CD_24): return 24;
    case TX_GCP_CD.get(TX_GCP_CD_30): return 30;
    case TX_GCP_CD.get(TX_GCP_CD_36): return 36;
    case TX_GCP_CD.get(TX_GCP_CD_48): return 48;
    default: return 0;
    }
}

// Uses only cable, powered and output_enabled, which must be set before the call. The order of the
// tests decides which reason is reported when several hold.
NoSignal no_signal(const LinkStream& link)
{
    if (!link.cable)
        return NoSignal::no_cable;
    if (!link.powered)
        return NoSignal::powered_down;
    if (!link.output_enabled)
        return NoSignal::output_disabled;
    return NoSignal::none;
}

LinkStream read_link(const RegisterSpace& registers, const PhyState& phy, bool cable)
{
    Registers regs(registers);
    LinkStream link;
    link.cable = cable;
    link.powered = (regs.word(SOC_HDMI_POWER) & SOC_HDMI_POWER_DOWN) == 0 &&
                   (regs.word(SOC_DISPLAY_POWERDOWN) & SOC_DISPLAY_POWERDOWN_HDMI) == 0;
    uint8_t core = regs.byte(TX_CORE_CONTROL);
    link.output_enabled = (core & TX_CORE_CONTROL_OUTPUT_ENABLE) != 0;
    link.audio_enabled = (core & TX_CORE_CONTROL_AUDIO_ENABLE) != 0;
    link.blue_screen = (core & TX_CORE_CONTROL_BLUE_SCREEN) != 0;
    link.ycbcr422 = (core & TX_CORE_CONTROL_YCBCR422) != 0;
    bool hdmi = (regs.byte(TX_MODE_SELECT) & TX_MODE_SELECT_HDMI_BIT) != 0;
    link.no_signal = no_signal(link);
    // A missing signal outranks the mode bit, so a transmitter set to HDMI with its output
    // disabled is off.
    link.signal = link.no_signal != NoSignal::none ? Signal::off : hdmi ? Signal::hdmi : Signal::dvi;

    link.lcdc = (regs.word(SOC_HDMI_CONTROL) & SOC_HDMI_CONTROL_LCDC1) ? 1 : 0;
    uint32_t lctrl = regs.word((link.lcdc == 1 ? LCDC1_BASE : LCDC0_BASE) + LCTRL);
    link.lcdc_running = (lctrl & LCTRL_EN) != 0;
    link.lcdc_ycbcr = (lctrl & LCTRL_YCBCR) != 0;
    link.deep_colour_bits = deep_colour_bits(regs.byte(TX_DEEP_COLOR_CONTROL));

    link.clock = read_pixel_clock(regs, link.lcdc, phy);
    link.timing = read_timing(regs);
    // Filled in here because read_timing knows nothing of the clock. It does not depend on
    // timing.programmed.
    link.timing.pixel_clock_khz = link_pixel_clock(link.clock);
    // Deep colour raises the link rate by bits over 24: 148500 kHz at 36 bits gives 222750 kHz. An
    // unknown depth counts as 24. Multiplying first keeps the integer division from losing the
    // ratio.
    link.tmds_clock_khz = link.timing.pixel_clock_khz * (link.deep_colour_bits ? link.deep_colour_bits : 24) / 24;

    link.avi = read_avi(regs);
    link.gcp = read_gcp(regs);
    // Set_AVMUTE counts only in a packet that goes out on an HDMI link; the raw bit remains in
    // gcp.
    link.av_mute = link.signal == Signal::hdmi && link.gcp.sent && link.gcp.set_avmute;
    link.audio = read_audio(regs, link.signal == Signal::hdmi && link.audio_enabled);
    return link;
}

}  // namespace sim
