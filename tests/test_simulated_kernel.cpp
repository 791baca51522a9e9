// The simulated kernel the module runs in.
#include <gtest/gtest.h>

#include "driver_fixture.h"

namespace {

class SimulatedKernel : public test::DriverTest {};

TEST_F(SimulatedKernel, RmmodRemovesTheNodeAndInsmodGivesItBack)
{
    EXPECT_EQ(board().rmmod(), 0);
    EXPECT_FALSE(board().has_node("/dev/hdmi"));
    EXPECT_EQ(board().insmod(), 0);
    EXPECT_TRUE(board().has_node("/dev/hdmi"));
}

}  // namespace
