// EDIDs as real displays carry them, and what `orvexa3 auto auto` decides
// for each: a sample display of data/edid and a built fixture per kind. The
// comments give what a strict E-EDID 1.3 reading decided before.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "app/mode_detect.h"
#include "lib/edid/edid_cache.h"
#include "lib/edid/edid_file.h"
#include "lib/edid/libedid.h"
#include "output_capture.h"
#include "sink_fixture.h"

#ifndef EDID_SAMPLES_DIR
#error "the build gives the directory of the sample EDIDs"
#endif

namespace {

using test::Bytes;
using test::data_block;
using test::dtd;
using test::EdidBuilder;

struct Decision {
    bool readable;
    bool hdmi;
    int32_t mode;  // index into the test program's mode list
    bool operator==(const Decision&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Decision& d)
{
    return out << (d.readable ? "readable" : "unreadable") << (d.hdmi ? " HDMI" : " DVI") << " mode " << d.mode;
}

constexpr int32_t k1080p60 = 0, k1080p50 = 1, k720p60 = 4, k640x480 = 14;

Bytes sample(const std::string& name) { return edid_file::load_edid_file(std::string(EDID_SAMPLES_DIR) + "/" + name); }

Bytes hdmi_vsdb() { return data_block(test::kVendorBlock, {0x03, 0x0C, 0x00, 0x10, 0x00}); }

Bytes svds(size_t count, uint8_t vic_at_end)
{
    Bytes payload(count - 1, 0x5F);  // VIC 95, none of the program's modes
    payload.push_back(vic_at_end);
    return data_block(test::kVideoBlock, payload);
}

class RealDisplays : public test::SinkTest {
protected:
    // What the program decides in `orvexa3 auto auto`: the quiet decode, HDMI
    // when the sink says so, and the detected mode.
    Decision decide(const Bytes& edid)
    {
        open_sink(edid);
        test::OutputCapture quiet;
        const bool readable = EDID_parsing(0) == 1;
        HDMIVideoParameter video{HDMI, v640x480p_60Hz, HDMI_CS_RGB, HDMI_CD_24, HDMI_COLORIMETRY_NO_DATA,
                                 HDMI_PIXEL_RATIO_4_3};
        const bool hdmi = EDIDHDMIModeSupport(&video) == 1;
        return {readable, hdmi, VideoModeDetect()};
    }
};

TEST_F(RealDisplays, TwoExtensionsWithoutABlockMapAreRead)
{
    // Before: discarded, DVI at 640x480.
    EXPECT_EQ(decide(sample("multi-extension-no-block-map-B52BD6B11E22.bin")), (Decision{true, true, k1080p60}));

    EdidBuilder edid;
    size_t cea = edid.add_cea();
    edid.add_data_block(cea, data_block(test::kVideoBlock, {0x04}));
    edid.add_data_block(cea, hdmi_vsdb());
    edid.add_block({0x70, 0x12, 0x00});
    EXPECT_EQ(decide(edid.bytes()), (Decision{true, true, k720p60}));
}

TEST_F(RealDisplays, ACeaExtensionWithAWrongChecksumIsStillUsed)
{
    // Before: discarded, DVI at 640x480.
    EXPECT_EQ(decide(sample("cea-bad-checksum-18BD0CF23C69.bin")), (Decision{true, true, k1080p60}));

    EdidBuilder edid;
    size_t cea = edid.add_cea();
    edid.add_data_block(cea, data_block(test::kVideoBlock, {0x10}));
    edid.add_data_block(cea, hdmi_vsdb());
    EXPECT_EQ(decide(edid.bad_checksum(cea).bytes()), (Decision{true, true, k1080p60}));

    // Another extension with a wrong sum is kept out of the decode and the queries.
    EdidBuilder other;
    cea = other.add_cea();
    other.add_data_block(cea, data_block(test::kVideoBlock, {0x04}));
    other.add_data_block(cea, hdmi_vsdb());
    const size_t displayid = other.add_block({0x70, 0x12, 0x10, 0x00, 0x41, 0x10});
    EXPECT_EQ(decide(other.bad_checksum(displayid).bytes()), (Decision{true, true, k720p60}));
}

TEST_F(RealDisplays, AnExtensionOfAnotherTagDoesNotReplaceTheCeaRecords)
{
    // Before: its DisplayID block, read as CEA, left a video block of 1080p50.
    EXPECT_EQ(decide(sample("svd-beyond-18-8CFCD7A8FEE9.bin")), (Decision{true, true, k1080p60}));

    // Bytes 4-6 of the DisplayID block read as a CEA video block of VIC 31
    // and 19, and its byte 2 as a DTD offset.
    EdidBuilder edid;
    edid.add_block({0xF0, 0x02, 0x70});  // a block map, so that the strict reading took it too
    size_t cea = edid.add_cea();
    edid.add_data_block(cea, data_block(test::kVideoBlock, {0x10}));
    edid.add_data_block(cea, hdmi_vsdb());
    edid.add_dtd(cea, dtd(test::timing_1080i60()));
    edid.add_block({0x70, 0x12, 0x10, 0x00, 0x42, 0x1F, 0x13});
    // Before: 1080p50 from the DisplayID bytes.
    EXPECT_EQ(decide(edid.bytes()), (Decision{true, true, k1080p60}));
    test::OutputCapture quiet;
    ASSERT_EQ(EDIDRead(), 1);
    const EDIDCacheView cache = EDIDCache();
    EXPECT_EQ(cache.cea->extHeader[0], 0x02);
    EXPECT_EQ(cache.cea->videoBlock[1], 0x10);
    ASSERT_NE(cache.extensionTimings, nullptr);
    EXPECT_EQ(cache.extensionTimings[0].vActive, 540u);  // the CEA extension's 1080i
}

TEST_F(RealDisplays, EveryDescriptorOfEveryVideoBlockIsDeclared)
{
    // Before: only the first 18 descriptors of the last video block, and
    // none of the program's modes among them: 640x480.
    EXPECT_EQ(decide(sample("svd-beyond-18-3D029B98DB97.bin")), (Decision{true, true, k720p60}));

    struct Case {
        const char* what;
        Bytes first, second;
        int32_t mode;
    };
    const Case cases[] = {
        {"VIC 16 as the 19th descriptor (before: 640x480)", svds(19, 0x10), {}, k1080p60},
        {"VIC 16 as the 31st descriptor (before: 640x480)", svds(31, 0x90), {}, k1080p60},
        {"VIC 16 in the first of two video blocks (before: 720p)", svds(1, 0x10), svds(2, 0x04), k1080p60},
        {"VIC 31 in the second of two (as before)", svds(2, 0x04), svds(1, 0x1F), k1080p50},
    };
    for (const Case& c : cases) {
        EdidBuilder edid;
        size_t cea = edid.add_cea();
        edid.add_data_block(cea, c.first);
        if (!c.second.empty())
            edid.add_data_block(cea, c.second);
        EXPECT_EQ(decide(edid.bytes()), (Decision{true, false, c.mode})) << c.what;
    }
}

}  // namespace
