// libhdmi's device access and video programming: the commands it sends to
// "/dev/hdmi", their arguments, and the PHY images it writes.
#include <gmock/gmock.h>

#include <array>
#include <cstring>

#include "case_name.h"
#include "lib/hdmi/libhdmi.h"
#include "library_fixture.h"
#include "modules/hdmi/regs-hdmi.h"

using sim::PhyBus;
using test::bytes_of;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

using LcdcFields = std::array<uint32_t, 23>;

// id, iv, ih, ip, dp, ni, tv, tft, stn, lpw, lpc, lswc, lewc, vdb, vdf, fpw, flc, fswc, fewc,
// fpw2, flc2, fswc2, fewc2
constexpr LcdcFields LCDC_720x480p_60 = {0, 1, 1, 0, 0, 1, 0, 1, 0, 61, 719, 59, 15, 0, 0, 5, 479, 29, 8, 5, 479, 29, 8};
// Each period is stored one less than its length, so the fields sum to the totals in the CEA table
// below. Across a line, 125 + 1439 + 137 + 23 + 4 gives 1728 pixels. The two vertical groups give
// 624 and 626 lines, which average the 625 of the frame; they differ only in 37 against 39.
constexpr LcdcFields LCDC_720x576i_50 = {0, 1, 1, 0, 1, 0, 1, 0, 0, 125, 1439, 137, 23, 0, 0, 5, 575, 37, 3, 5, 575, 39, 3};
// Expected in three roles: the timing of 1080p60, the preparation of the 1080i formats, and what
// HDMILcdcConfig sends for the many formats tried further down.
constexpr LcdcFields LCDC_1920x1080p_60 = {0, 0, 0, 0, 0, 1, 0, 1, 0, 43, 1919, 147, 87, 0, 0, 4, 1079, 35, 3, 4, 1079, 35, 3};

// PHY images, registers 0x01 to 0x28.
const std::string PHY_2702_24 =
    "85 88 00 A0 34 07 0D 0B D8 C2 A4 46 28 4D E3 84 03 82 55 E0 00 1C 03 23 3C 38 40 88 7C 09 13 06 00 54 FE 15 66 02 00 80";
// Ends the 576i sequence at HDMI_CD_24, after PHY_2702_24 has been written for the preparation.
const std::string PHY_2700_24 =
    "85 88 00 A0 34 07 0D 0B D8 C2 A4 06 D8 5B E2 84 03 82 55 E0 00 1C 03 23 3C 38 40 88 7C 09 13 06 00 54 FF 55 66 02 00 80";
// The image HDMIDefaultPhyConfig writes, which takes no video mode to choose from.
const std::string PHY_14850_24 =
    "85 88 00 A0 2C 07 00 02 D8 C2 A4 06 D8 5B 22 84 03 82 55 E0 00 14 03 A3 52 38 40 88 7C 09 13 06 00 54 5C 54 4A 02 00 80";
// The images ending in _30 are the ones expected when a mode is requested with HDMI_CD_30.
const std::string PHY_14850_30 =
    "85 88 00 A0 2C 07 00 02 D8 C2 A4 16 D8 5B 22 84 03 82 55 E0 00 10 01 A3 33 38 40 88 7C 09 13 06 00 54 5C 14 77 02 00 80";
const std::string PHY_7425_30 =
    "85 88 00 A0 2C 07 00 06 D8 C2 A4 16 D8 5B 22 84 03 82 55 E0 00 14 01 A3 33 38 40 88 7C 09 13 06 00 54 B9 14 77 02 00 80";
const std::string PHY_2702_30 =
    "85 88 00 A0 34 07 0D 0B D8 C2 A4 56 28 4D E3 84 03 82 55 E0 00 1C 04 23 4B 38 40 88 7C 09 13 06 00 54 FE 95 51 02 00 80";
const std::string PHY_2700_30 =
    "85 88 00 A0 34 07 0D 0B D8 C2 A4 16 D8 5B E2 84 03 82 55 E0 00 1C 04 23 4B 38 40 88 7C 09 13 06 00 54 FF D5 51 02 00 80";

// Builds a request from the format alone where the other properties do not matter. The defaults
// lead to HDMI_RGB_LIMIT_RANGE, except at 640x480, where RGB gets the full range.
HDMIVideoParameter request(VideoFormat resolution, ColorSpace space = HDMI_CS_RGB, ColorDepth depth = HDMI_CD_24,
                           PixelAspectRatio aspect = HDMI_PIXEL_RATIO_16_9)
{
    // HDMI and ITU709 differ from the DVI and NO_DATA that the first test expects to read back, so
    // either value leaking into the recorded mode would show.
    return {HDMI, resolution, space, depth, HDMI_COLORIMETRY_ITU709, aspect};
}

// Fixture for tests that need the device open. The command and PHY logs grow over a whole test, so
// a test that makes several calls has to index or count from where the earlier ones ended.
class VideoTest : public test::LibraryTest {
protected:
    using LibraryTest::LibraryTest;

    // A fatal failure here makes GoogleTest skip the test body, so no test goes on to fail for
    // want of a descriptor. Opening adds nothing to commands(), which is why the tests can compare
    // that list from its start.
    void SetUp() override { ASSERT_EQ(HDMIOpen(), 1); }

    // Runs the call with standard output captured, and returns the library's own answer, 1 or 0.
    // printed_ is replaced each time and so holds the text of the latest call.
    int set_video_mode(const HDMIVideoParameter& param)
    {
        int result = 0;
        printed_ = stdout_of([&] { result = HDMISetVideoMode(&param); });
        return result;
    }

    // Reads the argument of the n-th timing command, counted from 0 over the whole test, as 23
    // consecutive words. The order of LcdcFields therefore has to match the structure the library
    // sends.
    LcdcFields lcdc_argument(size_t n) { return argument<LcdcFields>(HDMI_IOC_SET_LCDCTIMING, n); }

    // The images written from register 0x01, in order.
    std::vector<std::vector<uint8_t>> phy_images()
    {
        // Selecting on the start register drops the single-byte writes to 0x28 that come before an
        // image, leaving one entry for each configuration of the PHY.
        std::vector<std::vector<uint8_t>> out;
        for (const PhyBus::Transfer& transfer : phy().writes())
            if (transfer.offset == 0x01)
                out.push_back(transfer.data);
        return out;
    }

    std::string printed_;
};

// Follows one prepared mode from end to end. The preparation is a controller timing, a PHY image
// and a status poll; the full sequence for the requested format comes after it, with a second
// timing, image and poll. Each poll is one request here because the simulated PHY is ready at
// once.
TEST_F(VideoTest, An576i50ModeIsPreparedAs480p60ThenProgrammedForItself)
{
    HDMIVideoParameter param = request(v720x576i_50Hz, HDMI_CS_RGB, HDMI_CD_24, HDMI_PIXEL_RATIO_16_9);
    // Kept for a byte comparison after the call: preparing with another format must not be done by
    // changing the caller's record.
    HDMIVideoParameter given = param;
    EXPECT_EQ(set_video_mode(param), 1);
    EXPECT_EQ(std::memcmp(&param, &given, sizeof param), 0) << "the request is only read";

    EXPECT_THAT(commands(),
                ElementsAre(HDMI_IOC_SET_LCDCTIMING, HDMI_IOC_GET_PHYSTATUS, HDMI_IOC_SET_LCDCTIMING,
                            HDMI_IOC_SET_PIXELASPECTRATIO, HDMI_IOC_SET_VIDEOMODE, HDMI_IOC_SET_VIDEOFORMAT,
                            HDMI_IOC_SET_COLORSPACE, HDMI_IOC_SET_COLORDEPTH, HDMI_IOC_SET_PIXELLIMIT,
                            HDMI_IOC_GET_PHYSTATUS));
    // The order of commands alone would not show that the board accepted them, so the result of
    // each is checked too.
    for (const auto& answered : board().hdmi_commands())
        EXPECT_EQ(answered.result, 0) << std::hex << answered.cmd;

    EXPECT_EQ(lcdc_argument(0), LCDC_720x480p_60);
    EXPECT_EQ(lcdc_argument(1), LCDC_720x576i_50);
    EXPECT_EQ(argument<int32_t>(HDMI_IOC_SET_PIXELASPECTRATIO), HDMI_PIXEL_RATIO_16_9);
    // The values can be worked out from the CEA row {21, 22, 1440, 1728, 625}: HBlank is 1728 -
    // 1440 = 288 = 0x120, and HVLine holds 1728 = 0x6C0 above the low twelve bits, which hold 625
    // = 0x271.
    auto timing = argument<device_video_params>(HDMI_IOC_SET_VIDEOMODE);
    EXPECT_THAT((std::array<uint32_t, 13>{timing.HBlank, timing.VBlank, timing.HVLine, timing.HSYNCGEN,
                                          timing.VSYNCGEN, timing.AVI_VIC, timing.AVI_VIC_16_9, timing.interlaced,
                                          timing.repetition, timing.polarity, timing.VBLANK_F, timing.VSYNCGEN2,
                                          timing.VSYNCGEN3}),
                ElementsAre(0x120, 0xC138, 0x6C0271, 0x125016, 0x2005, 21, 22, 1, 1, 1, 0x138951, 0x13A13D, 0x378378));
    EXPECT_EQ(argument<int32_t>(HDMI_IOC_SET_VIDEOFORMAT), v720x576i_50Hz);
    EXPECT_EQ(argument<int32_t>(HDMI_IOC_SET_COLORSPACE), HDMI_CS_RGB);
    EXPECT_EQ(argument<int32_t>(HDMI_IOC_SET_COLORDEPTH), HDMI_CD_24);
    EXPECT_EQ(argument<int32_t>(HDMI_IOC_SET_PIXELLIMIT), HDMI_RGB_LIMIT_RANGE);

    // Register 0x28 is cleared before each image. An image has 40 bytes from 0x01, so its last
    // byte, 80, lands in 0x28 again and the register is set only once the others are in place.
    EXPECT_THAT(phy().writes(), ElementsAre(PhyBus::Transfer{0x28, {0x00}}, PhyBus::Transfer{0x01, bytes_of(PHY_2702_24)},
                                            PhyBus::Transfer{0x28, {0x00}}, PhyBus::Transfer{0x01, bytes_of(PHY_2700_24)}));
    EXPECT_TRUE(phy().ready());

    // Reads back what the library recorded, which must be the requested 576i format and not the
    // 480p one used on the way.
    HDMIVideoParameter recorded{};
    ASSERT_EQ(HDMIGetVideoMode(&recorded), 1);
    EXPECT_EQ(recorded.resolution, v720x576i_50Hz);
    EXPECT_EQ(recorded.pixelAspectRatio, HDMI_PIXEL_RATIO_16_9);
    EXPECT_EQ(recorded.mode, DVI) << "the output mode is not part of the video mode";
    EXPECT_EQ(recorded.colorimetry, HDMI_COLORIMETRY_NO_DATA) << "nor is the colorimetry";
}

struct PreparationCase {
    const char* name;
    VideoFormat resolution;
    // Two when a preparation sends its own timing first, one when the format is programmed
    // directly.
    size_t lcdc_commands;
    std::vector<std::string> images;  // at HDMI_CD_30, in the order written
};

// Keeps GoogleTest from printing the raw bytes of the structure in a failure. It is found by
// argument-dependent lookup, so it has to stay in the namespace of the type.
void PrintTo(const PreparationCase& c, std::ostream* os) { *os << "format " << c.resolution; }

class Preparation : public VideoTest, public ::testing::WithParamInterface<PreparationCase> {};

TEST_P(Preparation, OnlyFourInterlacedFormatsArePreparedForAProgressiveOne)
{
    const PreparationCase& c = GetParam();
    // The images expected for the prepared formats show that the requested depth applies to the
    // preparation as well: both writes are _30 images.
    ASSERT_EQ(set_video_mode(request(c.resolution, HDMI_CS_RGB, HDMI_CD_30)), 1);
    EXPECT_EQ(count(HDMI_IOC_SET_LCDCTIMING), c.lcdc_commands);
    std::vector<std::vector<uint8_t>> expected;
    for (const std::string& image : c.images)
        expected.push_back(bytes_of(image));
    EXPECT_EQ(phy_images(), expected);
}

// 480i expects the same image twice, so the second write must not be skipped as redundant. 1080i
// at 120 Hz is interlaced and still goes without a preparation, so being interlaced is not the
// deciding test.
INSTANTIATE_TEST_SUITE_P(
    Formats, Preparation,
    ::testing::Values(PreparationCase{"Interlaced1080At60", v1920x1080i_60Hz, 2, {PHY_14850_30, PHY_7425_30}},
                      PreparationCase{"Interlaced1080At50", v1920x1080i_50Hz, 2, {PHY_14850_30, PHY_7425_30}},
                      PreparationCase{"Interlaced480At60", v720x480i_60Hz, 2, {PHY_2702_30, PHY_2702_30}},
                      PreparationCase{"Interlaced576At50", v720x576i_50Hz, 2, {PHY_2702_30, PHY_2700_30}},
                      PreparationCase{"Interlaced1080At120", v1920x1080i_120Hz, 1, {PHY_14850_30}},
                      PreparationCase{"Progressive1080At60", v1920x1080p_60Hz, 1, {PHY_14850_30}}),
    test::CaseName());

// Kept: the same commands and PHY images as the whole sequence, less the
// controller's timing; the prepared formats take the whole sequence.
TEST_F(VideoTest, KeepingTheControllerTimingLeavesOutOnlyItsCommand)
{
    // What a call sent: its commands and PHY images, after those sent before.
    auto sent_by = [&](auto&& call) {
        // Both logs are cumulative, so their lengths before the call mark where its own entries
        // begin.
        const size_t commands_before = commands().size(), images_before = phy_images().size();
        EXPECT_EQ(call(), 1);
        const std::vector<uint32_t> all = commands();
        const auto images = phy_images();
        return std::make_pair(std::vector<uint32_t>(all.begin() + static_cast<long>(commands_before), all.end()),
                              std::vector<std::vector<uint8_t>>(images.begin() + static_cast<long>(images_before),
                                                                images.end()));
    };
    // Two formats that are programmed directly and one that is prepared, to cover both branches
    // below.
    for (VideoFormat format : {v1920x1080p_60Hz, v1920x1080i_120Hz, v720x576i_50Hz}) {
        const HDMIVideoParameter param = request(format, HDMI_CS_YCBCR444, HDMI_CD_30);
        auto [whole, whole_images] = sent_by([&] { return HDMISetVideoMode(&param); });
        // Taken between the two calls, after the whole sequence has made its own pauses. An
        // unchanged count later means that the second call added none.
        const unsigned long pauses = board().delay_count();
        const auto [kept, kept_images] = sent_by([&] { return HDMISetVideoModeKeepingLcdc(&param); });
        // For 576i nothing is removed from the expected list: both timing commands must still be
        // sent, and the pauses that go with them are not checked.
        if (format != v720x576i_50Hz) {
            std::erase(whole, HDMI_IOC_SET_LCDCTIMING);
            EXPECT_EQ(board().delay_count(), pauses) << "the controller was paused for format " << format;
        }
        EXPECT_EQ(kept, whole) << format;
        EXPECT_EQ(kept_images, whole_images) << format;
    }
}

TEST_F(VideoTest, The1080iFormatsArePreparedWithThe1080p60Timing)
{
    ASSERT_EQ(set_video_mode(request(v1920x1080i_50Hz)), 1);
    // Argument 0 belongs to the preparation; the timing of the requested 1080i format would be
    // argument 1.
    EXPECT_EQ(lcdc_argument(0), LCDC_1920x1080p_60);
}

TEST_F(VideoTest, FormatsTheFrontEndCannotSelectSendThe1080p60ControllerTiming)
{
    // These are 27 of the 37 formats. The ten left out are 0 to 4, 10 to 13 and 18.
    for (int format : {5, 6, 7, 8, 9, 14, 15, 16, 17, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34,
                       35, 36}) {
        // The count before the call is the index of the command it is about to send.
        // HDMILcdcConfig is called directly, so no preparation comes in between.
        size_t n = count(HDMI_IOC_SET_LCDCTIMING);
        ASSERT_EQ(HDMILcdcConfig(static_cast<VideoFormat>(format)), 1) << format;
        EXPECT_EQ(lcdc_argument(n), LCDC_1920x1080p_60) << format;
    }
}

// Checks the library's timing table against an independent one, over every format value from 0 to
// max_video_formats - 1.
TEST_F(VideoTest, EveryFormatIsProgrammedWithItsCeaTimingAndAPixelClockThePhyKnows)
{
    // CEA-861 by VideoFormat: video identification codes of the 4:3 and the
    // 16:9 picture, active and total pixels per line (pixel-repeated formats
    // count the doubled pixels) and total lines per frame.
    struct Timing {
        int vic_4_3, vic_16_9, h_active, h_total, v_total;
    };
    // Indexed by the value of VideoFormat, so the rows must keep the order of the enumeration. A
    // row missing at the end would be filled with zeros and fail the checks on the identification
    // codes.
    const std::array<Timing, max_video_formats> cea = {{
        {1, 1, 640, 800, 525},      {2, 3, 720, 858, 525},      {4, 4, 1280, 1650, 750},
        {5, 5, 1920, 2200, 1125},   {6, 7, 1440, 1716, 525},    {8, 9, 1440, 1716, 262},
        {10, 11, 2880, 3432, 525},  {12, 13, 2880, 3432, 262},  {14, 15, 1440, 1716, 525},
        {16, 16, 1920, 2200, 1125}, {17, 18, 720, 864, 625},    {19, 19, 1280, 1980, 750},
        {20, 20, 1920, 2640, 1125}, {21, 22, 1440, 1728, 625},  {23, 24, 1440, 1728, 312},
        {25, 26, 2880, 3456, 625},  {27, 28, 2880, 3456, 312},  {29, 30, 1440, 1728, 625},
        {31, 31, 1920, 2640, 1125}, {32, 32, 1920, 2750, 1125}, {33, 33, 1920, 2640, 1125},
        {34, 34, 1920, 2200, 1125}, {35, 36, 2880, 3432, 525},  {37, 38, 2880, 3456, 625},
        {39, 39, 1920, 2304, 1250}, {40, 40, 1920, 2640, 1125}, {41, 41, 1280, 1980, 750},
        {42, 43, 720, 864, 625},    {44, 45, 1440, 1728, 625},  {46, 46, 1920, 2200, 1125},
        {47, 47, 1280, 1650, 750},  {48, 49, 720, 858, 525},    {50, 51, 1440, 1716, 525},
        {52, 53, 720, 864, 625},    {54, 55, 1440, 1728, 625},  {56, 57, 720, 858, 525},
        {58, 59, 1440, 1716, 525},
    }};
    for (int format = 0; format < max_video_formats; ++format) {
        const Timing& t = cea[static_cast<size_t>(format)];
        // One index per call is enough even for the prepared formats, because a preparation sends
        // a controller timing but no HDMI_IOC_SET_VIDEOMODE.
        size_t n = count(HDMI_IOC_SET_VIDEOMODE);
        ASSERT_EQ(set_video_mode(request(static_cast<VideoFormat>(format))), 1) << format;
        auto timing = argument<device_video_params>(HDMI_IOC_SET_VIDEOMODE, n);
        EXPECT_EQ(timing.AVI_VIC, t.vic_4_3) << format;
        EXPECT_EQ(timing.AVI_VIC_16_9, t.vic_16_9) << format;
        EXPECT_EQ(timing.HBlank, static_cast<uint32_t>(t.h_total - t.h_active)) << format;
        // Lines per frame are compared as the table gives them, so formats with 262 or 312 lines
        // are expected with those totals and not with 525 or 625.
        EXPECT_EQ(timing.HVLine, TX_HV_LINE_H_TOTAL.put(t.h_total) | TX_HV_LINE_V_TOTAL.put(t.v_total)) << format;
        EXPECT_TRUE(phy().ready()) << format;
    }
}

// One choice of quantisation range: full for RGB at 640x480, limited for RGB at 720x480, and the
// YCbCr limits for both YCbCr spaces tried.
struct LimitCase {
    const char* name;
    VideoFormat resolution;
    ColorSpace space;
    PixelLimit limit;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << "format " << c.resolution << ", colour space " << c.space; }

class PixelLimits : public VideoTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(PixelLimits, TheRangeFollowsTheColourSpaceAndWhether640x480IsAsked)
{
    const LimitCase& c = GetParam();
    ASSERT_EQ(set_video_mode(request(c.resolution, c.space)), 1);
    EXPECT_EQ(argument<int32_t>(HDMI_IOC_SET_PIXELLIMIT), c.limit);
    // Starts from a value that is no limit, so a getter that answered 1 without storing anything
    // would be noticed.
    PixelLimit recorded = static_cast<PixelLimit>(-1);
    ASSERT_EQ(HDMIGetPixelLimit(&recorded), 1);
    EXPECT_EQ(recorded, c.limit);
}

// The colour space is decided first: 640x480 changes the range for RGB, while YCbCr 4:4:4 at the
// same size keeps its limited range.
INSTANTIATE_TEST_SUITE_P(Formats, PixelLimits,
                         ::testing::Values(
                             LimitCase{"Rgb640x480", v640x480p_60Hz, HDMI_CS_RGB, HDMI_FULL_RANGE},
                             LimitCase{"Rgb720x480", v720x480p_60Hz, HDMI_CS_RGB, HDMI_RGB_LIMIT_RANGE},
                             LimitCase{"Ycbcr444At720x480", v720x480p_60Hz, HDMI_CS_YCBCR444, HDMI_YCBCR_LIMIT_RANGE},
                             LimitCase{"Ycbcr444At640x480", v640x480p_60Hz, HDMI_CS_YCBCR444, HDMI_YCBCR_LIMIT_RANGE},
                             LimitCase{"Ycbcr422At1080p", v1920x1080p_60Hz, HDMI_CS_YCBCR422, HDMI_YCBCR_LIMIT_RANGE}),
                         test::CaseName());

// The pixel limit is the last command before the PHY is configured, so a refusal here must leave
// no write on the bus and no poll. 1280x720p has no preparation, which would have touched the PHY
// earlier.
TEST_F(VideoTest, ARefusedPixelLimitSaysSoAndLeavesThePhyAlone)
{
    refuse(HDMI_IOC_SET_PIXELLIMIT);
    EXPECT_EQ(set_video_mode(request(v1280x720p_60Hz)), 0);
    EXPECT_EQ(printed_, "fail to set pixel limitation!!\n");
    EXPECT_EQ(commands().back(), HDMI_IOC_SET_PIXELLIMIT);
    EXPECT_EQ(count(HDMI_IOC_GET_PHYSTATUS), 0u);
    EXPECT_TRUE(phy().writes().empty());
}

TEST_F(VideoTest, ARefusedCommandEndsTheSequenceSilently)
{
    // A refused command is still logged, so it appears as the last entry. Unlike a refused pixel
    // limit, it prints nothing.
    refuse(HDMI_IOC_SET_VIDEOMODE);
    EXPECT_EQ(set_video_mode(request(v1280x720p_60Hz)), 0);
    EXPECT_EQ(printed_, "");
    EXPECT_THAT(commands(),
                ElementsAre(HDMI_IOC_SET_LCDCTIMING, HDMI_IOC_SET_PIXELASPECTRATIO, HDMI_IOC_SET_VIDEOMODE));
}

// The poll stops on success and does not run a fixed number of requests: with a PHY that is ready
// at once, one is sent.
TEST_F(VideoTest, ThePhyPollEndsAtTheFirstReadyAnswer)
{
    int result = 0;
    stdout_of([&] { result = HDMIDefaultPhyConfig(); });
    EXPECT_EQ(result, 1);
    EXPECT_THAT(commands(), ElementsAre(HDMI_IOC_GET_PHYSTATUS));
    EXPECT_THAT(phy_images(), ElementsAre(bytes_of(PHY_14850_24)));
}

TEST_F(VideoTest, AFailingStatusRequestEndsThePollWithoutFailingTheConfiguration)
{
    // The status is advisory: the image has been written by then, so the configuration answers 1
    // even though readiness was not confirmed. One request shows that a failure is not retried.
    refuse(HDMI_IOC_GET_PHYSTATUS);
    int result = 0;
    stdout_of([&] { result = HDMIDefaultPhyConfig(); });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(count(HDMI_IOC_GET_PHYSTATUS), 1u);
}

class NeverReadyPhy : public VideoTest {
protected:
    // The fault goes in through the constructor because the board has to be built with it before
    // SetUp opens the device.
    NeverReadyPhy() : VideoTest(with_fault("phy-never-ready")) {}
};

TEST_F(NeverReadyPhy, ThePollGivesUpAfter101RequestsAndTheModeIsSetAllTheSame)
{
    // Running out of polls is not an error to the caller: the mode still answers 1, with the last
    // request as the final command.
    EXPECT_EQ(set_video_mode(request(v1280x720p_60Hz)), 1);
    EXPECT_EQ(count(HDMI_IOC_GET_PHYSTATUS), 101u);
    EXPECT_EQ(commands().back(), HDMI_IOC_GET_PHYSTATUS);
}

class MissingPhyBus : public VideoTest {
protected:
    // Takes away the PHY's bus but not "/dev/hdmi", so opening works and the commands before the
    // PHY step are still accepted.
    MissingPhyBus() : VideoTest(with_fault("i2c3-missing")) {}
};

TEST_F(MissingPhyBus, APhyThatCannotBeConfiguredFailsTheModeWithoutAPoll)
{
    // The same fault stops the two formats at different points. 720p gets through its commands up
    // to the pixel limit; 576i fails in the preparation, after one controller timing, and its own
    // sequence does not start.
    EXPECT_EQ(set_video_mode(request(v1280x720p_60Hz)), 0);
    EXPECT_EQ(commands().back(), HDMI_IOC_SET_PIXELLIMIT);
    EXPECT_EQ(count(HDMI_IOC_GET_PHYSTATUS), 0u);

    EXPECT_EQ(set_video_mode(request(v720x576i_50Hz)), 0);
    EXPECT_EQ(commands().back(), HDMI_IOC_SET_LCDCTIMING) << "the preparation's PHY step ends it";
}

TEST_F(VideoTest, AFormatOutsideTheTablesIsRefusedBeforeAnyCommand)
{
    // One below the first format, one past the last (36), and a very large value. The negative one
    // would pass a check of the upper bound alone.
    for (int format : {-1, 37, 0x7FFFFFFF}) {
        HDMIVideoParameter param = request(static_cast<VideoFormat>(format));
        EXPECT_EQ(set_video_mode(param), 0) << format;
        EXPECT_EQ(HDMILcdcConfig(param.resolution), 0) << format;
        EXPECT_EQ(HDMIPhyConfig(&param), 0) << format;
    }
    EXPECT_TRUE(commands().empty());
    EXPECT_TRUE(phy().writes().empty());
}

TEST_F(VideoTest, TheHdmiModeIsOneCommandWithTheValue)
{
    EXPECT_EQ(HDMISetHDMIMode(HDMI), 1);
    EXPECT_THAT(commands(), ElementsAre(HDMI_IOC_SET_HDMIMODE));
    EXPECT_EQ(argument<int32_t>(HDMI_IOC_SET_HDMIMODE), HDMI);
}

// Starts with the device closed, unlike VideoTest, so each test decides when to open it.
class DeviceAccess : public test::LibraryTest {};

TEST_F(DeviceAccess, ASecondOpenKeepsTheOneDescriptor)
{
    EXPECT_EQ(HDMIOpen(), 1);
    EXPECT_EQ(HDMIOpen(), 1);
    // Counts opens of the device over the test, so a second call that opened again, or closed and
    // reopened, would give 2.
    EXPECT_EQ(opens(), 1);
    EXPECT_EQ(HDMISetHDMIMode(DVI), 1);
}

TEST_F(DeviceAccess, ClosingWithNothingOpenSucceeds)
{
    EXPECT_EQ(HDMIClose(), 1);
    ASSERT_EQ(HDMIOpen(), 1);
    EXPECT_EQ(HDMIClose(), 1);
    EXPECT_EQ(HDMIClose(), 1);
    // Closing twice succeeds, yet the library still counts as closed: a command is refused until
    // the next open.
    EXPECT_EQ(HDMISetHDMIMode(DVI), 0);
    EXPECT_EQ(HDMIOpen(), 1);
    EXPECT_EQ(opens(), 2);
}

TEST_F(DeviceAccess, EveryOperationIsRefusedWhileClosed)
{
    HDMIVideoParameter video = request(v1280x720p_60Hz);
    HDMIAudioParameter audio = {I2S_PORT, HDMI_ASP, LPCM_FORMAT, CH_2, SF_48KHZ, WORD_16, {I2S_BPC_16, I2S_BASIC, I2S_64FS}};
    PixelLimit limit;
    int value = 0;
    // The names are there for the failure messages, since the operations run in one loop. The
    // lambdas give the different signatures a common form.
    const std::vector<std::pair<const char*, std::function<int()>>> operations = {
        {"HDMILcdcConfig", [] { return HDMILcdcConfig(v1280x720p_60Hz); }},
        {"HDMISetHDMIMode", [] { return HDMISetHDMIMode(HDMI); }},
        {"HDMIPhyConfig", [&] { return HDMIPhyConfig(&video); }},
        {"HDMIDefaultPhyConfig", [] { return HDMIDefaultPhyConfig(); }},
        {"HDMISetVideoMode", [&] { return HDMISetVideoMode(&video); }},
        {"HDMISetVideoModeKeepingLcdc", [&] { return HDMISetVideoModeKeepingLcdc(&video); }},
        {"HDMISetPixelLimit", [] { return HDMISetPixelLimit(HDMI_FULL_RANGE); }},
        {"HDMIStart", [] { return HDMIStart(); }},
        {"HDMIStop", [] { return HDMIStop(); }},
        {"HDMISetBlueScreen", [] { return HDMISetBlueScreen(1); }},
        {"HDMISetAVMute", [] { return HDMISetAVMute(1); }},
        {"HDMISetPowerControl", [] { return HDMISetPowerControl(1); }},
        {"HDMIGetVideoMode", [&] { return HDMIGetVideoMode(&video); }},
        {"HDMIGetPixelLimit", [&] { return HDMIGetPixelLimit(&limit); }},
        {"HDMIGetPowerStatus", [&] { return HDMIGetPowerStatus(&value); }},
        {"HDMIGetRunStatus", [] { return HDMIGetRunStatus(); }},
        {"HDMISetAudioMode", [&] { return HDMISetAudioMode(&audio); }},
        {"HDMISetSpeakerAllocation", [] { return HDMISetSpeakerAllocation(0x13); }},
        {"HDMISetAudioMute", [] { return HDMISetAudioMute(1); }},
        {"HDMIGetSpeakerAllocation", [&] { return HDMIGetSpeakerAllocation(&value); }},
        {"HDMIGetAudioMode", [&] { return HDMIGetAudioMode(&audio); }},
    };
    for (const auto& [name, operation] : operations) {
        // Set to 1 before each call, so that the 0 must come from the operation itself.
        int result = 1;
        // A named reference: clang 14 does not let a lambda capture a structured binding.
        const auto& run = operation;
        std::string out = stdout_of([&] { result = run(); });
        EXPECT_EQ(result, 0) << name;
        EXPECT_EQ(out, "") << name;
    }
    EXPECT_EQ(opens(), 0);
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(phy().writes().empty());
}

TEST_F(DeviceAccess, NullRecordsAreRefusedWithoutACommand)
{
    // With the device open, the refusals below can come only from the null pointer and not from
    // the check for an open device.
    ASSERT_EQ(HDMIOpen(), 1);
    EXPECT_EQ(HDMISetVideoMode(nullptr), 0);
    EXPECT_EQ(HDMISetVideoModeKeepingLcdc(nullptr), 0);
    EXPECT_EQ(HDMIGetVideoMode(nullptr), 0);
    EXPECT_EQ(HDMIGetPixelLimit(nullptr), 0);
    EXPECT_EQ(HDMISetAudioMode(nullptr), 0);
    EXPECT_EQ(HDMIGetAudioMode(nullptr), 0);
    EXPECT_TRUE(sent().empty());
}

class MissingDevice : public test::LibraryTest {
protected:
    MissingDevice() : LibraryTest(with_fault("hdmi-missing")) {}
};

// A failed open must not leave a descriptor behind that later calls take for a valid one; both a
// video and an audio command are tried.
TEST_F(MissingDevice, AnOpenThatFailsLeavesTheLibraryClosed)
{
    EXPECT_EQ(HDMIOpen(), 0);
    EXPECT_EQ(HDMISetHDMIMode(HDMI), 0);
    EXPECT_EQ(HDMISetAudioMute(0), 0);
    EXPECT_TRUE(sent().empty());
}

}  // namespace
