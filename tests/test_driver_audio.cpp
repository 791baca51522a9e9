// The driver's audio commands: channel status, I2S format, audio packets,
// clock regeneration and the Audio InfoFrame fields.
#include <gmock/gmock.h>

#include <cstring>

#include "driver_fixture.h"
#include "straddling_buffer.h"
#include "modules/hdmi/audio.h"
#include "modules/hdmi/hdmi.h"
#include "modules/hdmi/regs-hdmi.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using test::RegWrite;

namespace {

// N is spread over three byte-wide registers; these are the addresses of its second and third
// bytes.
constexpr uint32_t CLOCK_REGEN_N1 = image_register(TX_CLOCK_REGEN_N, 1);
constexpr uint32_t CLOCK_REGEN_N2 = image_register(TX_CLOCK_REGEN_N, 2);

// The tests share one pattern: poke() presets a register, mark() starts a new log window, a
// command runs, and then writes() gives the ordered writes since the mark while reg() gives the
// value left behind. Presets with bits set outside the field under test show whether those bits
// survive.
class Audio : public test::DriverTest {
protected:
    uint32_t reg(uint32_t addr) { return regs().peek(addr); }
};

// Each sample frequency as the standards number it: the rate, the HDMI
// recommended N for audio clock regeneration, the CEA-861 Audio InfoFrame
// SF code and the IEC 60958-3 channel-status sampling frequency code.
struct SampleFreqCase {
    // The value passed to the ioctl and returned by its getter, as opposed to the rate in Hz
    // below.
    SamplingFreq freq;
    unsigned rate;
    uint32_t n;
    uint8_t cea_sf;
    uint8_t iec_fs;
};

// Within a family N grows with the rate: 6272, 12544 and 25088 for 44.1, 88.2 and 176.4 kHz, and
// 6144, 12288 and 24576 for 48, 96 and 192 kHz. The two code columns number the same rates
// differently, so they cannot be swapped: 48 kHz is 3 in the InfoFrame and 0b0010 in the channel
// status.
constexpr SampleFreqCase kSampleFreqs[] = {
    {SF_32KHZ, 32000, 4096, 1, 0b0011},   {SF_44KHZ, 44100, 6272, 2, 0b0000},
    {SF_88KHZ, 88200, 12544, 4, 0b1000},  {SF_176KHZ, 176400, 25088, 6, 0b1100},
    {SF_48KHZ, 48000, 6144, 3, 0b0010},   {SF_96KHZ, 96000, 12288, 5, 0b1010},
    {SF_192KHZ, 192000, 24576, 7, 0b1110},
};

TEST_F(Audio, SampleFrequencySetsNAndInfoFrameCodeAndAudioEnableForEveryRate)
{
    for (const auto& c : kSampleFreqs) {
        SCOPED_TRACE(c.rate);
        regs().poke(TX_AUI_BYTE2, 0xE3);          // bits outside 4:2 are kept
        regs().poke(TX_CORE_CONTROL, 0x09);    // output on, YCbCr 4:2:2
        mark();
        ASSERT_EQ(set_u32(HDMI_IOC_SET_AUDIOSAMPLEFREQ, c.freq), 0);
        // For 44.1 kHz N is 6272 = 0x1880, which gives the bytes 0x80, 0x18 and 0x00.
        EXPECT_THAT(writes_to(TX_CLOCK_REGEN_N), ElementsAre(image_byte(c.n, 0)));
        EXPECT_THAT(writes_to(CLOCK_REGEN_N1), ElementsAre(image_byte(c.n, 1)));
        EXPECT_THAT(writes_to(CLOCK_REGEN_N2), ElementsAre(image_byte(c.n, 2)));
        EXPECT_EQ(reg(TX_CLOCK_REGEN_CONTROL), 4u);
        // The code sits in bits 4:2. For 48 kHz it is 3 << 2 = 0x0C, so the byte becomes 0xEF.
        EXPECT_EQ(reg(TX_AUI_BYTE2), 0xE3u | AUI_SF.put(c.cea_sf));
        EXPECT_EQ(reg(TX_CORE_CONTROL), 0x09u | TX_CORE_CONTROL_AUDIO_ENABLE);
        EXPECT_EQ(get_u32(HDMI_IOC_GET_AUDIOSAMPLEFREQ), static_cast<uint32_t>(c.freq));
    }
}

// ElementsAre fixes both the order and the absence of further writes: all of N is in place before
// clock regeneration is switched on, and audio is enabled last.
TEST_F(Audio, SampleFrequency48kHzWritesNInOrderThenRegenInfoFrameAndCore)
{
    ASSERT_EQ(set_u32(HDMI_IOC_SET_AUDIOSAMPLEFREQ, SF_48KHZ), 0);
    // N = 6144 = 0x001800, least significant byte first.
    EXPECT_THAT(writes(), ElementsAre(RegWrite{TX_CLOCK_REGEN_N, 0x00}, RegWrite{CLOCK_REGEN_N1, 0x18},
                                      RegWrite{CLOCK_REGEN_N2, 0x00}, RegWrite{TX_CLOCK_REGEN_CONTROL, 4},
                                      RegWrite{TX_AUI_BYTE2, 0x0C}, RegWrite{TX_CORE_CONTROL, 0x04}));
}

TEST_F(Audio, RejectedSampleFrequencyWritesNothingAndKeepsTheRecord)
{
    ASSERT_EQ(set_u32(HDMI_IOC_SET_AUDIOSAMPLEFREQ, SF_48KHZ), 0);
    // 0xFFFFFFFF is -1 when taken as a signed value, so the pair tries both ends of the range.
    for (uint32_t bad : {7u, 0xFFFFFFFFu}) {
        mark();
        EXPECT_EQ(set_u32(HDMI_IOC_SET_AUDIOSAMPLEFREQ, bad), -EFAULT);
        EXPECT_THAT(writes(), IsEmpty());
        EXPECT_EQ(get_u32(HDMI_IOC_GET_AUDIOSAMPLEFREQ), static_cast<uint32_t>(SF_48KHZ));
    }
}

// This is the channel-status command, separate from the HDMI one above: it sets the input clocks
// and byte 3, and has its own getter.
TEST_F(Audio, ChannelStatusSampleFrequencySetsBothClocksThenTheCode)
{
    for (const auto& c : kSampleFreqs) {
        SCOPED_TRACE(c.rate);
        // The low nibble starts full, so an old code that was only ORed over would show. For 48
        // kHz the result is 0x52.
        regs().poke(channel_status_byte(3), 0x5F);
        // The clock log grows over the whole test, so each round looks only at the two entries it
        // added.
        auto clocks_before = board().audio_clocks().size();
        ASSERT_EQ(set_u32(AUDIO_IOC_SET_SAMPLEFREQ, c.freq), 0);
        auto clocks = board().audio_clocks();
        ASSERT_EQ(clocks.size(), clocks_before + 2);
        EXPECT_EQ(clocks[clocks_before], (sim::AudioClockCall{"i2s", c.rate}));
        EXPECT_EQ(clocks[clocks_before + 1], (sim::AudioClockCall{"spdif", c.rate}));
        EXPECT_EQ(reg(channel_status_byte(3)), 0x50u | c.iec_fs);
        EXPECT_EQ(get_u32(AUDIO_IOC_GET_SAMPLEFREQ), static_cast<uint32_t>(c.freq));
    }
}

// Register and record part ways here: the code field is cleared to 0, while the getter still
// reports the last accepted frequency. The high nibble 7 is kept.
TEST_F(Audio, RejectedChannelStatusSampleFrequencyClearsTheCodeWithoutAClock)
{
    ASSERT_EQ(set_u32(AUDIO_IOC_SET_SAMPLEFREQ, SF_176KHZ), 0);
    EXPECT_EQ(CS_SAMPLE_FREQ.get(reg(channel_status_byte(3))), 0xCu);
    auto clocks = board().audio_clocks();
    regs().poke(channel_status_byte(3), 0x7C);
    EXPECT_EQ(set_u32(AUDIO_IOC_SET_SAMPLEFREQ, 9), -EFAULT);
    EXPECT_EQ(reg(channel_status_byte(3)), 0x70u);
    EXPECT_EQ(board().audio_clocks(), clocks);
    EXPECT_EQ(get_u32(AUDIO_IOC_GET_SAMPLEFREQ), static_cast<uint32_t>(SF_176KHZ));
}

// The number fills bits 7:4: 2 turns 0xA5 into 0x25, and 15 gives 0xF5. 16 does not fit in four
// bits; it is refused, but the field is cleared all the same and the record stays at 15.
TEST_F(Audio, ChannelStatusChannelNumberFillsTheHighNibbleOfByte2)
{
    regs().poke(channel_status_byte(2), 0xA5);
    ASSERT_EQ(set_u32(AUDIO_IOC_SET_CHANNELNUM, 2), 0);
    EXPECT_EQ(reg(channel_status_byte(2)), 0x25u);
    EXPECT_EQ(get_u32(AUDIO_IOC_GET_CHANNELNUM), 2u);
    ASSERT_EQ(set_u32(AUDIO_IOC_SET_CHANNELNUM, CUV_CH_15), 0);
    EXPECT_EQ(reg(channel_status_byte(2)), 0xF5u);

    EXPECT_EQ(set_u32(AUDIO_IOC_SET_CHANNELNUM, 16), -EFAULT);
    EXPECT_EQ(reg(channel_status_byte(2)), 0x05u);
    EXPECT_EQ(get_u32(AUDIO_IOC_GET_CHANNELNUM), 15u);
}

// 0x84 has bit 1 clear, so the non-PCM type gives 0x86. The rejected value 2 clears the bit again
// without changing the record.
TEST_F(Audio, ChannelStatusCodingTypeIsBit1OfByte0)
{
    regs().poke(channel_status_byte(0), 0x84);
    ASSERT_EQ(set_u32(AUDIO_IOC_SET_CODINGTYPE, CUV_NLPCM), 0);
    EXPECT_EQ(reg(channel_status_byte(0)), 0x86u);
    EXPECT_EQ(get_u32(AUDIO_IOC_GET_CODINGTYPE), 1u);

    EXPECT_EQ(set_u32(AUDIO_IOC_SET_CODINGTYPE, 2), -EFAULT);
    EXPECT_EQ(reg(channel_status_byte(0)), 0x84u);
    EXPECT_EQ(get_u32(AUDIO_IOC_GET_CODINGTYPE), 1u);
}

TEST_F(Audio, ChannelStatusWordLengthUsesTheIec60958Codes)
{
    // Byte 4: bit 0 says the maximum is 24 bits, bits 3:1 give the length
    // below that maximum (IEC 60958-3).
    struct Case {
        CUVWordLength length;
        uint8_t code;
    };
    // Both families share bits 3:1: 0b001 is four bits below the maximum, so 16 of 20 or 20 of 24,
    // and 0b101 is the full length.
    constexpr Case cases[] = {
        {CUV_WL_20_NOT_DEFINED, 0b0000}, {CUV_WL_20_16, 0b0010}, {CUV_WL_20_18, 0b0100},
        {CUV_WL_20_19, 0b1000},          {CUV_WL_20_20, 0b1010}, {CUV_WL_20_17, 0b1100},
        {CUV_WL_24_NOT_DEFINED, 0b0001}, {CUV_WL_24_20, 0b0011}, {CUV_WL_24_22, 0b0101},
        {CUV_WL_24_23, 0b1001},          {CUV_WL_24_24, 0b1011}, {CUV_WL_24_21, 0b1101},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        // A full low nibble must be replaced and the high nibble 6 kept: 22 of 24 bits gives 0x65.
        regs().poke(channel_status_byte(4), 0x6F);
        ASSERT_EQ(set_u32(AUDIO_IOC_SET_WORDLENGTH, c.length), 0);
        EXPECT_EQ(reg(channel_status_byte(4)), 0x60u | c.code);
    }
    // The table uses up the twelve lengths. A rejected one leaves code 0 in the low nibble, which
    // reads as a 20-bit maximum with no length given.
    EXPECT_EQ(set_u32(AUDIO_IOC_SET_WORDLENGTH, 12), -EFAULT);
    EXPECT_EQ(reg(channel_status_byte(4)), 0x60u);
}

// Reset writes all five bytes even when they are already zero, and the update comes last so that
// it covers the cleared bytes.
TEST_F(Audio, ChannelStatusUpdateAndReset)
{
    ASSERT_EQ(command(AUDIO_IOC_UPDATE_CUV), 0);
    EXPECT_THAT(writes(), ElementsAre(RegWrite{CHANNEL_STATUS_UPDATE, 1}));
    mark();
    ASSERT_EQ(command(AUDIO_IOC_RESET_CUV), 0);
    EXPECT_THAT(writes(), ElementsAre(RegWrite{channel_status_byte(0), 0}, RegWrite{channel_status_byte(1), 0},
                                      RegWrite{channel_status_byte(2), 0}, RegWrite{channel_status_byte(3), 0},
                                      RegWrite{channel_status_byte(4), 0}, RegWrite{CHANNEL_STATUS_UPDATE, 1}));
}

TEST_F(Audio, DisableInputSwitchesTheAudioInputOffOnly)
{
    ASSERT_EQ(command(AUDIO_IOC_DISABLE_INPUT), 0);
    EXPECT_THAT(writes(), ElementsAre(RegWrite{AUDIO_INPUT_ENABLE, 0}));
}

TEST_F(Audio, I2SFormatByteFromBitsPerChannelClocksAndDataFormat)
{
    struct Case {
        I2SParameter i2s;
        uint8_t format;
    };
    // The byte is clock << 4 | bits << 2 | format. In the first case 64fs is 2, 16 bits is 1 and
    // basic is 0, giving 0x20 + 0x04 = 0x24. In the second 48fs is 1, 24 bits is 3 and
    // right-justified is 3, giving 0x10 + 0x0C + 0x03 = 0x1F.
    constexpr Case cases[] = {
        {{I2S_BPC_16, I2S_BASIC, I2S_64FS}, 0x24},
        {{I2S_BPC_24, I2S_RIGHT_JUSTIFIED, I2S_48FS}, 0x1F},
        {{I2S_BPC_24, I2S_LEFT_JUSTIFIED, I2S_32FS}, 0x06},  // 32fs carries 16 bits whatever bpc says
        {{I2S_BPC_20, I2S_BASIC, I2S_32FS}, 0x04},
        {{I2S_BPC_20, I2S_LEFT_JUSTIFIED, I2S_64FS}, 0x2A},
    };
    for (const auto& c : cases) {
        mark();
        ASSERT_EQ(command(AUDIO_IOC_SET_I2SPARAMETER, &c.i2s), 0);
        EXPECT_THAT(writes(), ElementsAre(RegWrite{I2S_FORMAT, c.format}))
            << c.i2s.bpc << " " << c.i2s.format << " " << c.i2s.clk;
    }
}

// Unlike the setters that answer -EFAULT for a bad value, this one returns 0, so a caller cannot
// tell from the result that the format register was left alone.
TEST_F(Audio, I2SParameterOutOfRangeWritesNothingYetIsRecorded)
{
    // Each record has one bad field and two good ones, so each field's range check is tried by
    // itself.
    const I2SParameter bad[] = {
        {I2S_BPC_16, static_cast<I2SDataFormat>(5), I2S_64FS},
        {static_cast<I2SBitsPerChannel>(3), I2S_BASIC, I2S_64FS},
        {I2S_BPC_16, I2S_BASIC, static_cast<I2SClockPerFrame>(-1)},
    };
    for (const auto& i2s : bad) {
        mark();
        EXPECT_EQ(command(AUDIO_IOC_SET_I2SPARAMETER, &i2s), 0);
        EXPECT_FALSE(touched(I2S_FORMAT));
        I2SParameter back{};
        ASSERT_EQ(command(AUDIO_IOC_GET_I2SPARAMETER, &back), 0);
        // Comparing raw bytes works because the record is three 4-byte fields, 12 bytes without
        // padding.
        EXPECT_EQ(std::memcmp(&back, &i2s, sizeof i2s), 0);
    }
}

TEST_F(Audio, ChannelNumberSetsInfoFrameCountAndPacketLayout)
{
    // Audio InfoFrame byte 1 carries CC = channel count - 1 (CEA-861); the
    // packet layout has bit 4 for more than two channels and one bit per pair.
    struct Case {
        ChannelNum channels;
        uint8_t cc;
        uint8_t layout;
    };
    // An odd count rounds up to whole pairs: five channels need three pairs, 0x07, plus bit 4,
    // which gives 0x17.
    constexpr Case cases[] = {
        {CH_2, 1, 0x01}, {CH_3, 2, 0x13}, {CH_4, 3, 0x13}, {CH_5, 4, 0x17},
        {CH_6, 5, 0x17}, {CH_7, 6, 0x1F}, {CH_8, 7, 0x1F},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channels);
        // The high nibble is set to show that this byte is replaced as a whole: six channels leave
        // 0x05, not 0xF5.
        regs().poke(TX_AUI_BYTE1, 0xF0);
        regs().poke(TX_AUDIO_PACKET_CONTROL, 0xEA);  // bits 7:5 are kept
        mark();
        ASSERT_EQ(set_u32(HDMI_IOC_SET_AUDIOCHANNELNUM, c.channels), 0);
        EXPECT_THAT(writes(),
                    ElementsAre(RegWrite{TX_AUI_BYTE1, c.cc}, RegWrite{TX_AUDIO_PACKET_CONTROL, 0xE0u | c.layout}));
        EXPECT_EQ(get_u32(HDMI_IOC_GET_AUDIOCHANNELNUM), static_cast<uint32_t>(c.channels));
    }
}

// The layout bits 4:0 are cleared before the value is refused, so 0xB7 becomes 0xA0. InfoFrame
// byte 1 keeps 5, the count code of the six channels set first, and so does the record.
TEST_F(Audio, RejectedChannelNumberClearsTheLayoutAndLeavesTheInfoFrame)
{
    ASSERT_EQ(set_u32(HDMI_IOC_SET_AUDIOCHANNELNUM, CH_6), 0);
    for (uint32_t bad : {1u, 9u, 0x80000000u}) {
        regs().poke(TX_AUDIO_PACKET_CONTROL, 0xB7);
        mark();
        EXPECT_EQ(set_u32(HDMI_IOC_SET_AUDIOCHANNELNUM, bad), -EFAULT);
        EXPECT_THAT(writes(), ElementsAre(RegWrite{TX_AUDIO_PACKET_CONTROL, 0xA0}));
        EXPECT_EQ(reg(TX_AUI_BYTE1), 5u);
        EXPECT_EQ(get_u32(HDMI_IOC_GET_AUDIOCHANNELNUM), static_cast<uint32_t>(CH_6));
    }
}

// The type is shifted left by 5: DST is 3, so 0x97 becomes 0xF7, and DSD is 1, which gives 0xB7.
// The rejected 4 leaves type 0 in the register while the getter still answers DSD.
TEST_F(Audio, PacketTypeFillsBits6To5AndARejectedOneLeavesAudioSamples)
{
    regs().poke(TX_AUDIO_PACKET_CONTROL, 0x97);
    ASSERT_EQ(set_u32(HDMI_IOC_SET_AUDIOPACKETTYPE, HDMI_DST), 0);
    EXPECT_EQ(reg(TX_AUDIO_PACKET_CONTROL), 0xF7u);
    ASSERT_EQ(set_u32(HDMI_IOC_SET_AUDIOPACKETTYPE, HDMI_DSD), 0);
    EXPECT_EQ(reg(TX_AUDIO_PACKET_CONTROL), 0xB7u);

    EXPECT_EQ(set_u32(HDMI_IOC_SET_AUDIOPACKETTYPE, 4), -EFAULT);
    EXPECT_EQ(reg(TX_AUDIO_PACKET_CONTROL), 0x97u);
    EXPECT_EQ(get_u32(HDMI_IOC_GET_AUDIOPACKETTYPE), static_cast<uint32_t>(HDMI_DSD));
}

// The command number carries the write direction, yet the driver stores its answer through the
// pointer. The preset pattern shows that all four bytes are overwritten.
TEST_F(Audio, GetPacketTypeWritesBackThoughEncodedAsAWrite)
{
    ASSERT_EQ(set_u32(HDMI_IOC_SET_AUDIOPACKETTYPE, HDMI_HBR), 0);
    uint32_t answer = 0xDEADBEEF;
    ASSERT_EQ(command(HDMI_IOC_GET_AUDIOPACKETTYPE, &answer), 0);
    EXPECT_EQ(answer, static_cast<uint32_t>(HDMI_HBR));
}

TEST_F(Audio, SpeakerAllocationIsInfoFrameByte4)
{
    // Only the low byte of the 32-bit argument reaches the register.
    ASSERT_EQ(set_u32(HDMI_IOC_SET_SPEAKERALLOC, 0x12345613), 0);
    EXPECT_THAT(writes(), ElementsAre(RegWrite{TX_AUI_BYTE4, 0x13}));
    // The getter reads the hardware, zero-extended.
    regs().poke(TX_AUI_BYTE4, 0xFE);
    EXPECT_EQ(get_u32(HDMI_IOC_GET_SPEAKERALLOC), 0xFEu);
}

// The mask of bits 4:2 is 0x1C, and 0xFF without it is 0xE3.
TEST_F(Audio, ClearInfoFrameSampleFrequencyKeepsTheOtherBitsOfByte2)
{
    regs().poke(TX_AUI_BYTE2, 0xFF);
    ASSERT_EQ(command(HDMI_IOC_CLEAR_AUI_SAMPLEFREQ), 0);
    EXPECT_EQ(reg(TX_AUI_BYTE2), 0xE3u);
}

TEST_F(Audio, AudioEnableSendsTheInfoFrameWithAFreshChecksum)
{
    ASSERT_EQ(set_u32(HDMI_IOC_SET_AUDIOCHANNELNUM, CH_8), 0);
    ASSERT_EQ(set_u32(HDMI_IOC_SET_SPEAKERALLOC, 0x13), 0);
    regs().poke(TX_CORE_CONTROL, 0x01);
    mark();
    // 0x80 has bit 0 clear, so this shows that enabling does not depend on that bit.
    ASSERT_EQ(set_u8(HDMI_IOC_SET_AUDIOENABLE, 0x80), 0);
    // Header 0x84 0x01 0x0A, byte 1 = 7, byte 4 = 0x13: sum 0xA9.
    EXPECT_THAT(writes(), ElementsAre(RegWrite{TX_AUDIO_INFOFRAME_CHECKSUM, 0x57}, RegWrite{TX_AUDIO_INFOFRAME_CONTROL, 2},
                                      RegWrite{TX_CORE_CONTROL, 0x05}));
}

// Whoever turns audio back on must also set the sample frequency again, because enabling restores
// the InfoFrame and the core bit but not clock regeneration.
TEST_F(Audio, AudioOffStopsClockRegenerationUntilTheSampleFrequencyIsSetAgain)
{
    ASSERT_EQ(set_u32(HDMI_IOC_SET_AUDIOSAMPLEFREQ, SF_48KHZ), 0);
    regs().poke(TX_CORE_CONTROL, 0x25);
    mark();
    ASSERT_EQ(set_u8(HDMI_IOC_SET_AUDIOENABLE, 0), 0);
    // Only bit 2 of the core control is dropped, 0x25 to 0x21; the other bits stay.
    EXPECT_THAT(writes(), ElementsAre(RegWrite{TX_AUDIO_INFOFRAME_CONTROL, 0}, RegWrite{TX_CLOCK_REGEN_CONTROL, 0},
                                      RegWrite{TX_CORE_CONTROL, 0x21}));

    mark();
    ASSERT_EQ(set_u8(HDMI_IOC_SET_AUDIOENABLE, 1), 0);
    EXPECT_THAT(writes_to(TX_CLOCK_REGEN_CONTROL), IsEmpty());
    EXPECT_EQ(reg(TX_CLOCK_REGEN_CONTROL), 0u);
    EXPECT_EQ(reg(TX_AUDIO_INFOFRAME_CONTROL), 2u);
    EXPECT_EQ(reg(TX_CORE_CONTROL), 0x25u);

    ASSERT_EQ(set_u32(HDMI_IOC_SET_AUDIOSAMPLEFREQ, SF_48KHZ), 0);
    EXPECT_EQ(reg(TX_CLOCK_REGEN_CONTROL), 4u);
}

TEST_F(Audio, RecordOnlySettersTouchNoRegister)
{
    ASSERT_EQ(set_u32(AUDIO_IOC_SET_FORMATCODE, AAC_FORMAT), 0);
    ASSERT_EQ(set_u32(AUDIO_IOC_SET_LPCMWORDLEN, WORD_24), 0);
    // Any value is recorded, an AudioFormat 0 included.
    ASSERT_EQ(set_u32(AUDIO_IOC_SET_FORMATCODE, 0), 0);
    // accesses() is checked instead of writes(), so a register read would fail the test as well.
    // It comes before the getters so that it covers the setters alone.
    EXPECT_THAT(accesses(), IsEmpty());
    EXPECT_EQ(get_u32(AUDIO_IOC_GET_FORMATCODE), 0u);
    EXPECT_EQ(get_u32(AUDIO_IOC_GET_LPCMWORDLEN), static_cast<uint32_t>(WORD_24));
}

TEST_F(Audio, PowerUpClearsTheAudioRecordButKeepsTheOtherAudioSettings)
{
    ASSERT_EQ(set_u32(AUDIO_IOC_SET_INPUTPORT, DSD_PORT), 0);
    ASSERT_EQ(set_u32(AUDIO_IOC_SET_FORMATCODE, DTS_FORMAT), 0);
    ASSERT_EQ(set_u32(AUDIO_IOC_SET_SAMPLEFREQ, SF_96KHZ), 0);
    ASSERT_EQ(set_u32(AUDIO_IOC_SET_CODINGTYPE, CUV_NLPCM), 0);
    ASSERT_EQ(set_u32(AUDIO_IOC_SET_LPCMWORDLEN, WORD_20), 0);
    ASSERT_EQ(set_u32(HDMI_IOC_SET_AUDIOPACKETTYPE, HDMI_DST), 0);
    ASSERT_EQ(set_u32(HDMI_IOC_SET_AUDIOSAMPLEFREQ, SF_192KHZ), 0);
    ASSERT_EQ(set_u32(HDMI_IOC_SET_AUDIOCHANNELNUM, CH_7), 0);
    // Makes sure a nonzero port was really recorded, or the 0 expected after the power cycle would
    // prove nothing.
    ASSERT_EQ(get_u32(AUDIO_IOC_GET_INPUTPORT), static_cast<uint32_t>(DSD_PORT));

    ASSERT_EQ(set_u32(HDMI_IOC_SET_POWERCONTROL, 0), 0);
    ASSERT_EQ(set_u32(HDMI_IOC_SET_POWERCONTROL, 1), 0);

    // Input port, format code and channel-status frequency fall back to 0. The coding type, word
    // length and the HDMI-side settings below keep their values over the same power cycle.
    EXPECT_EQ(get_u32(AUDIO_IOC_GET_INPUTPORT), 0u);
    EXPECT_EQ(get_u32(AUDIO_IOC_GET_FORMATCODE), 0u);
    EXPECT_EQ(get_u32(AUDIO_IOC_GET_SAMPLEFREQ), 0u);
    EXPECT_EQ(get_u32(AUDIO_IOC_GET_CODINGTYPE), 1u);
    EXPECT_EQ(get_u32(AUDIO_IOC_GET_LPCMWORDLEN), static_cast<uint32_t>(WORD_20));
    EXPECT_EQ(get_u32(HDMI_IOC_GET_AUDIOPACKETTYPE), static_cast<uint32_t>(HDMI_DST));
    EXPECT_EQ(get_u32(HDMI_IOC_GET_AUDIOSAMPLEFREQ), static_cast<uint32_t>(SF_192KHZ));
    EXPECT_EQ(get_u32(HDMI_IOC_GET_AUDIOCHANNELNUM), static_cast<uint32_t>(CH_7));
}

// Numbers that agree with an audio command in type and index but not in
// size or direction, or that no table has.
TEST_F(Audio, NearMissNumbersAnswerEinvalAndTouchNothing)
{
    // A command number holds direction, argument size, type letter and index from the top bits
    // down: 0x40046105 is a write of 4 bytes, 'a' (0x61), index 5. The driver must match the whole
    // number, not just the last two bytes.
    const uint32_t unknown[] = {
        0x40046105,  // 'a' index 5 with a 4-byte argument (the I2S record is 12)
        0x80046104,  // no getter for the channel-status word length
        0x80046106,  // nor for the S/PDIF coding
        0x40086101,  // the channel-status sample frequency with 8 bytes
        0x00006103,  // 'a' index 3 without an argument
        0x40046813,  // audio enable with a 4-byte argument
        0xC0046807,  // packet type in both directions
    };
    for (uint32_t cmd : unknown) {
        // A readable argument, so a failure can only come from the number itself.
        uint32_t arg = 1;
        EXPECT_EQ(command(cmd, &arg), -EINVAL) << std::hex << cmd;
    }
    EXPECT_THAT(writes(), IsEmpty());
}

// Every audio command with an argument, with a null and an unmapped
// argument address: -EFAULT, and a setter writes nothing.
TEST_F(Audio, UnreadableOrUnwritableArgumentsAnswerEfaultAndWriteNothing)
{
    const uint32_t commands[] = {
        AUDIO_IOC_SET_INPUTPORT,       AUDIO_IOC_SET_SAMPLEFREQ,     AUDIO_IOC_SET_CODINGTYPE,
        AUDIO_IOC_SET_CHANNELNUM,      AUDIO_IOC_SET_WORDLENGTH,     AUDIO_IOC_SET_I2SPARAMETER,
        AUDIO_IOC_SET_SPDIFCODING,     AUDIO_IOC_SET_FORMATCODE,     AUDIO_IOC_SET_LPCMWORDLEN,
        AUDIO_IOC_GET_INPUTPORT,       AUDIO_IOC_GET_SAMPLEFREQ,     AUDIO_IOC_GET_CODINGTYPE,
        AUDIO_IOC_GET_CHANNELNUM,      AUDIO_IOC_GET_FORMATCODE,     AUDIO_IOC_GET_LPCMWORDLEN,
        AUDIO_IOC_GET_I2SPARAMETER,    HDMI_IOC_SET_AUDIOPACKETTYPE, HDMI_IOC_GET_AUDIOPACKETTYPE,
        HDMI_IOC_SET_AUDIOSAMPLEFREQ,  HDMI_IOC_GET_AUDIOSAMPLEFREQ, HDMI_IOC_SET_AUDIOCHANNELNUM,
        HDMI_IOC_GET_AUDIOCHANNELNUM,  HDMI_IOC_SET_SPEAKERALLOC,    HDMI_IOC_GET_SPEAKERALLOC,
        HDMI_IOC_SET_AUDIOENABLE,
    };
    for (uint32_t cmd : commands) {
        // Null and unmapped addresses are passed as plain integers.
        for (uintptr_t address : {uintptr_t{0}, test::DriverTest::unmapped_address()}) {
            mark();
            EXPECT_EQ(command(cmd, address), -EFAULT) << std::hex << cmd << " at " << address;
            // A bad address differs from a bad value: several setters clear their field for a
            // value they refuse, but here nothing may be written, so the argument has to be
            // fetched before any register is touched.
            EXPECT_THAT(writes(), IsEmpty()) << std::hex << cmd;
        }
    }
}

TEST_F(Audio, AnI2SRecordReadableOnlyInPartChangesNothing)
{
    // All three fields differ from those of the cut record below, so even a partly copied record
    // would show in the final comparison.
    const I2SParameter first{I2S_BPC_20, I2S_LEFT_JUSTIFIED, I2S_64FS};
    ASSERT_EQ(command(AUDIO_IOC_SET_I2SPARAMETER, &first), 0);

    // bpc and format can be read, clk cannot.
    const test::StraddlingBuffer cut(I2SParameter{I2S_BPC_16, I2S_BASIC, I2S_32FS}, 8);
    mark();
    // Eight of the twelve bytes are readable. The copy has to succeed in full before the stored
    // record or the format register changes.
    EXPECT_EQ(command(AUDIO_IOC_SET_I2SPARAMETER, cut.address()), -EFAULT);
    EXPECT_THAT(writes(), IsEmpty());
    I2SParameter back{};
    ASSERT_EQ(command(AUDIO_IOC_GET_I2SPARAMETER, &back), 0);
    EXPECT_EQ(std::memcmp(&back, &first, sizeof first), 0);
}

}  // namespace
