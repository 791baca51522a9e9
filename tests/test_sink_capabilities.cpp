// What the link checks read from a display's EDID where E-EDID and CEA-861
// revisions differ: the range limits' offsets, the data block collection,
// the HDMI vendor-specific data block.
#include <gmock/gmock.h>

#include "edid_builder.h"
#include "sim/sink_capabilities.h"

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

// An offset adds 255 to a rate. Bit 1 raises the vertical maximum (60 + 255 = 315) and bit 0 with
// it the minimum too (50 + 255 = 305); bit 0 alone is reserved and changes nothing. 0x0C does the
// same for both horizontal rates: 285 and 335.
INSTANTIATE_TEST_SUITE_P(
    , RangeLimits,
    ::testing::Values(RangeCase{"Edid13ReservedByte", 3, 0x0F, 50, 60, 30, 80},
                      RangeCase{"Edid14NoOffsets", 4, 0x00, 50, 60, 30, 80},
                      RangeCase{"Edid14VerticalMax", 4, 0x02, 50, 315, 30, 80},
                      RangeCase{"Edid14VerticalBoth", 4, 0x03, 305, 315, 30, 80},
                      RangeCase{"Edid14VerticalReservedPattern", 4, 0x01, 50, 60, 30, 80},
                      RangeCase{"Edid14HorizontalBoth", 4, 0x0C, 50, 60, 285, 335}),
    [](const auto& info) { return std::string(info.param.name); });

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

}  // namespace
