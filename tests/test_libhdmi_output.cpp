// libhdmi's output control and status read-back.
#include <gmock/gmock.h>

#include "lib/hdmi/libhdmi.h"
#include "library_fixture.h"

using ::testing::ElementsAre;

namespace {

// Opens the library before each test body; a failed open skips the body, since ASSERT in SetUp is
// fatal.
class OutputTest : public test::LibraryTest {
protected:
    void SetUp() override { ASSERT_EQ(HDMIOpen(), 1); }
};

// The stop is sent even on the first call, when nothing is running, so two starts log four
// commands.
TEST_F(OutputTest, EveryStartIsAStopThenAStart)
{
    EXPECT_EQ(HDMIStart(), 1);
    EXPECT_EQ(HDMIStart(), 1);
    EXPECT_THAT(commands(), ElementsAre(HDMI_IOC_STOP, HDMI_IOC_START, HDMI_IOC_STOP, HDMI_IOC_START));
    EXPECT_EQ(HDMIGetRunStatus(), 1);
    EXPECT_EQ(HDMIStop(), 1);
    EXPECT_EQ(HDMIGetRunStatus(), 0);
}

TEST_F(OutputTest, ARefusedStartFailsAfterTheStopWasSent)
{
    // Only the second half of the start is refused. The stop has already taken effect, so a failed
    // start leaves the output stopped.
    refuse(HDMI_IOC_START);
    EXPECT_EQ(HDMIStart(), 0);
    EXPECT_THAT(commands(), ElementsAre(HDMI_IOC_STOP, HDMI_IOC_START));
    EXPECT_EQ(HDMIGetRunStatus(), 0);
}

TEST_F(OutputTest, SwitchesCarryTheirOneByteAndPowerItsValue)
{
    EXPECT_EQ(HDMISetBlueScreen(1), 1);
    EXPECT_EQ(HDMISetAVMute(0), 1);
    EXPECT_EQ(HDMISetPowerControl(0), 1);
    EXPECT_THAT(commands(), ElementsAre(HDMI_IOC_SET_BLUESCREEN, HDMI_IOC_SET_AVMUTE, HDMI_IOC_SET_POWERCONTROL));
    // The argument widths differ: one byte for the two switches, a 32-bit integer for power
    // control.
    EXPECT_EQ(argument<uint8_t>(HDMI_IOC_SET_BLUESCREEN), 1);
    EXPECT_EQ(argument<uint8_t>(HDMI_IOC_SET_AVMUTE), 0);
    EXPECT_EQ(argument<int32_t>(HDMI_IOC_SET_POWERCONTROL), 0);
}

TEST_F(OutputTest, PowerStatusFollowsThePowerControl)
{
    // A board reports power on before any power command is sent.
    int status = -1;
    EXPECT_EQ(HDMIGetPowerStatus(&status), 1);
    EXPECT_EQ(status, PWR_STATUS_ON);
    ASSERT_EQ(HDMISetPowerControl(0), 1);
    EXPECT_EQ(HDMIGetPowerStatus(&status), 1);
    EXPECT_EQ(status, PWR_STATUS_OFF);
}

TEST_F(OutputTest, AFailedPowerStatusLeavesTheDestinationAlone)
{
    refuse(HDMI_IOC_GET_POWERSTATUS);
    // 77 is a marker: a refused query must not write through the pointer.
    int status = 77;
    EXPECT_EQ(HDMIGetPowerStatus(&status), 0);
    EXPECT_EQ(status, 77);
}

TEST_F(OutputTest, AFailedRunStatusQueryAnswersStopped)
{
    // Started first, so the 0 comes from the refused query and not from the device. A caller
    // cannot tell a failed query from a stopped output.
    ASSERT_EQ(HDMIStart(), 1);
    refuse(HDMI_IOC_GET_RUNSTATUS);
    EXPECT_EQ(HDMIGetRunStatus(), 0);
}

TEST_F(OutputTest, TheVideoRecordAndPixelLimitAreWhatTheDeviceAccepted)
{
    HDMIVideoParameter param = {HDMI, v1280x720p_60Hz, HDMI_CS_YCBCR444, HDMI_CD_30, HDMI_COLORIMETRY_ITU709,
                                HDMI_PIXEL_RATIO_16_9};
    stdout_of([&] {
        // An ASSERT inside the lambda leaves the lambda only; the checks below still run.
        ASSERT_EQ(HDMISetHDMIMode(HDMI), 1);
        ASSERT_EQ(HDMISetVideoMode(&param), 1);
    });
    HDMIVideoParameter recorded{};
    EXPECT_EQ(HDMIGetVideoMode(&recorded), 1);
    EXPECT_EQ(recorded.mode, HDMI);
    EXPECT_EQ(recorded.resolution, v1280x720p_60Hz);
    EXPECT_EQ(recorded.colorSpace, HDMI_CS_YCBCR444);
    EXPECT_EQ(recorded.colorDepth, HDMI_CD_30);
    // The request asked for ITU709, but setting the video mode does not pass the colorimetry on,
    // so the device still reports no data.
    EXPECT_EQ(recorded.colorimetry, HDMI_COLORIMETRY_NO_DATA);
    EXPECT_EQ(recorded.pixelAspectRatio, HDMI_PIXEL_RATIO_16_9);
    // Starts at a range other than the expected one; YCbCr 4:4:4 must turn it into the YCbCr
    // limited range.
    PixelLimit limit = HDMI_FULL_RANGE;
    EXPECT_EQ(HDMIGetPixelLimit(&limit), 1);
    EXPECT_EQ(limit, HDMI_YCBCR_LIMIT_RANGE);
}

}  // namespace
