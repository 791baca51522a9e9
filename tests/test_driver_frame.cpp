// The module frame, the device contract's dispatch and the power transitions.
#include <fcntl.h>

#include <gmock/gmock.h>

#include "driver_fixture.h"
#include "lib/sys.h"
#include "modules/hdmi/audio.h"
#include "modules/hdmi/hdmi.h"
#include "modules/hdmi/regs-hdmi.h"

using ::testing::ElementsAre;
using test::RegWrite;

namespace {

class PoweredDown : public test::DriverTest {
protected:
    PoweredDown() : DriverTest(test::test_config(false)) {}
};

class PoweredUp : public test::DriverTest {};

TEST_F(PoweredDown, LoadLogsTheBannerAndRegistersTheDeviceAndCallback)
{
    auto log = board().kernel_log();
    ASSERT_FALSE(log.empty());
    // The module's own build date and time, which need not be this file's.
    EXPECT_THAT(log[0], ::testing::MatchesRegex(
                            R"(<6>HDMI Driver ver\. 1\.2\.1 \(built [A-Z][a-z][a-z] [ 0-9][0-9] [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}\))" "\n"));
    miscdevice* misc = board().misc_device("hdmi");
    ASSERT_NE(misc, nullptr);
    EXPECT_EQ(misc->minor, 240);
    EXPECT_TRUE(board().has_node("/dev/hdmi"));
    EXPECT_TRUE(board().has_pwm_node(DEVICE_HDMI));
}

TEST_F(PoweredDown, LoadLeavesTheTransmitterOffAndStopped)
{
    EXPECT_EQ(get_u32(HDMI_IOC_GET_POWERSTATUS), PWR_STATUS_OFF);
    EXPECT_EQ(get_u32(HDMI_IOC_GET_RUNSTATUS), 0u);
    EXPECT_TRUE(board().expander_calls().empty());
    EXPECT_TRUE(board().interrupts().registrations().empty());
}

}  // namespace
