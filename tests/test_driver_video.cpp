// The transmitter's video commands, the InfoFrame checksums and the start
// sequence, read from the register trace.
#include <gmock/gmock.h>

#include <array>
#include <cstring>

#include "case_name.h"
#include "driver_fixture.h"
#include "modules/hdmi/hdmi.h"
#include "modules/hdmi/regs-hdmi.h"
#include "straddling_buffer.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using test::RegWrite;

namespace {

// Data bytes are numbered from 1, and each occupies its own 32-bit register slot. Byte 1 is at
// 0xF0255320, byte 2 at 0xF0255324 and byte 13 at 0xF0255350. Passing 0 would address the slot
// before the data.
constexpr uint32_t avi_byte(unsigned n) { return 0xF0255320 + 4 * (n - 1); }
// Numbered from 1 in the same way: byte 10, the last one the checksum test fills, is at
// 0xF02553A4.
constexpr uint32_t aui_byte(unsigned n) { return 0xF0255380 + 4 * (n - 1); }

class Video : public test::DriverTest {
protected:
    HDMIVideoParameter video_config()
    {
        HDMIVideoParameter config;
        // The 0xA5 fill makes any byte the driver fails to write stand out, so a zero read back
        // later is a zero the driver stored.
        std::memset(&config, 0xA5, sizeof config);
        // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in
        // functions returning void. On failure the caller receives the 0xA5 pattern.
        EXPECT_EQ(command(HDMI_IOC_GET_VIDEOCONFIG, &config), 0);
        return config;
    }

    // A failed ASSERT here leaves only this helper. The failure is recorded, but the calling test
    // carries on with the old mode.
    void set_mode(HDMIMode mode) { ASSERT_EQ(set_u32(HDMI_IOC_SET_HDMIMODE, mode), 0); }

    uint8_t reg8(uint32_t addr) { return static_cast<uint8_t>(regs().peek(addr)); }
    // Sets bits without clearing any, so a field already programmed by a command keeps its value
    // while its neighbours are filled with ones.
    void or_bits(uint32_t addr, uint32_t bits) { regs().poke(addr, regs().peek(addr) | bits); }

    // Writes to the transmitter's own blocks, leaving out the LCD controller.
    std::vector<RegWrite> tx_writes() const
    {
        std::vector<RegWrite> out;
        // The upper bound is exclusive: 0xF0258FFF is the last address kept. The order of the
        // writes is preserved, which the exact comparison in the start test relies on.
        for (const RegWrite& w : writes())
            if (w.addr >= 0xF0254000 && w.addr < 0xF0259000)
                out.push_back(w);
        return out;
    }
};

// ---- colour space, depth, mode ----

struct ColourSpaceCase {
    const char* name;
    ColorSpace before;
    // Held as a plain integer instead of the enum so that a case can pass a value outside it, such
    // as 3.
    int32_t value;
    int result;
    bool core_ycbcr422;    // TX_CORE_CONTROL bit 3
    uint8_t avi_y;         // AVI byte 1 bits 6..5
    ColorSpace recorded;
};

class ColourSpace : public Video, public ::testing::WithParamInterface<ColourSpaceCase> {};

// Starts from a known earlier colour space, so each case must replace an old field value and not
// just set bits in an empty one. From 4:2:2 to 4:4:4 the AVI field goes from 01 to 10: byte 1 must
// end at 0x9F | 0x40 = 0xDF, whereas OR-ing without clearing would give 0xFF.
TEST_P(ColourSpace, SetsCoreBit3AndAviByte1KeepingTheirOtherBits)
{
    const ColourSpaceCase& c = GetParam();
    ASSERT_EQ(set_u32(HDMI_IOC_SET_COLORSPACE, c.before), 0);
    // 0xC1 leaves bit 3 alone, and 0x9F on the next line leaves bits 6..5 alone. The masks raise
    // only bits the command has to preserve, without disturbing the field under test.
    or_bits(TX_CORE_CONTROL, 0xC1);
    or_bits(avi_byte(1), 0x9F);

    EXPECT_EQ(set_u32(HDMI_IOC_SET_COLORSPACE, static_cast<uint32_t>(c.value)), c.result);
    EXPECT_EQ(reg8(TX_CORE_CONTROL), 0xC1 | (c.core_ycbcr422 ? TX_CORE_CONTROL_YCBCR422 : 0));
    EXPECT_EQ(reg8(avi_byte(1)), 0x9F | AVI_Y.put(c.avi_y));
    // For the refused value 3 the record and the registers part ways: the record still says 4:2:2,
    // while bit 3 and the AVI field have already been cleared to the RGB setting.
    EXPECT_EQ(video_config().colorSpace, c.recorded);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ColourSpace,
    ::testing::Values(ColourSpaceCase{"Ycbcr422FromRgb", HDMI_CS_RGB, 2, 0, true, 0b01, HDMI_CS_YCBCR422},
                      ColourSpaceCase{"Ycbcr444After422", HDMI_CS_YCBCR422, 1, 0, false, 0b10, HDMI_CS_YCBCR444},
                      ColourSpaceCase{"RgbAfter444", HDMI_CS_YCBCR444, 0, 0, false, 0b00, HDMI_CS_RGB},
                      ColourSpaceCase{"Value3IsRefusedLeavingRgbInTheRegisters", HDMI_CS_YCBCR422, 3, -EFAULT,
                                      false, 0b00, HDMI_CS_YCBCR422}),
    test::CaseName());

// Fixes the order as well as the result. AVI byte 1 goes from 0x40 to 0x00, core control from 0x01
// to 0x09, and only then does the AVI byte receive 0x20. The old and new codes are therefore never
// mixed in the AVI byte.
TEST_F(Video, ColourSpaceClearsTheAviFieldBeforeSettingIt)
{
    regs().poke(TX_CORE_CONTROL, 0x01);
    regs().poke(avi_byte(1), 0x40);
    mark();
    ASSERT_EQ(set_u32(HDMI_IOC_SET_COLORSPACE, HDMI_CS_YCBCR422), 0);
    EXPECT_THAT(writes(), ElementsAre(RegWrite{0xF0255320, 0x00}, RegWrite{0xF0255000, 0x09},
                                      RegWrite{0xF0255320, 0x20}));
}

struct ColourDepthCase {
    const char* name;
    int32_t depth;
    uint8_t gcp_code;
    uint8_t deep_colour;
};

class ColourDepth : public Video, public ::testing::WithParamInterface<ColourDepthCase> {};

// The exact list is compared without a mark() first, so this depends on the fixture handing over a
// trace with no earlier writes. Both registers are written outright, with a separate code for
// each: 36 bits gives 6 and 2, 24 bits gives 4 and 0.
TEST_P(ColourDepth, WritesTheGcpCodeThenTheDeepColourMode)
{
    const ColourDepthCase& c = GetParam();
    EXPECT_EQ(set_u32(HDMI_IOC_SET_COLORDEPTH, static_cast<uint32_t>(c.depth)), 0);
    EXPECT_THAT(writes(), ElementsAre(RegWrite{0xF02551D4, c.gcp_code}, RegWrite{0xF02555C0, c.deep_colour}));
    EXPECT_EQ(video_config().colorDepth, c.depth);
}

INSTANTIATE_TEST_SUITE_P(Cases, ColourDepth,
                         ::testing::Values(ColourDepthCase{"Bits36", HDMI_CD_36, 6, 2},
                                           ColourDepthCase{"Bits30", HDMI_CD_30, 5, 1},
                                           ColourDepthCase{"Bits24", HDMI_CD_24, 4, 0}),
                         test::CaseName());

// Unlike a refused colour space or pixel limit, a refused depth is rejected before any register is
// written. A depth of 30 is set first so that the record holds a known value that must survive.
TEST_F(Video, ColourDepth3IsRefusedWithNothingWrittenAndTheRecordKept)
{
    ASSERT_EQ(set_u32(HDMI_IOC_SET_COLORDEPTH, HDMI_CD_30), 0);
    mark();
    EXPECT_EQ(set_u32(HDMI_IOC_SET_COLORDEPTH, 3), -EFAULT);
    EXPECT_THAT(writes(), IsEmpty());
    EXPECT_EQ(video_config().colorDepth, HDMI_CD_30);
}

struct ModeCase {
    const char* name;
    int32_t mode;
    std::vector<RegWrite> writes;
};

class Mode : public Video, public ::testing::WithParamInterface<ModeCase> {};

// The command does not validate its argument: 5 returns success and is recorded, yet matches
// neither signalling choice and so writes no register. Code that reads the mode back cannot assume
// it is DVI or HDMI.
TEST_P(Mode, SelectsSignallingAndRecordsAnyValue)
{
    const ModeCase& c = GetParam();
    EXPECT_EQ(set_u32(HDMI_IOC_SET_HDMIMODE, static_cast<uint32_t>(c.mode)), 0);
    EXPECT_EQ(writes(), c.writes);
    EXPECT_EQ(video_config().mode, c.mode);
}

INSTANTIATE_TEST_SUITE_P(Cases, Mode,
                         ::testing::Values(ModeCase{"Dvi", DVI, {{0xF0255040, 1}, {0xF0255008, 0x22}}},
                                           ModeCase{"Hdmi", HDMI, {{0xF0255040, 2}, {0xF0255008, 0x00}}},
                                           ModeCase{"Value5WritesNothing", 5, {}}),
                         test::CaseName());

// ---- aspect ratio, timing generator, video identification code ----

device_video_params progressive_record()
{
    device_video_params p{};
    // The timing words carry at most three useful bytes. The 0xEE on top is a marker that would
    // show up in a register if the driver sent a fourth byte.
    p.HBlank = 0xEE000172;
    p.VBlank = 0xEE01E02D;
    p.HVLine = 0xEE2EE672;
    p.HSYNCGEN = 0xEE00A06E;
    p.VSYNCGEN = 0xEE005005;
    // The two codes differ so that the value in AVI byte 4 reveals which aspect ratio the driver
    // acted on.
    p.AVI_VIC = 2;
    p.AVI_VIC_16_9 = 3;
    p.polarity = 0x01;
    // Second-field values a progressive mode must not use.
    p.VBLANK_F = 0x00ABCDEF;
    p.VSYNCGEN2 = 0x00123456;
    p.VSYNCGEN3 = 0x00789ABC;
    return p;
}

struct AspectCase {
    const char* name;
    int32_t aspect;
    int result;
    uint8_t avi_byte2;
    uint8_t vic;
    PixelAspectRatio recorded;
};

class AspectAndVic : public Video, public ::testing::WithParamInterface<AspectCase> {};

// Shows that the code is chosen from the register and not from the record. After the refused value
// 2 the record still says 4:3, but AVI byte 2 is 0x08 with no aspect bits, and the driver picks
// the wide code 3. Only a 4:3 field in that byte, as in 0x18, yields code 2.
TEST_P(AspectAndVic, VideoModeChoosesTheCodeFromTheAspectInAviByte2)
{
    const AspectCase& c = GetParam();
    EXPECT_EQ(set_u32(HDMI_IOC_SET_PIXELASPECTRATIO, static_cast<uint32_t>(c.aspect)), c.result);
    EXPECT_EQ(reg8(avi_byte(2)), c.avi_byte2);
    EXPECT_EQ(video_config().pixelAspectRatio, c.recorded);

    device_video_params p = progressive_record();
    // The aspect must be set before the video mode, since the code is picked while this command
    // runs.
    ASSERT_EQ(command(HDMI_IOC_SET_VIDEOMODE, &p), 0);
    EXPECT_EQ(reg8(avi_byte(4)), c.vic);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AspectAndVic,
    ::testing::Values(AspectCase{"Wide", HDMI_PIXEL_RATIO_16_9, 0, 0x28, 3, HDMI_PIXEL_RATIO_16_9},
                      AspectCase{"FourThree", HDMI_PIXEL_RATIO_4_3, 0, 0x18, 2, HDMI_PIXEL_RATIO_4_3},
                      AspectCase{"RefusedLeavesNoAspectAndTheWideCode", 2, -EFAULT, 0x08, 3,
                                 HDMI_PIXEL_RATIO_4_3}),
    test::CaseName());

// The used bytes count up from 0x01 to 0x18 across the record, lowest byte of each word first, so
// a swapped, skipped or repeated byte is visible at once. For example, VBlank 0x99060504 goes out
// as 0x04, 0x05, 0x06, and the 0x99 must not appear.
TEST_F(Video, InterlacedVideoModeWritesEveryImageByteInOrder)
{
    device_video_params p{};
    p.HBlank = 0x99030201;     // two bytes used
    p.VBlank = 0x99060504;
    p.HVLine = 0x99090807;
    p.HSYNCGEN = 0x990C0B0A;
    p.VSYNCGEN = 0x990F0E0D;
    p.AVI_VIC = 5;
    p.AVI_VIC_16_9 = 20;
    p.interlaced = 1;
    p.repetition = 0;
    p.polarity = 0x03;
    p.VBLANK_F = 0x99121110;
    p.VSYNCGEN2 = 0x99151413;
    p.VSYNCGEN3 = 0x99181716;
    // Both low bits start set, so the expected 0x60 proves that they are cleared while bits 6..5
    // are kept.
    regs().poke(TX_PIXEL_CONTROL, 0x63);
    mark();

    ASSERT_EQ(command(HDMI_IOC_SET_VIDEOMODE, &p), 0);
    EXPECT_THAT(writes(), ElementsAreArray(std::vector<RegWrite>{
                              {0xF02550A0, 0x01}, {0xF02550A4, 0x02},
                              {0xF02550B0, 0x04}, {0xF02550B4, 0x05}, {0xF02550B8, 0x06},
                              {0xF02550C0, 0x07}, {0xF02550C4, 0x08}, {0xF02550C8, 0x09},
                              {0xF02550E4, 0x03},
                              {0xF0255120, 0x0A}, {0xF0255124, 0x0B}, {0xF0255128, 0x0C},
                              {0xF0255130, 0x0D}, {0xF0255134, 0x0E}, {0xF0255138, 0x0F},
                              {0xF02550E8, 0x01},
                              {0xF0255110, 0x10}, {0xF0255114, 0x11}, {0xF0255118, 0x12},
                              {0xF0255140, 0x13}, {0xF0255144, 0x14}, {0xF0255148, 0x15},
                              {0xF0255150, 0x16}, {0xF0255154, 0x17}, {0xF0255158, 0x18},
                              {0xF0255004, 0x60},  // no repetition: bits 1..0 cleared
                              {0xF0255330, 0x00},
                              {0xF025532C, 5},     // power-up left 4:3 in AVI byte 2
                          }));
}

// The record's second-field words are deliberately non-zero. VSYNCGEN2 is 0x00123456, which would
// be sent as 0x56, 0x34, 0x12 if it were used; the registers must instead receive 0x01, 0x10,
// 0x00.
TEST_F(Video, ProgressiveModeWritesTheFixedSecondFieldValuesWhateverTheRecordHolds)
{
    device_video_params p = progressive_record();
    ASSERT_EQ(command(HDMI_IOC_SET_VIDEOMODE, &p), 0);
    EXPECT_THAT(writes_to(0xF02550E8), ElementsAre(0x00));
    for (uint32_t addr : {0xF0255110u, 0xF0255114u, 0xF0255118u})
        EXPECT_THAT(writes_to(addr), ElementsAre(0x00)) << std::hex << addr;
    // Both second-field sync groups take the same three constants, and writes_to also checks that
    // each register is written exactly once.
    for (uint32_t base : {0xF0255140u, 0xF0255150u}) {
        EXPECT_THAT(writes_to(base), ElementsAre(0x01)) << std::hex << base;
        EXPECT_THAT(writes_to(base + 4), ElementsAre(0x10)) << std::hex << base;
        EXPECT_THAT(writes_to(base + 8), ElementsAre(0x00)) << std::hex << base;
    }
}

struct RepetitionCase {
    const char* name;
    uint8_t repetition;
    uint8_t pixel_control;  // from 0x62: bit 1 and the range bits set
    uint8_t avi_byte5;
};

class Repetition : public Video, public ::testing::WithParamInterface<RepetitionCase> {};

// The factor is treated as a flag: 1 and 3 both end with pixel control 0x63 and AVI byte 5 at 1,
// while 0 gives 0x60 and 0. The range bits, 0x60, survive in all three cases because they share
// the register.
TEST_P(Repetition, AnyNonZeroFactorIsSentAsOneRepeat)
{
    const RepetitionCase& c = GetParam();
    regs().poke(TX_PIXEL_CONTROL, 0x62);
    device_video_params p = progressive_record();
    p.repetition = c.repetition;
    ASSERT_EQ(command(HDMI_IOC_SET_VIDEOMODE, &p), 0);
    EXPECT_EQ(reg8(TX_PIXEL_CONTROL), c.pixel_control);
    EXPECT_THAT(writes_to(avi_byte(5)), ElementsAre(c.avi_byte5));
}

INSTANTIATE_TEST_SUITE_P(Cases, Repetition,
                         ::testing::Values(RepetitionCase{"None", 0, 0x60, 0}, RepetitionCase{"Once", 1, 0x63, 1},
                                           RepetitionCase{"ThreeTimes", 3, 0x63, 1}),
                         test::CaseName());

// ---- range, blue screen, AV mute, format ----

struct PixelLimitCase {
    const char* name;
    int32_t limit;
    int result;
    uint8_t pixel_control;  // from 0xFF
    uint8_t avi_byte3;      // from 0xFF
    uint32_t recorded;
};

class PixelLimitSetting : public Video, public ::testing::WithParamInterface<PixelLimitCase> {};

// Starting from all ones shows which bits are cleared. Full range turns pixel control into 0x9F,
// so bits 6..5 are 00, and AVI byte 3 into 0xFB, so bits 3..2 are 10. The refused value still
// clears both fields, giving 0x9F and 0xF3, but leaves the record alone.
TEST_P(PixelLimitSetting, WritesTheTransmitterRangeThenAviByte3)
{
    const PixelLimitCase& c = GetParam();
    // Puts 2 in the record first, so the refused case can be seen to keep it and the full and RGB
    // cases to replace it.
    ASSERT_EQ(set_u32(HDMI_IOC_SET_PIXELLIMIT, HDMI_YCBCR_LIMIT_RANGE), 0);
    regs().poke(TX_PIXEL_CONTROL, 0xFF);
    regs().poke(avi_byte(3), 0xFF);
    mark();
    EXPECT_EQ(set_u32(HDMI_IOC_SET_PIXELLIMIT, static_cast<uint32_t>(c.limit)), c.result);
    EXPECT_THAT(writes(), ElementsAre(RegWrite{0xF0255004, c.pixel_control}, RegWrite{0xF0255328, c.avi_byte3}));
    EXPECT_EQ(get_u32(HDMI_IOC_GET_PIXELLIMIT), c.recorded);
}

INSTANTIATE_TEST_SUITE_P(Cases, PixelLimitSetting,
                         ::testing::Values(PixelLimitCase{"Full", HDMI_FULL_RANGE, 0, 0x9F, 0xFB, 0},
                                           PixelLimitCase{"RgbLimited", HDMI_RGB_LIMIT_RANGE, 0, 0xBF, 0xF7, 1},
                                           PixelLimitCase{"YcbcrLimited", HDMI_YCBCR_LIMIT_RANGE, 0, 0xDF, 0xF7, 2},
                                           PixelLimitCase{"Value3IsRefused", 3, -EFAULT, 0x9F, 0xF3, 2}),
                         test::CaseName());

TEST_F(Video, PixelLimitIsZeroBeforeAnyIsSet) { EXPECT_EQ(get_u32(HDMI_IOC_GET_PIXELLIMIT), 0u); }

// Any non-zero argument switches the screen on: 2 turns 0x0D into 0x2D. Switching it off must
// restore 0x0D, because the same register also holds the 4:2:2 and audio bits.
TEST_F(Video, BlueScreenSwitchesCoreBit5Only)
{
    regs().poke(TX_CORE_CONTROL, 0x0D);
    EXPECT_EQ(set_u8(HDMI_IOC_SET_BLUESCREEN, 2), 0);
    EXPECT_EQ(reg8(TX_CORE_CONTROL), 0x2D);
    EXPECT_EQ(set_u8(HDMI_IOC_SET_BLUESCREEN, 0), 0);
    EXPECT_EQ(reg8(TX_CORE_CONTROL), 0x0D);
}

struct AvMuteCase {
    const char* name;
    HDMIMode mode;
    uint8_t on;
    std::vector<RegWrite> writes;
};

class AvMute : public Video, public ::testing::WithParamInterface<AvMuteCase> {};

// In DVI mode the command succeeds without writing anything. In HDMI mode the flag byte goes out
// before the transmit control, so the packet is sent with its new contents. The argument counts as
// on when non-zero: 7 gives 0x01 and 0 gives 0x10.
TEST_P(AvMute, SendsTheGcpOnlyInHdmiMode)
{
    const AvMuteCase& c = GetParam();
    set_mode(c.mode);
    mark();
    EXPECT_EQ(set_u8(HDMI_IOC_SET_AVMUTE, c.on), 0);
    EXPECT_EQ(writes(), c.writes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AvMute,
    ::testing::Values(AvMuteCase{"DviWritesNothing", DVI, 1, {}},
                      AvMuteCase{"HdmiSet", HDMI, 7, {{0xF02551D0, 0x01}, {0xF02551C0, 0x0E}}},
                      AvMuteCase{"HdmiClear", HDMI, 0, {{0xF02551D0, 0x10}, {0xF02551C0, 0x0E}}}),
    test::CaseName());

TEST_F(Video, VideoFormatIsRecordedWithoutTouchingARegister)
{
    EXPECT_EQ(set_u32(HDMI_IOC_SET_VIDEOFORMAT, v1920x1080p_60Hz), 0);
    // Checks accesses and not just writes, so even a register read would fail the test.
    EXPECT_THAT(accesses(), IsEmpty());
    EXPECT_EQ(video_config().resolution, v1920x1080p_60Hz);
}

// ---- getters ----

TEST_F(Video, VideoConfigAfterPowerUpHoldsTheDefaults)
{
    HDMIVideoParameter config = video_config();
    EXPECT_EQ(config.mode, DVI);
    EXPECT_EQ(config.resolution, 37);
    EXPECT_EQ(config.colorSpace, HDMI_CS_RGB);
    EXPECT_EQ(config.colorDepth, 2);
    EXPECT_EQ(config.colorimetry, HDMI_COLORIMETRY_NO_DATA);
    EXPECT_EQ(config.pixelAspectRatio, HDMI_PIXEL_RATIO_4_3);
}

// The status changes between the two rounds, so an answer cached from the first would fail the
// second. The 0xAA fill shows that the command stores a single byte and leaves the caller's next
// three untouched.
TEST_F(Video, PhyStatusAnswersOneByteReadFromTheTransmitterNow)
{
    std::array<uint8_t, 4> out;
    for (uint8_t status : {0x00, 0x01}) {
        regs().poke(TX_PHY_STATUS, status);
        out.fill(0xAA);
        ASSERT_EQ(command(HDMI_IOC_GET_PHYSTATUS, out.data()), 0);
        EXPECT_THAT(out, ElementsAre(status, 0xAA, 0xAA, 0xAA));
    }
}

// ---- InfoFrame checksums, computed by start in HDMI mode ----

struct ChecksumCase {
    const char* name;
    std::array<uint8_t, 13> avi;
    std::array<uint8_t, 10> aui;
    uint8_t avi_checksum;
    uint8_t aui_checksum;
};

class Checksums : public Video, public ::testing::WithParamInterface<ChecksumCase> {};

// The checksum makes header, data and checksum add up to 0 modulo 256. With 0x18 in AVI byte 2 the
// sum is 0x91 + 0x18 = 0xA9, so 0x57 is written. For LevelShift2 the audio sum is 0x8F + 1 + 0x13
// + (2 << 3) = 0xB3, which gives 0x4D.
TEST_P(Checksums, StartWritesTheChecksumsOfTheBytesHeld)
{
    const ChecksumCase& c = GetParam();
    // HDMI mode is required: in DVI mode start writes neither checksum.
    set_mode(HDMI);
    for (unsigned n = 1; n <= 13; ++n)
        regs().poke(avi_byte(n), c.avi[n - 1]);
    for (unsigned n = 1; n <= 10; ++n)
        regs().poke(aui_byte(n), c.aui[n - 1]);
    // A non-zero value here is what makes start send the Audio InfoFrame. With zero there would be
    // no audio checksum write to compare.
    regs().poke(TX_CLOCK_REGEN_CONTROL, 4);
    mark();
    ASSERT_EQ(command(HDMI_IOC_START), 0);
    EXPECT_THAT(writes_to(0xF0255310), ElementsAre(c.avi_checksum));
    EXPECT_THAT(writes_to(0xF0255370), ElementsAre(c.aui_checksum));
}

// Headers: AVI 0x82 0x02 0x0D (sum 0x91), Audio 0x84 0x01 0x0A (sum 0x8F);
// Audio data byte 5 enters shifted left by 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, Checksums,
    ::testing::Values(
        ChecksumCase{"AllZero", {}, {}, 0x6F, 0x71},
        ChecksumCase{"FourThreeAndEightChannels", {0, 0x18}, {7, 0, 0, 0x13}, 0x57, 0x57},
        ChecksumCase{"LevelShift2", {}, {1, 0, 0, 0x13, 2}, 0x6F, 0x4D},
        ChecksumCase{"LastDataBytes", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
                     0x6E, 0x70}),
    test::CaseName());

// ---- start ----

struct StartCase {
    const char* name;
    HDMIMode mode;
    uint8_t core;          // TX_CORE_CONTROL before start
    uint8_t clock_regen;   // TX_CLOCK_REGEN_CONTROL: non-zero once audio is set up
    ColorDepth depth;
    std::vector<RegWrite> writes;  // all InfoFrame data bytes zero
};

class Start : public Video, public ::testing::WithParamInterface<StartCase> {};

// Core control is written last, once the packets are set up, and always gains bit 0. Bit 2, the
// audio enable, depends on the case: DVI clears it (0x24 becomes 0x21), HDMI with clock
// regeneration sets it (0x20 becomes 0x25), and HDMI without regeneration keeps it as found (0x04
// becomes 0x05).
TEST_P(Start, ProgramsPacketsAndEnablesTheOutput)
{
    const StartCase& c = GetParam();
    set_mode(c.mode);
    ASSERT_EQ(set_u32(HDMI_IOC_SET_COLORDEPTH, c.depth), 0);
    // Power-up leaves 4:3 in AVI byte 2, which would alter the checksum. Zeroing the data gives
    // the 0x6F that the HDMI cases expect.
    for (unsigned n = 1; n <= 13; ++n)
        regs().poke(avi_byte(n), 0);
    regs().poke(TX_CORE_CONTROL, c.core);
    regs().poke(TX_CLOCK_REGEN_CONTROL, c.clock_regen);
    mark();
    ASSERT_EQ(command(HDMI_IOC_START), 0);
    EXPECT_EQ(tx_writes(), c.writes);
    EXPECT_EQ(get_u32(HDMI_IOC_GET_RUNSTATUS), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Start,
    ::testing::Values(
        StartCase{"DviSwitchesAudioAndPacketsOff", DVI, 0x24, 4, HDMI_CD_30,
                  {{0xF02555C4, 2}, {0xF0255360, 0}, {0xF0255300, 0}, {0xF02551C0, 0}, {0xF0255000, 0x21}}},
        StartCase{"HdmiWithClockRegenerationEnablesAudio", HDMI, 0x20, 4, HDMI_CD_24,
                  {{0xF02555C4, 2}, {0xF0255310, 0x6F}, {0xF0255300, 2}, {0xF0255370, 0x71}, {0xF0255360, 2},
                   {0xF0255000, 0x25}}},
        StartCase{"HdmiWithoutClockRegenerationKeepsAudioOff", HDMI, 0x20, 0, HDMI_CD_24,
                  {{0xF02555C4, 2}, {0xF0255310, 0x6F}, {0xF0255300, 2}, {0xF0255000, 0x21}}},
        StartCase{"HdmiWithoutClockRegenerationKeepsAudioOn", HDMI, 0x04, 0, HDMI_CD_24,
                  {{0xF02555C4, 2}, {0xF0255310, 0x6F}, {0xF0255300, 2}, {0xF0255000, 0x05}}},
        StartCase{"HdmiDeepColourSendsTheGcp", HDMI, 0x00, 0, HDMI_CD_36,
                  {{0xF02555C4, 2}, {0xF0255310, 0x6F}, {0xF0255300, 2}, {0xF02551C0, 0x0E}, {0xF0255000, 0x01}}}),
    test::CaseName());

// No mode is set, so this also shows that start succeeds with the power-up settings.
TEST_F(Video, RunStatusFollowsStartAndStop)
{
    EXPECT_EQ(get_u32(HDMI_IOC_GET_RUNSTATUS), 0u);
    ASSERT_EQ(command(HDMI_IOC_START), 0);
    EXPECT_EQ(get_u32(HDMI_IOC_GET_RUNSTATUS), 1u);
    ASSERT_EQ(command(HDMI_IOC_STOP), 0);
    EXPECT_EQ(get_u32(HDMI_IOC_GET_RUNSTATUS), 0u);
}

// ---- arguments that cannot be copied ----

constexpr uint32_t kArgumentCommands[] = {
    HDMI_IOC_SET_COLORSPACE,   HDMI_IOC_SET_COLORDEPTH,      HDMI_IOC_SET_HDMIMODE,
    HDMI_IOC_SET_VIDEOMODE,    HDMI_IOC_SET_PIXELLIMIT,      HDMI_IOC_SET_BLUESCREEN,
    HDMI_IOC_SET_AVMUTE,       HDMI_IOC_SET_PIXELASPECTRATIO, HDMI_IOC_SET_VIDEOFORMAT,
    HDMI_IOC_GET_VIDEOCONFIG,  HDMI_IOC_GET_RUNSTATUS,       HDMI_IOC_GET_PIXELLIMIT,
    HDMI_IOC_GET_PHYSTATUS,
};

class BadArgument : public Video, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(BadArgument, NullAndUnmappedPointersAnswerEfaultAndChangeNothing)
{
    // HDMI mode gives the AV mute command something to write. In DVI mode it writes nothing even
    // with a good argument, and the check for no writes would prove nothing.
    set_mode(HDMI);
    HDMIVideoParameter before = video_config();
    uint32_t limit_before = get_u32(HDMI_IOC_GET_PIXELLIMIT);
    for (uintptr_t arg : {uintptr_t{0}, test::DriverTest::unmapped_address()}) {
        // Marks anew for each pointer, so the writes checked belong to that one call.
        mark();
        EXPECT_EQ(command(GetParam(), arg), -EFAULT) << std::hex << GetParam() << " " << arg;
        EXPECT_THAT(writes(), IsEmpty());
    }
    HDMIVideoParameter after = video_config();
    // Comparing raw bytes covers every field at once. It works because video_config fills both
    // structures with the same pattern, so bytes the driver leaves alone match too.
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    EXPECT_EQ(get_u32(HDMI_IOC_GET_PIXELLIMIT), limit_before);
}

INSTANTIATE_TEST_SUITE_P(Commands, BadArgument, ::testing::ValuesIn(kArgumentCommands),
                         [](const auto& info) {
                             char name[16];
                             // gtest requires parameter names to be unique and alphanumeric, and
                             // the command number in hex provides both. "Cmd", eight digits and
                             // the terminator take 12 of the 16 bytes.
                             std::snprintf(name, sizeof name, "Cmd%08x", info.param);
                             return std::string(name);
                         });

TEST_F(Video, AVideoModeRecordReadableOnlyInPartChangesNothing)
{
    device_video_params p = progressive_record();
    // Only the last byte of the record is out of reach. The driver must therefore have the whole
    // record before it touches a register, or a mode would be left half programmed.
    test::StraddlingBuffer partial(p, sizeof p - 1);
    EXPECT_EQ(command(HDMI_IOC_SET_VIDEOMODE, partial.address()), -EFAULT);
    EXPECT_THAT(accesses(), IsEmpty());
}

}  // namespace
