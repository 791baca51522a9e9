// What the sink accepts: HDMI or DVI, video formats with their colour
// settings, audio formats, and the CEC physical address.
#include <gtest/gtest.h>

#include "lib/edid/libedid.h"
#include "output_capture.h"
#include "sink_fixture.h"

namespace {

using test::Bytes;
using test::data_block;
using test::dtd;
using test::EdidBuilder;

// The arguments are ordered by how often the tests change them, so the aspect comes before the
// colour settings; the structure itself takes it last.
HDMIVideoParameter video(VideoFormat format, PixelAspectRatio aspect = HDMI_PIXEL_RATIO_16_9,
                         ColorSpace space = HDMI_CS_RGB, ColorDepth depth = HDMI_CD_24,
                         HDMIColorimetry colorimetry = HDMI_COLORIMETRY_NO_DATA)
{
    return {HDMI, format, space, depth, colorimetry, aspect};
}

HDMIAudioParameter audio(AudioFormat format, ChannelNum channels, SamplingFreq rate)
{
    // Empty braces zero the fields that the three assignments below leave out.
    HDMIAudioParameter parameter{};
    parameter.formatCode = format;
    parameter.channelNum = channels;
    parameter.sampleFreq = rate;
    return parameter;
}

// The payload is the HDMI OUI, low byte first, then the two bytes of the CEC physical address:
// 0x10 0x00 is 1.0.0.0. Whatever follows the address starts with the flags byte for deep colour.
Bytes hdmi_vsdb(Bytes after_address = {}, uint8_t a = 0x10, uint8_t b = 0x00)
{
    Bytes payload = {0x03, 0x0C, 0x00, a, b};
    payload.insert(payload.end(), after_address.begin(), after_address.end());
    return data_block(test::kVendorBlock, payload);
}

Bytes block_map()
{
    Bytes map(128, 0);
    map[0] = 0xF0;
    return map;
}

// Each helper asks one query and holds a capture while it runs, so that printed text stays out of
// the test log. The overload of supports() picks the video or the audio query from the parameter's
// type.
class EdidQueries : public test::SinkTest {
protected:
    // The mode is the thing asked about, so it replaces the HDMI that video() fills in.
    int32_t hdmi(HDMIMode mode)
    {
        HDMIVideoParameter parameter = video(v640x480p_60Hz);
        parameter.mode = mode;
        test::OutputCapture quiet;
        return EDIDHDMIModeSupport(&parameter);
    }
    int32_t supports(const HDMIVideoParameter& parameter)
    {
        test::OutputCapture quiet;
        return EDIDVideoModeSupport(&parameter);
    }
    int32_t supports(const HDMIAudioParameter& parameter)
    {
        test::OutputCapture quiet;
        return EDIDAudioModeSupport(&parameter);
    }
    // The address goes through by reference, so a test can also see that a refused query left it
    // alone.
    int32_t cec(int32_t& address)
    {
        test::OutputCapture quiet;
        return EDIDGetCECPhysicalAddress(&address);
    }
};

TEST_F(EdidQueries, ABaseBlockAloneIsADviSinkWithItsOwnTimingsOnly)
{
    // Byte 35 holds established timings, and 0x20 is the bit for 640x480 at 60 Hz. With the
    // detailed 1080p timing these are the only two modes offered.
    open_sink(EdidBuilder().descriptor(0, dtd(test::timing_1080p60())).set(0, 35, {0x20}).bytes());
    EXPECT_EQ(hdmi(DVI), 1);
    EXPECT_EQ(hdmi(HDMI), 0);
    EXPECT_EQ(supports(video(v1920x1080p_60Hz)), 1);
    EXPECT_EQ(supports(video(v640x480p_60Hz)), 1);  // established timing
    EXPECT_EQ(supports(video(v1280x720p_60Hz)), 0);
    // From here on the timing is the one accepted above, so each refusal comes from the colour
    // space, the depth or the colorimetry. A base block without a CEA extension declares none of
    // them.
    EXPECT_EQ(supports(video(v1920x1080p_60Hz, HDMI_PIXEL_RATIO_16_9, HDMI_CS_YCBCR444)), 0);
    EXPECT_EQ(supports(video(v1920x1080p_60Hz, HDMI_PIXEL_RATIO_16_9, HDMI_CS_YCBCR422)), 0);
    EXPECT_EQ(supports(video(v1920x1080p_60Hz, HDMI_PIXEL_RATIO_16_9, HDMI_CS_RGB, HDMI_CD_30)), 0);
    EXPECT_EQ(supports(video(v1920x1080p_60Hz, HDMI_PIXEL_RATIO_16_9, HDMI_CS_RGB, HDMI_CD_36)), 0);
    EXPECT_EQ(supports(video(v1920x1080p_60Hz, HDMI_PIXEL_RATIO_16_9, HDMI_CS_RGB, HDMI_CD_24,
                             HDMI_COLORIMETRY_EXTENDED_xvYCC709)),
              0);
    // A value that no address can take shows whether the failed query wrote anything.
    int32_t address = -7;
    EXPECT_EQ(cec(address), 0);
    EXPECT_EQ(address, -7);
    EXPECT_EQ(supports(audio(LPCM_FORMAT, CH_2, SF_48KHZ)), 0);
}

TEST_F(EdidQueries, AVsdbOnlyCountsInATimingExtensionOfRevisionThreeOrMore)
{
    for (uint8_t revision : {2, 3}) {
        EdidBuilder edid;
        // The inner call appends the extension and returns its block index, which the outer call
        // needs to place the data block.
        edid.add_data_block(edid.add_cea(revision), hdmi_vsdb());
        open_sink(edid.bytes());
        EXPECT_EQ(hdmi(HDMI), revision >= 3) << "revision " << int{revision};
    }
}

TEST_F(EdidQueries, TheVsdbNeedsTheHdmiOuiAndFivePayloadBytes)
{
    struct Case {
        Bytes block;
        int32_t hdmi;
    };
    // After the good block, each case breaks one condition: a payload of four bytes, which cuts
    // the address in half, an OUI in reverse byte order, and the right bytes under the tag of a
    // video block.
    const Case cases[] = {
        {hdmi_vsdb(), 1},
        {data_block(test::kVendorBlock, {0x03, 0x0C, 0x00, 0x10}), 0},
        {data_block(test::kVendorBlock, {0x00, 0x0C, 0x03, 0x10, 0x00}), 0},
        {data_block(test::kVideoBlock, {0x03, 0x0C, 0x00, 0x10, 0x00}), 0},
    };
    for (const Case& c : cases) {
        EdidBuilder edid;
        edid.add_data_block(edid.add_cea(), c.block);
        open_sink(edid.bytes());
        EXPECT_EQ(hdmi(HDMI), c.hdmi) << testing::PrintToString(c.block);
    }
}

TEST_F(EdidQueries, TheShortestVsdbGivesTheAddressButNoDeepColourUnlessALaterExtensionDecides)
{
    EdidBuilder edid;
    edid.add_block(block_map());
    // Five payload bytes end right after the address, so this block has no flags byte at all.
    edid.add_data_block(edid.add_cea(), hdmi_vsdb({}, 0x10, 0x00));
    open_sink(edid.bytes());
    int32_t address = 0;
    EXPECT_EQ(hdmi(HDMI), 1);
    EXPECT_EQ(cec(address), 1);
    EXPECT_EQ(address, 0x1000);
    EXPECT_EQ(supports(video(v640x480p_60Hz, HDMI_PIXEL_RATIO_4_3, HDMI_CS_RGB, HDMI_CD_30)), 0);

    EdidBuilder later;
    later.add_block(block_map());
    later.add_data_block(later.add_cea(), hdmi_vsdb({}, 0x10, 0x00));
    later.add_data_block(later.add_cea(), hdmi_vsdb({0x10}, 0x20, 0x00));  // DC_30bit
    open_sink(later.bytes());
    EXPECT_EQ(supports(video(v640x480p_60Hz, HDMI_PIXEL_RATIO_4_3, HDMI_CS_RGB, HDMI_CD_30)), 0);
    EXPECT_EQ(cec(address), 1);
    EXPECT_EQ(address, 0x1000);  // the first extension's VSDB
}

TEST_F(EdidQueries, DeepColourInYCbCr444NeedsDcY444AndTheDepthFlag)
{
    struct Case {
        uint8_t vsdb_flags;
        ColorSpace space;
        ColorDepth depth;
        int32_t expected;
    };
    // In the flags byte 0x08 is DC_Y444, 0x10 is 30 bits and 0x20 is 36 bits. So 0x18 allows 4:4:4
    // at 30 bits but not at 36, while 0x10 allows 30 bits in RGB only. Plain 24-bit 4:4:4 needs no
    // flag here, just the bit in the extension's byte 3.
    const Case cases[] = {
        {0x10, HDMI_CS_RGB, HDMI_CD_30, 1},        {0x10, HDMI_CS_YCBCR444, HDMI_CD_30, 0},
        {0x18, HDMI_CS_YCBCR444, HDMI_CD_30, 1},   {0x18, HDMI_CS_YCBCR444, HDMI_CD_36, 0},
        {0x28, HDMI_CS_YCBCR444, HDMI_CD_36, 1},   {0x00, HDMI_CS_YCBCR444, HDMI_CD_24, 1},
        {0x38, HDMI_CS_YCBCR422, HDMI_CD_30, 0},  // no 4:2:2 in byte 3
    };
    for (const Case& c : cases) {
        EdidBuilder edid;
        // The established 640x480 timing settles the format for every case, which leaves space and
        // depth to decide the answer.
        edid.set(0, 35, {0x20});
        edid.add_data_block(edid.add_cea(3, 0x20), hdmi_vsdb({c.vsdb_flags}));  // YCbCr 4:4:4
        open_sink(edid.bytes());
        EXPECT_EQ(supports(video(v640x480p_60Hz, HDMI_PIXEL_RATIO_4_3, c.space, c.depth)), c.expected)
            << std::hex << int{c.vsdb_flags} << " space " << c.space << " depth " << c.depth;
    }
}

TEST_F(EdidQueries, ShortVideoDescriptorsAreMatchedByVicWithTheNativeBitIgnored)
{
    EdidBuilder edid;
    // 0x84 is the native bit 0x80 plus VIC 4, 720p at 60 Hz. Without masking it would be looked up
    // as 132 and not found.
    edid.add_data_block(edid.add_cea(), data_block(test::kVideoBlock, {0x84, 0x02}));
    open_sink(edid.bytes());
    EXPECT_EQ(supports(video(v1280x720p_60Hz)), 1);
    EXPECT_EQ(supports(video(v720x480p_60Hz, HDMI_PIXEL_RATIO_4_3)), 1);   // VIC 2
    // VIC 2 and VIC 3 have the same 480p timing and differ in aspect ratio, so declaring one must
    // not grant the other.
    EXPECT_EQ(supports(video(v720x480p_60Hz, HDMI_PIXEL_RATIO_16_9)), 0);  // VIC 3
    EXPECT_EQ(supports(video(v1920x1080p_60Hz)), 0);
}

TEST_F(EdidQueries, ADetailedTimingMatchesOnlyWithTheExactPixelClock)
{
    test::Timing t5994 = test::timing_720p60();
    // Detailed timings count the clock in units of 10 kHz, so this is 74.17 MHz, against 74.25 MHz
    // for 720p at 60 Hz.
    t5994.pixelClock = 7417;
    EdidBuilder edid;
    edid.descriptor(0, dtd(t5994));
    size_t cea = edid.add_cea();
    edid.add_data_block(cea, data_block(test::kVideoBlock, {0x10}));
    // The slow 720p timing stands in the base block and in the extension, so both places have to
    // refuse it. The 1080i timing comes second in the extension, which shows that the search goes
    // on past the first.
    edid.add_dtd(cea, dtd(t5994));
    edid.add_dtd(cea, dtd(test::timing_1080i60()));
    open_sink(edid.bytes());
    EXPECT_EQ(supports(video(v1280x720p_60Hz)), 0);
    EXPECT_EQ(supports(video(v1920x1080i_60Hz)), 1);  // an extension DTD
}

TEST_F(EdidQueries, XvyccNeedsItsColorimetryFlagAndAMetadataProfile)
{
    struct Case {
        Bytes block;
        HDMIColorimetry colorimetry;
        int32_t expected;
    };
    // The payload is the extended tag 0x05, the colorimetry flags (0x01 for xvYCC601, 0x02 for
    // xvYCC709) and the metadata profiles. The cases drop the profile, ask for the colorimetry
    // that is not flagged, add a fourth byte and use another extended tag.
    const Case cases[] = {
        {data_block(test::kExtendedBlock, {0x05, 0x01, 0x01}), HDMI_COLORIMETRY_EXTENDED_xvYCC601, 1},
        {data_block(test::kExtendedBlock, {0x05, 0x01, 0x00}), HDMI_COLORIMETRY_EXTENDED_xvYCC601, 0},
        {data_block(test::kExtendedBlock, {0x05, 0x01, 0x01}), HDMI_COLORIMETRY_EXTENDED_xvYCC709, 0},
        {data_block(test::kExtendedBlock, {0x05, 0x02, 0x01}), HDMI_COLORIMETRY_EXTENDED_xvYCC709, 1},
        {data_block(test::kExtendedBlock, {0x05, 0x03, 0x01, 0x00}), HDMI_COLORIMETRY_EXTENDED_xvYCC709, 0},
        {data_block(test::kExtendedBlock, {0x06, 0x03, 0x01}), HDMI_COLORIMETRY_EXTENDED_xvYCC709, 0},
    };
    for (const Case& c : cases) {
        EdidBuilder edid;
        edid.set(0, 35, {0x20});
        edid.add_data_block(edid.add_cea(), c.block);
        open_sink(edid.bytes());
        EXPECT_EQ(supports(video(v640x480p_60Hz, HDMI_PIXEL_RATIO_4_3, HDMI_CS_RGB, HDMI_CD_24, c.colorimetry)),
                  c.expected)
            << testing::PrintToString(c.block) << " colorimetry " << c.colorimetry;
    }
}

TEST_F(EdidQueries, AnAudioFormatNeedsItsCodeEnoughChannelsAndTheRateBit)
{
    EdidBuilder edid;
    // LPCM 8 channels at 48 kHz only; AC-3 2 channels at 32 and 44.1 kHz.
    edid.add_data_block(edid.add_cea(), data_block(test::kAudioBlock, {0x0F, 0x04, 0x07, 0x11, 0x03, 0x50}));
    open_sink(edid.bytes());
    // The first descriptor byte holds the format in bits 3 to 6 and the channels less one in the
    // low three: 0x0F is format 1 with 7 + 1 = 8 channels. The count is an upper limit, so six
    // channels pass as well.
    EXPECT_EQ(supports(audio(LPCM_FORMAT, CH_6, SF_48KHZ)), 1);
    EXPECT_EQ(supports(audio(LPCM_FORMAT, CH_8, SF_48KHZ)), 1);
    EXPECT_EQ(supports(audio(LPCM_FORMAT, CH_2, SF_44KHZ)), 0);
    EXPECT_EQ(supports(audio(AC3_FORMAT, CH_2, SF_44KHZ)), 1);
    // 0x11 is format 2 with two channels, so a third channel is refused even though 32 kHz is
    // offered.
    EXPECT_EQ(supports(audio(AC3_FORMAT, CH_3, SF_32KHZ)), 0);
    EXPECT_EQ(supports(audio(DTS_FORMAT, CH_2, SF_48KHZ)), 0);
}

TEST_F(EdidQueries, ADescriptorStartingInsideAShortAudioBlockTakesItsRateFromTheNextBytes)
{
    EdidBuilder edid;
    // L = 1: the descriptor's first byte is the block's own (LPCM, 2 channels),
    // its rate byte is the next block's header 0x42 (44.1 and 192 kHz).
    size_t cea = edid.add_cea();
    edid.add_data_block(cea, data_block(test::kAudioBlock, {0x09}));
    // The header is tag 2 shifted up by five bits plus the length 2, which makes 0x42. Read as a
    // rate byte, 0x02 is 44.1 kHz and 0x40 is 192 kHz. Another payload length or block order would
    // change the expected rates.
    edid.add_data_block(cea, data_block(test::kVideoBlock, {0x10, 0x04}));
    open_sink(edid.bytes());
    EXPECT_EQ(supports(audio(LPCM_FORMAT, CH_2, SF_44KHZ)), 1);
    EXPECT_EQ(supports(audio(LPCM_FORMAT, CH_2, SF_192KHZ)), 1);
    EXPECT_EQ(supports(audio(LPCM_FORMAT, CH_2, SF_48KHZ)), 0);
}

TEST_F(EdidQueries, FormatsOutsideTheTableAreNotSupported)
{
    // The sink offers every timing in byte 35 and a detailed one, so the refusals below come from
    // the format number and not from a lack of modes.
    open_sink(EdidBuilder().set(0, 35, {0xFF}).descriptor(0, dtd(test::timing_1080p60())).bytes());
    EXPECT_EQ(supports(video(max_video_formats)), 0);
    EXPECT_EQ(supports(video(static_cast<VideoFormat>(-1))), 0);
}

TEST_F(EdidQueries, TheSinkIsReadOncePerFill)
{
    EdidBuilder edid;
    edid.add_data_block(edid.add_cea(), hdmi_vsdb({0x38}));
    open_sink(edid.bytes());
    int32_t address;
    for (int format = 0; format < max_video_formats; ++format)
        supports(video(static_cast<VideoFormat>(format), HDMI_PIXEL_RATIO_16_9, HDMI_CS_YCBCR444, HDMI_CD_30));
    hdmi(HDMI);
    cec(address);
    supports(audio(LPCM_FORMAT, CH_2, SF_48KHZ));
    // Two reads are the base block and the one extension. All the queries above shared that single
    // fill.
    EXPECT_EQ(reads().size(), 2u);
    // After the reset the next query has to fetch both blocks again, and the list of reads goes on
    // growing from 2 to 4.
    EDIDReset();
    hdmi(HDMI);
    EXPECT_EQ(reads().size(), 4u);
}

TEST_F(EdidQueries, AnUnreadableSinkSupportsNothingButTheShortcutsHold)
{
    // One read each for the HDMI, audio and CEC queries and two for the video query give the five
    // expected at the end. Even DVI is refused here, although a readable base block alone would be
    // accepted as a DVI sink.
    open_sink(EdidBuilder().bytes(), "ddc-segment-nak");
    EXPECT_EQ(hdmi(DVI), 0);
    EXPECT_EQ(supports(video(v640x480p_60Hz)), 0);
    EXPECT_EQ(supports(audio(LPCM_FORMAT, CH_2, SF_48KHZ)), 0);
    int32_t address = 0;
    EXPECT_EQ(cec(address), 0);
    // Each query reads again; the video query reads twice, its colour checks take their shortcuts.
    EXPECT_EQ(reads().size(), 5u);
}

TEST_F(EdidQueries, TheDefaultSinkIsA1080pHdmiTelevisionAtOneZeroZeroZero)
{
    open_default_sink();
    int32_t address = 0;
    EXPECT_EQ(hdmi(HDMI), 1);
    EXPECT_EQ(cec(address), 1);
    EXPECT_EQ(address, 0x1000);
    // This asks for a lot at once: 4:4:4 in the extension's byte 3, DC_Y444 and the 36-bit flag in
    // the vendor block, and the timing itself.
    for (VideoFormat format : {v1920x1080p_60Hz, v1280x720p_60Hz, v1920x1080p_50Hz, v1280x720p_50Hz})
        EXPECT_EQ(supports(video(format, HDMI_PIXEL_RATIO_16_9, HDMI_CS_YCBCR444, HDMI_CD_36)), 1) << format;
    EXPECT_EQ(supports(video(v720x480p_60Hz, HDMI_PIXEL_RATIO_16_9)), 1);
    EXPECT_EQ(supports(video(v720x576p_50Hz, HDMI_PIXEL_RATIO_16_9)), 1);
    EXPECT_EQ(supports(audio(LPCM_FORMAT, CH_2, SF_48KHZ)), 1);
    EXPECT_EQ(supports(audio(LPCM_FORMAT, CH_2, SF_96KHZ)), 0);
}

}  // namespace
