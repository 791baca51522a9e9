// What the link checks read from a display's EDID where E-EDID and CEA-861
// revisions differ: the range limits' offsets, the data block collection,
// the HDMI vendor-specific data block.
#include <gmock/gmock.h>

#include "case_name.h"
#include "edid_builder.h"
#include "lib/edid/libedid.h"
#include "output_capture.h"
#include "sim/sink_capabilities.h"
#include "sink_fixture.h"

namespace {

// Each case gives the reader the same rates and varies only the revision and the offsets byte, so
// a difference in the expected limits comes from those two.
struct RangeCase {
    const char* name;
    uint8_t revision;  // E-EDID 1.revision
    uint8_t offsets;   // byte 4 of the descriptor
    unsigned min_v_hz, max_v_hz, min_h_khz, max_h_khz;
};

// GoogleTest finds this overload by argument type and prints the case's name in failures, in place
// of the struct's raw bytes.
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

class RangeLimits : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RangeLimits, AddTheOffsetsOnlyAsEEdid14Defines)
{
    const RangeCase& c = GetParam();
    test::EdidBuilder edid;
    edid.set(0, 19, {c.revision});
    // The payload is minimum and maximum vertical rate, minimum and maximum horizontal rate, then
    // the pixel clock in steps of 10 MHz: 15 gives the 150000 kHz expected below.
    test::Bytes descriptor = test::display_descriptor(0xFD, {50, 60, 30, 80, 15});
    descriptor[4] = c.offsets;
    edid.descriptor(1, descriptor);
    const sim::SinkCapabilities sink = sim::read_sink_capabilities(edid.bytes());
    // Ends the test here when no limits were read, as the lines below dereference them.
    ASSERT_TRUE(sink.range_limits);
    EXPECT_EQ(sink.range_limits->min_v_hz, c.min_v_hz);
    EXPECT_EQ(sink.range_limits->max_v_hz, c.max_v_hz);
    EXPECT_EQ(sink.range_limits->min_h_khz, c.min_h_khz);
    EXPECT_EQ(sink.range_limits->max_h_khz, c.max_h_khz);
    EXPECT_EQ(sink.range_limits->max_pixel_clock_khz, 150000u);
}

INSTANTIATE_TEST_SUITE_P(
    , RangeLimits,
    ::testing::Values(RangeCase{"Edid13ReservedByte", 3, 0x0F, 50, 60, 30, 80},
                      RangeCase{"Edid14NoOffsets", 4, 0x00, 50, 60, 30, 80},
                      RangeCase{"Edid14VerticalMax", 4, 0x02, 50, 315, 30, 80},
                      RangeCase{"Edid14VerticalBoth", 4, 0x03, 305, 315, 30, 80},
                      RangeCase{"Edid14VerticalReservedPattern", 4, 0x01, 50, 60, 30, 80},
                      RangeCase{"Edid14HorizontalBoth", 4, 0x0C, 50, 60, 285, 335}),
    test::CaseName());

TEST(SinkCapabilities, ACeaExtensionBeforeRevision3HasNoDataBlocks)
{
    for (uint8_t revision : {1, 2, 3}) {
        test::EdidBuilder edid;
        size_t cea = edid.add_cea(revision, 0x40);
        edid.add_data_block(cea, test::data_block(test::kVideoBlock, {16}));
        const sim::SinkCapabilities sink = sim::read_sink_capabilities(edid.bytes());
        EXPECT_EQ(sink.vics.size(), revision >= 3 ? 1u : 0u) << "revision " << int{revision};
    }
}

TEST(SinkCapabilities, TheFirstWholeHdmiVsdbCounts)
{
    test::EdidBuilder edid;
    size_t cea = edid.add_cea();
    // An OUI without the source physical address is no HDMI VSDB.
    edid.add_data_block(cea, test::data_block(test::kVendorBlock, {0x03, 0x0C, 0x00}));
    // The sixth byte, 0x20, flags 36-bit colour, and the seventh counts 5 MHz steps: 30 gives
    // 150000 kHz. The next block would give 300000 kHz and no deep colour, so a reader that let
    // the last block win would fail here.
    edid.add_data_block(cea, test::data_block(test::kVendorBlock, {0x03, 0x0C, 0x00, 0x10, 0x00, 0x20, 30}));
    edid.add_data_block(cea, test::data_block(test::kVendorBlock, {0x03, 0x0C, 0x00, 0x10, 0x00, 0x00, 60}));
    const sim::SinkCapabilities sink = sim::read_sink_capabilities(edid.bytes());
    EXPECT_TRUE(sink.hdmi);
    EXPECT_TRUE(sink.deep_colour_36);
    EXPECT_EQ(sink.max_tmds_clock_khz, 150000u);

    test::EdidBuilder short_only;
    short_only.add_data_block(short_only.add_cea(),
                              test::data_block(test::kVendorBlock, {0x03, 0x0C, 0x00, 0x10}));
    EXPECT_FALSE(sim::read_sink_capabilities(short_only.bytes()).hdmi);
}

// Where the data block collection ends: the header bytes before the DTD
// offset d start blocks, each read to its length as far as the extension
// goes. The library decides HDMI signalling from the same blocks.
struct CollectionCase {
    const char* name;
    uint8_t d;
    size_t vsdb_at;  // byte of the extension the HDMI VSDB's header is at
    bool hdmi;
};

void PrintTo(const CollectionCase& c, std::ostream* os) { *os << c.name; }

class DataBlockCollection : public test::SinkTest, public ::testing::WithParamInterface<CollectionCase> {};

TEST_P(DataBlockCollection, EndsAtTheDtdOffsetAsTheLibraryReadsIt)
{
    const CollectionCase& c = GetParam();
    const test::Bytes vsdb = test::data_block(test::kVendorBlock, {0x03, 0x0C, 0x00, 0x10, 0x00, 0x00, 0x2D});
    test::EdidBuilder edid;
    size_t cea = edid.add_cea(3, 0x40);
    edid.dtd_offset(cea, c.d);
    // Empty data blocks (header 0x00) up to the VSDB.
    edid.set(cea, c.vsdb_at, vsdb);
    const test::Bytes bytes = edid.bytes();

    const sim::SinkCapabilities sink = sim::read_sink_capabilities(bytes);
    EXPECT_EQ(sink.hdmi, c.hdmi);
    EXPECT_EQ(sink.max_tmds_clock_khz, c.hdmi ? 225000u : 0u);
    EXPECT_TRUE(sink.basic_audio);

    open_sink(bytes);
    test::OutputCapture quiet;
    HDMIVideoParameter video{HDMI, v640x480p_60Hz, HDMI_CS_RGB, HDMI_CD_24, HDMI_COLORIMETRY_NO_DATA,
                             HDMI_PIXEL_RATIO_4_3};
    EXPECT_EQ(EDIDHDMIModeSupport(&video) == 1, c.hdmi);
}

INSTANTIATE_TEST_SUITE_P(
    , DataBlockCollection,
    ::testing::Values(CollectionCase{"Offset127EndsTheBlocksAtByte126", 127, 119, true},
                      CollectionCase{"ABlockThatStartsBeforeTheOffsetIsReadWhole", 100, 96, true},
                      CollectionCase{"ABlockAtTheOffsetIsNotOne", 100, 100, false},
                      CollectionCase{"AnOffsetPastTheBlockEndsTheBlocksAtItsEnd", 200, 119, true},
                      CollectionCase{"OffsetZeroHasNoBlocks", 0, 4, false}),
    test::CaseName());

}  // namespace
