// The simulated hot-plug detect line behind "/dev/hpd".
#include <fcntl.h>
#include <sys/select.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <thread>

#include "driver_fixture.h"
#include "lib/sys.h"
#include "sim/hotplug_line.h"
#include "sim/user_copy.h"

namespace {

// Starts from the shared test configuration and overrides the cable alone. The setting has to be
// in place before the board is built, because the constructor is where a test fixes the boot
// state.
sim::BoardConfig config_with_cable(bool cable)
{
    sim::BoardConfig config = test::test_config();
    config.cable = cable;
    return config;
}

// 1 when the descriptor turns readable within the wait, 0 when it does not.
int wait_readable(int fd, long wait_us)
{
    // select takes the highest descriptor plus one, hence fd + 1 below. The wait goes entirely
    // into the microseconds part of the timeval, so it must stay under 1000000; 0 polls without
    // blocking. A select that fails gives -1, which matches neither answer the tests look for.
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    timeval timeout{0, wait_us};
    return sys::select(fd + 1, &readable, nullptr, nullptr, &timeout);
}

// Reading also takes the waiting change off this descriptor. The -1 start value is neither plugged
// (1) nor unplugged (0), so a failed read cannot pass for a real state.
int32_t read_state(int fd)
{
    int32_t state = -1;
    EXPECT_EQ(sys::read(fd, &state, sizeof state), 4);
    return state;
}

// Two descriptors on one line let a test show that waiting changes are kept per descriptor. The
// board boots unplugged, so set_cable(true) is a change and set_cable(false) is not.
class HotplugLine : public ::testing::Test {
protected:
    HotplugLine() : board_(config_with_cable(false)) {}
    ~HotplugLine() override
    {
        // A value of -1 marks a descriptor that was not opened or that a test closed itself. This
        // body runs before board_ is destroyed, so the device still exists while its descriptors
        // close.
        for (int fd : {first_, second_})
            if (fd >= 0)
                sys::close(fd);
    }

    void SetUp() override
    {
        first_ = sys::open("/dev/hpd", O_RDONLY);
        second_ = sys::open("/dev/hpd", O_RDONLY);
        ASSERT_GE(first_, 0);
        ASSERT_GE(second_, 0);
    }

    sim::Board board_;
    int first_ = -1;
    int second_ = -1;
};

TEST(HotplugLineBoot, TheCableSettingGivesTheStateReadAtOnce)
{
    for (bool cable : {false, true}) {
        // A new board for each setting, since the test is about the state at boot. The descriptor
        // is closed before the board goes out of scope.
        sim::Board board(config_with_cable(cable));
        int fd = sys::open("/dev/hpd", O_RDONLY);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(read_state(fd), cable ? 1 : 0) << "cable " << cable;
        sys::close(fd);
    }
}

TEST(HotplugLineBoot, TheHpdMissingFaultMakesTheOpenFailWithEnoent)
{
    sim::BoardConfig config = test::test_config();
    config.faults.set("hpd-missing");
    sim::Board board(config);
    // Cleared first so that an ENOENT left by an earlier call cannot satisfy the check.
    errno = 0;
    EXPECT_EQ(sys::open("/dev/hpd", O_RDONLY), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(HotplugLine, AFreshDescriptorHasNothingWaiting) { EXPECT_EQ(wait_readable(first_, 0), 0); }

TEST_F(HotplugLine, AChangeWaitsOnEveryDescriptorUntilThatOneReadsIt)
{
    board_.hotplug().set_cable(true);
    EXPECT_EQ(wait_readable(first_, 0), 1);
    EXPECT_EQ(wait_readable(second_, 0), 1);

    // Reading through first_ clears the change there and leaves it waiting on second_.
    EXPECT_EQ(read_state(first_), 1);
    EXPECT_EQ(wait_readable(first_, 0), 0);
    EXPECT_EQ(wait_readable(second_, 0), 1);
    EXPECT_EQ(read_state(second_), 1);
    EXPECT_EQ(wait_readable(second_, 0), 0);
}

TEST_F(HotplugLine, TheStateReadIsTheCurrentOneWhenSeveralChangesWait)
{
    // Plug then unplug ends at the boot state, yet the line still counts as changed. One read
    // returns the final 0 and clears both changes together.
    board_.hotplug().set_cable(true);
    board_.hotplug().set_cable(false);
    EXPECT_EQ(wait_readable(first_, 0), 1);
    EXPECT_EQ(read_state(first_), 0);
    EXPECT_EQ(wait_readable(first_, 0), 0);
}

TEST_F(HotplugLine, SettingTheSameStateAgainIsNoChange)
{
    board_.hotplug().set_cable(false);
    EXPECT_EQ(wait_readable(first_, 0), 0);
}

TEST_F(HotplugLine, AReadOfFewerThanFourBytesFailsWithEinval)
{
    board_.hotplug().set_cable(true);
    // One byte short of the int32_t state. The failed read must not consume the change, which the
    // last check confirms.
    uint8_t bytes[3] = {};
    errno = 0;
    EXPECT_EQ(sys::read(first_, bytes, sizeof bytes), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(wait_readable(first_, 0), 1) << "the change is still waiting";
}

TEST_F(HotplugLine, AReadIntoABadBufferFailsWithEfaultAndLeavesTheChangeWaiting)
{
    board_.hotplug().set_cable(true);
    // A null pointer and an inaccessible address take the same path, and neither attempt may use
    // up the change that the final read collects.
    for (void* bad : {static_cast<void*>(nullptr), reinterpret_cast<void*>(sim::inaccessible_address())}) {
        errno = 0;
        EXPECT_EQ(sys::read(first_, bad, sizeof(int32_t)), -1);
        EXPECT_EQ(errno, EFAULT);
    }
    EXPECT_EQ(wait_readable(first_, 0), 1);
    EXPECT_EQ(read_state(first_), 1);
}

TEST_F(HotplugLine, SelectTimesOutOnAQuietLineAndWakesOnAPlugFromAnotherThread)
{
    EXPECT_EQ(wait_readable(first_, 20000), 0);
    // The plug may land before or during the second select; both give 1, because a change made
    // earlier is still waiting. The expectation does not end the test on failure, so the join is
    // always reached, as a joinable std::thread must be joined before it is destroyed.
    std::thread plug([this] { board_.hotplug().set_cable(true); });
    EXPECT_EQ(wait_readable(first_, 999999), 1);
    plug.join();
    EXPECT_EQ(read_state(first_), 1);
}

TEST_F(HotplugLine, AClosedDescriptorIsNoLongerMarked)
{
    ASSERT_EQ(board_.hotplug().open_count(), 2u);
    sys::close(second_);
    // Keeps the destructor from closing the same descriptor number a second time.
    second_ = -1;
    EXPECT_EQ(board_.hotplug().open_count(), 1u);
    board_.hotplug().set_cable(true);
    EXPECT_EQ(wait_readable(first_, 0), 1);
}

}  // namespace
