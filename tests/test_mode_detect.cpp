// The test program's mode detection from the sink's EDID, and the
// framebuffer sizing with its geometry reports.
#include <gmock/gmock.h>

#include "app/mode_detect.h"
#include "driver_fixture.h"
#include "lib/edid/libedid.h"
#include "output_capture.h"
#include "sim/framebuffer.h"
#include "sink_fixture.h"

namespace {

using test::data_block;
using test::EdidBuilder;

// Each test sets up a sink and then checks the index that detection picks from the mode table;
// that index is not the EDID's own video code.
class ModeDetection : public test::SinkTest {
protected:
    int32_t detect()
    {
        test::OutputCapture quiet;  // the block dumps of the fresh read
        return VideoModeDetect();
    }
};

TEST_F(ModeDetection, A1080p60SinkGetsTheFirstEntry)
{
    open_default_sink();
    EXPECT_EQ(detect(), 0);
}

// VIC 3 is the 16:9 mode with the same 720x480p timing and sits at entry 6. A match on the size
// alone would stop there, so the 7 proves that the aspect ratio is compared.
TEST_F(ModeDetection, OnlyTheFourByThree480pGetsEntry7NotIts16By9Neighbour)
{
    EdidBuilder edid;
    edid.add_data_block(edid.add_cea(), data_block(test::kVideoBlock, {0x02}));  // VIC 2: 720x480p 4:3
    open_sink(edid.bytes());
    EXPECT_EQ(detect(), 7);
}

// Block 0 fails to read, so there is no mode to match and the last table entry is the answer.
TEST_F(ModeDetection, AnUnreadableEdidFallsBackTo640x480)
{
    open_sink(EdidBuilder().bytes(), "ddc-fail-block=0");
    EXPECT_EQ(detect(), 14);
}

// Works by counting DDC reads. The first parse fills the cache, so more reads during detect() show
// that it was not used; more reads during the later query show that detect() left none behind.
TEST_F(ModeDetection, ReadsTheSinkAfreshAndLeavesNoCache)
{
    open_default_sink();
    {
        // The inner block ends this capture before detect() starts its own.
        test::OutputCapture quiet;
        EDID_parsing(0);
    }
    size_t before = reads().size();
    detect();
    EXPECT_GT(reads().size(), before);
    size_t after = reads().size();
    HDMIVideoParameter query{HDMI, v1920x1080p_60Hz, HDMI_CS_RGB, HDMI_CD_24, HDMI_COLORIMETRY_NO_DATA,
                             HDMI_PIXEL_RATIO_16_9};
    test::OutputCapture quiet;
    // The answer does not matter here, just whether asking reads the sink again.
    EDIDVideoModeSupport(&query);
    EXPECT_GT(reads().size(), after);
}

// The buffer length is the same for all sizes: 1920 * 1080 * 4 bytes = 8294400, room for the
// largest one used here.
std::string geometry(int x, int y)
{
    std::string report;
    report += "x res      : " + std::to_string(x) + "\n";
    report += "y res      : " + std::to_string(y) + "\n";
    report += "x res virt : " + std::to_string(x) + "\n";
    report += "y res virt : " + std::to_string(y) + "\n";
    report += "bpp        : 32\nbase       : 4e000000\nbuffer mem len : 8294400\n";
    return report;
}

// The size is first set to 1920x1080 so that the report before differs from the one after. The PUT
// line has no newline, so the second report starts on the same line.
TEST(FramebufferSizing, ReportsBeforeAndAfterWithThePutLineRunningOn)
{
    sim::Board board(test::test_config());
    fb_var_screeninfo var = board.framebuffer().var();
    var.xres = var.xres_virtual = 1920;
    var.yres = var.yres_virtual = 1080;
    ASSERT_EQ(board.framebuffer().put_var(var), 0);

    test::OutputCapture capture;
    EXPECT_EQ(fb_resolution_set(1280, 720), 1);
    EXPECT_EQ(capture.finish().out,
              geometry(1920, 1080) + "PUT VSCREENINFO: xres(1280), yres(720)" + geometry(1280, 720));
    EXPECT_EQ(board.framebuffer().var().xres, 1280u);
    EXPECT_TRUE(board.open_devices().empty());
}

// The answer is 1 even when the driver refuses, so the second report, still 1024x600, is the one
// sign of the refusal.
TEST(FramebufferSizing, ARefusedSizeShowsTheUnchangedGeometry)
{
    auto config = test::test_config();
    config.faults.set("fb-refuse");
    sim::Board board(config);
    test::OutputCapture capture;
    EXPECT_EQ(fb_resolution_set(1280, 720), 1);
    EXPECT_EQ(capture.finish().out,
              geometry(1024, 600) + "PUT VSCREENINFO: xres(1280), yres(720)" + geometry(1024, 600));
}

// Without a device nothing fills in the geometry, and both reports print zeros.
TEST(FramebufferSizing, AMissingFramebufferReportsZerosAndStillAnswers1)
{
    auto config = test::test_config();
    config.faults.set("fb-missing");
    sim::Board board(config);
    test::OutputCapture capture;
    EXPECT_EQ(fb_resolution_set(1280, 720), 1);
    std::string zeros =
        "x res      : 0\ny res      : 0\nx res virt : 0\ny res virt : 0\nbpp        : 0\nbase       : 0\n"
        "buffer mem len : 0\n";
    EXPECT_EQ(capture.finish().out, zeros + "PUT VSCREENINFO: xres(1280), yres(720)" + zeros);
}

}  // namespace
