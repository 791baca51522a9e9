// The display service's choice of what to send, over EDIDs built from
// readable parts and loaded into the library's cache as a file's would be.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "app/display_choice.h"
#include "edid_builder.h"
#include "lib/edid/libedid.h"

namespace {

using test::Bytes;
using test::data_block;
using test::display_descriptor;
using test::dtd;
using test::EdidBuilder;
using test::Timing;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr uint8_t kNative = 0x80;
// Byte 3 of a CEA extension.
constexpr uint8_t kBasicAudio = 0x40, kYCbCr444 = 0x20, kYCbCr422 = 0x10;
// Byte 35 of the base block: established timing 640x480 at 60 Hz.
constexpr uint8_t kEstablished640x480 = 0x20;

// A timing none of the driver's formats has: 1280x1024 at 60 Hz.
Timing timing_1280x1024() { return {10800, 1280, 408, 1024, 42, 48, 112, 1, 3, 376, 301, 0x1E}; }

// HDMI VSDB: physical address 1.0.0.0, then the deep-colour flags and the
// maximum TMDS clock in 5 MHz steps.
Bytes hdmi_vsdb(uint8_t deepColour = 0, uint8_t maxTmds5MHz = 0)
{
    return data_block(test::kVendorBlock, {0x03, 0x0C, 0x00, 0x10, 0x00, deepColour, maxTmds5MHz});
}

Bytes video_codes(Bytes codes) { return data_block(test::kVideoBlock, std::move(codes)); }

// Range limits: field rate in Hz, line rate in kHz, pixel clock in 10 MHz steps.
Bytes range_limits(uint8_t minV, uint8_t maxV, uint8_t minH, uint8_t maxH, uint8_t maxClock10MHz = 0)
{
    return display_descriptor(0xFD, {minV, maxV, minH, maxH, maxClock10MHz, 0x00, 0x0A});
}

// A short audio descriptor of 2-channel L-PCM at the rates of the bit mask.
Bytes lpcm(uint8_t rates, uint8_t channelsLessOne = 1)
{
    return data_block(test::kAudioBlock, {static_cast<uint8_t>(0x08 | channelsLessOne), rates, 0x07});
}

// A television: HDMI, the video codes given, and the CEA flags.
EdidBuilder television(Bytes codes, uint8_t flags = kBasicAudio, Bytes vsdb = hdmi_vsdb())
{
    EdidBuilder edid;
    const size_t cea = edid.add_cea(3, flags);
    edid.add_data_block(cea, video_codes(std::move(codes))).add_data_block(cea, vsdb);
    return edid;
}

class DisplayChoiceTest : public ::testing::Test {
protected:
    ~DisplayChoiceTest() override { EDIDReset(); }

    DisplayChoice choose(const EdidBuilder& edid, const ServiceRequest& asked = {})
    {
        const Bytes bytes = edid.bytes();
        EXPECT_EQ(EDIDLoad(bytes.data(), bytes.size()), 1);
        return ChooseOutput(asked);
    }
};

TEST_F(DisplayChoiceTest, SignallingIsHdmiWhereTheVsdbIsAndDviElseUnlessForced)
{
    EXPECT_EQ(choose(television({16})).request.video.mode, HDMI);
    EdidBuilder dvi;
    dvi.descriptor(0, dtd(test::timing_1080p60()));
    EXPECT_EQ(choose(dvi).request.video.mode, DVI);

    ServiceRequest asked;
    asked.signal = SignalAsked::dvi;
    const DisplayChoice forcedDvi = choose(television({16}), asked);
    EXPECT_EQ(forcedDvi.request.video.mode, DVI);
    EXPECT_FALSE(forcedDvi.request.sendAudio);

    asked.signal = SignalAsked::hdmi;
    const DisplayChoice forcedHdmi = choose(dvi, asked);
    EXPECT_EQ(forcedHdmi.request.video.mode, HDMI);
    ASSERT_EQ(forcedHdmi.notes.size(), 1u);
    EXPECT_THAT(forcedHdmi.notes[0], HasSubstr("warning: HDMI asked"));
}

struct VideoCase {
    const char* name;
    EdidBuilder edid;
    int vic;  // 0: nothing fits
};

void PrintTo(const VideoCase& c, std::ostream* os) { *os << c.name; }

class VideoChoice : public DisplayChoiceTest, public ::testing::WithParamInterface<VideoCase> {};

TEST_P(VideoChoice, TakesTheFormatTheRulesGive)
{
    const DisplayChoice choice = choose(GetParam().edid);
    EXPECT_EQ(choice.fits, GetParam().vic != 0);
    if (choice.fits)
        EXPECT_EQ(choice.vic, GetParam().vic) << FormatName(choice.request.video.resolution,
                                                            choice.request.video.pixelAspectRatio);
    else
        EXPECT_THAT(choice.reason, HasSubstr("640x480P 60Hz: its line rate of 31.500 kHz is outside the display's range of 99 to 99 kHz"));
}

EdidBuilder with_preferred(EdidBuilder edid, const Timing& preferred)
{
    edid.descriptor(0, dtd(preferred));
    return edid;
}

EdidBuilder with_range(EdidBuilder edid, Bytes range, size_t slot = 1)
{
    edid.descriptor(slot, std::move(range));
    return edid;
}

EdidBuilder with_established_640x480(EdidBuilder edid)
{
    edid.set(0, 35, {kEstablished640x480});
    return edid;
}

EdidBuilder only_native_panel()
{
    EdidBuilder edid;
    edid.descriptor(0, dtd(timing_1280x1024())).descriptor(1, range_limits(60, 60, 99, 99));
    return edid;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, VideoChoice,
    ::testing::Values(
        // The preferred timing is the first detailed timing, whatever the codes say first.
        VideoCase{"PreferredTimingFirst", with_preferred(television({4 | kNative, 16}), test::timing_1080p60()), 16},
        // A preferred timing that is none of the driver's formats gives way to the codes, native first.
        VideoCase{"NativeCodeBeforeEarlierCodes", with_preferred(television({4, 3, 16 | kNative}), timing_1280x1024()),
                  16},
        VideoCase{"CodesInTheirOrder", television({3, 4, 16}), 3},
        // 1080p needs 148.5 MHz; a display of at most 80 MHz takes the 720p it also declares.
        VideoCase{"AboveTheMaximumTmdsClock", television({16, 4}, kBasicAudio, hdmi_vsdb(0, 16)), 4},
        // A range of 30 to 50 kHz excludes 1080p's 67.5 kHz, not 720p's 45.
        VideoCase{"OutsideTheRangeLimits", with_range(television({16, 4}), range_limits(50, 60, 30, 50)), 4},
        // The display lists 1080p itself: its listing wins over its range.
        VideoCase{"ItsOwnListingWinsOverItsRange",
                  with_range(with_preferred(television({16}), test::timing_1080p60()), range_limits(60, 60, 99, 99)),
                  16},
        // A detailed timing of the extension stands for its format.
        VideoCase{"ExtensionTiming",
                  [] {
                      EdidBuilder edid = with_preferred(television({}), timing_1280x1024());
                      edid.add_dtd(1, dtd(test::timing_720p60()));
                      return edid;
                  }(),
                  4},
        VideoCase{"A640x480Fallback", with_preferred(EdidBuilder(), timing_1280x1024()), 1},
        VideoCase{"A640x480TheRangeExcludesButTheDisplayLists", with_established_640x480(only_native_panel()), 1},
        // A panel whose range is one line rate, listing only its native timing.
        VideoCase{"NothingFits", only_native_panel(), 0}),
    [](const ::testing::TestParamInfo<VideoCase>& info) { return std::string(info.param.name); });

TEST_F(DisplayChoiceTest, AnAskedVicIsTakenWhereTheDisplayDeclaresItOrItsRangeTakesIt)
{
    ServiceRequest asked;
    asked.vic = 4;
    DisplayChoice declared = choose(television({16, 4}), asked);
    EXPECT_EQ(declared.vic, 4);
    EXPECT_THAT(declared.modeRefused, IsEmpty());

    // Not declared, but within the range of 30 to 80 kHz: taken.
    asked.vic = 19;
    DisplayChoice inRange = choose(with_range(television({16}), range_limits(50, 60, 30, 80)), asked);
    EXPECT_EQ(inRange.vic, 19);

    // Not declared and no range: refused, the automatic choice instead.
    DisplayChoice undeclared = choose(television({16}), asked);
    EXPECT_EQ(undeclared.vic, 16);
    EXPECT_THAT(undeclared.modeRefused, HasSubstr("VIC 19 (1280x720P 50Hz [16:9]) is not declared"));

    asked.vic = 16;
    DisplayChoice tooFast = choose(television({16, 4}, kBasicAudio, hdmi_vsdb(0, 16)), asked);
    EXPECT_EQ(tooFast.vic, 4);
    EXPECT_THAT(tooFast.modeRefused, HasSubstr("TMDS clock of 148.5 MHz is above the display's maximum of 80 MHz"));

    asked.vic = 95;
    EXPECT_THAT(choose(television({16}), asked).modeRefused, HasSubstr("none of the driver's formats"));
}

TEST_F(DisplayChoiceTest, ColourAndDepthAsAskedWhereDeclaredElseTheNearest)
{
    struct Case {
        ColourAsked colour;
        DepthAsked depth;
        uint8_t ceaFlags, deepColour, maxTmds5MHz;
        ColorSpace space;
        ColorDepth bits;
        bool noted;
    };
    const Case cases[] = {
        {ColourAsked::automatic, DepthAsked::automatic, kYCbCr444, 0x38, 0, HDMI_CS_RGB, HDMI_CD_24, false},
        {ColourAsked::ycbcr444, DepthAsked::automatic, kYCbCr444, 0, 0, HDMI_CS_YCBCR444, HDMI_CD_24, false},
        {ColourAsked::ycbcr444, DepthAsked::automatic, 0, 0, 0, HDMI_CS_RGB, HDMI_CD_24, true},
        {ColourAsked::ycbcr422, DepthAsked::automatic, kYCbCr444, 0, 0, HDMI_CS_YCBCR444, HDMI_CD_24, true},
        {ColourAsked::ycbcr422, DepthAsked::automatic, kYCbCr422, 0, 0, HDMI_CS_YCBCR422, HDMI_CD_24, false},
        // 1080p at 30 bits is a TMDS clock of 185.625 MHz.
        {ColourAsked::rgb, DepthAsked::bits30, 0, 0x10, 40, HDMI_CS_RGB, HDMI_CD_30, false},
        {ColourAsked::rgb, DepthAsked::bits36, 0, 0x10, 40, HDMI_CS_RGB, HDMI_CD_30, true},
        {ColourAsked::rgb, DepthAsked::bits30, 0, 0x10, 0, HDMI_CS_RGB, HDMI_CD_24, true},
        {ColourAsked::rgb, DepthAsked::bits30, 0, 0, 40, HDMI_CS_RGB, HDMI_CD_24, true},
        // Deep colour in YCbCr 4:4:4 needs DC_Y444 too.
        {ColourAsked::ycbcr444, DepthAsked::bits30, kYCbCr444, 0x10, 40, HDMI_CS_YCBCR444, HDMI_CD_24, true},
        {ColourAsked::ycbcr444, DepthAsked::bits30, kYCbCr444, 0x18, 40, HDMI_CS_YCBCR444, HDMI_CD_30, false},
    };
    for (const Case& c : cases) {
        ServiceRequest asked;
        asked.colour = c.colour;
        asked.depth = c.depth;
        const DisplayChoice choice =
            choose(television({16}, static_cast<uint8_t>(kBasicAudio | c.ceaFlags), hdmi_vsdb(c.deepColour, c.maxTmds5MHz)),
                   asked);
        SCOPED_TRACE(::testing::Message() << "colour " << static_cast<int>(c.colour) << " depth "
                                          << static_cast<int>(c.depth) << " flags " << int{c.ceaFlags} << " dc "
                                          << int{c.deepColour} << " tmds " << int{c.maxTmds5MHz});
        EXPECT_EQ(choice.request.video.colorSpace, c.space);
        EXPECT_EQ(choice.request.video.colorDepth, c.bits);
        EXPECT_EQ(!choice.notes.empty(), c.noted);
    }
}

TEST_F(DisplayChoiceTest, RangeIsCeaDefaultUnlessTheDisplayLetsTheSourceChoose)
{
    // Video capability data block: QS, RGB quantisation range selectable.
    const Bytes selectable = data_block(test::kExtendedBlock, {0x00, 0x40});
    EdidBuilder dviMonitor = with_preferred(EdidBuilder(), timing_1280x1024());

    EXPECT_FALSE(choose(television({16})).fullRange);
    EXPECT_FALSE(choose(television({16})).request.pixelLimit.has_value());
    EXPECT_TRUE(choose(television({1})).fullRange);
    EXPECT_TRUE(choose(dviMonitor).fullRange);

    ServiceRequest full;
    full.range = RangeAsked::full;
    const DisplayChoice refused = choose(television({16}), full);
    EXPECT_FALSE(refused.fullRange);
    ASSERT_EQ(refused.notes.size(), 1u);

    EdidBuilder qs = television({16});
    qs.add_data_block(1, selectable);
    const DisplayChoice taken = choose(qs, full);
    EXPECT_TRUE(taken.fullRange);
    EXPECT_EQ(taken.request.pixelLimit, HDMI_FULL_RANGE);

    ServiceRequest limited;
    limited.range = RangeAsked::limited;
    EXPECT_TRUE(choose(dviMonitor, limited).fullRange);

    // On DVI a CE format is sent full range, unlike HDMISetVideoMode's default.
    EdidBuilder dvi1080 = with_preferred(EdidBuilder(), test::timing_1080p60());
    EXPECT_EQ(choose(dvi1080).request.pixelLimit, HDMI_FULL_RANGE);
}

TEST_F(DisplayChoiceTest, AudioOnlyWhereTheDisplayDeclaresLpcmAtARateItDeclares)
{
    struct Case {
        AudioAsked audio;
        uint8_t ceaFlags;
        Bytes sad;
        bool sent;
        SamplingFreq rate;
        HDMIAudioPort port;
        bool warned;
    };
    const Case cases[] = {
        // The basic-audio flag: 2-channel L-PCM at 32, 44.1 and 48 kHz.
        {AudioAsked::automatic, kBasicAudio, {}, true, SF_48KHZ, I2S_PORT, false},
        {AudioAsked::automatic, 0, lpcm(0x02), true, SF_44KHZ, I2S_PORT, false},
        {AudioAsked::automatic, kBasicAudio, lpcm(0x02), true, SF_48KHZ, I2S_PORT, false},
        {AudioAsked::automatic, 0, {}, false, SF_48KHZ, I2S_PORT, false},
        {AudioAsked::off, kBasicAudio, {}, false, SF_48KHZ, I2S_PORT, false},
        {AudioAsked::spdif, kBasicAudio, {}, true, SF_48KHZ, SPDIF_PORT, false},
        {AudioAsked::i2s, 0, {}, true, SF_48KHZ, I2S_PORT, true},
    };
    for (const Case& c : cases) {
        EdidBuilder edid = television({16}, c.ceaFlags);
        if (!c.sad.empty())
            edid.add_data_block(1, c.sad);
        ServiceRequest asked;
        asked.audio = c.audio;
        const DisplayChoice choice = choose(edid, asked);
        SCOPED_TRACE(::testing::Message() << "audio " << static_cast<int>(c.audio) << " flags " << int{c.ceaFlags});
        EXPECT_EQ(choice.request.sendAudio, c.sent);
        if (c.sent) {
            EXPECT_EQ(choice.request.audio.sampleFreq, c.rate);
            EXPECT_EQ(choice.request.audio.inputPort, c.port);
            EXPECT_EQ(choice.request.audio.channelNum, CH_2);
        }
        EXPECT_EQ(!choice.notes.empty() && choice.notes[0].starts_with("warning:"), c.warned);
    }
}

TEST_F(DisplayChoiceTest, AnEdidFromBytesIsRefusedWhenItsBaseBlockIsBadOrBlocksAreMissing)
{
    Bytes bytes = television({16}).bytes();
    EXPECT_EQ(EDIDLoad(bytes.data(), bytes.size() - 128), 0);
    EXPECT_EQ(EDIDLoad(bytes.data(), 100), 0);
    bytes[20] ^= 1;
    EXPECT_EQ(EDIDLoad(bytes.data(), bytes.size()), 0);
    EXPECT_EQ(EDIDLoad(nullptr, 128), 0);
}

}  // namespace
