// The simulated kernel the module runs in.
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "driver_fixture.h"
#include "modules/hdmi/kernel.h"

namespace {

class SimulatedKernel : public test::DriverTest {};

TEST_F(SimulatedKernel, RmmodRemovesTheNodeAndInsmodGivesItBack)
{
    EXPECT_EQ(board().rmmod(), 0);
    EXPECT_FALSE(board().has_node("/dev/hdmi"));
    EXPECT_EQ(board().insmod(), 0);
    EXPECT_TRUE(board().has_node("/dev/hdmi"));
}

// The driver answers -EFAULT when a copy reports bytes left over; the copy
// itself must not fault, whatever address the caller passed.
TEST_F(SimulatedKernel, UserCopiesReportBadAddressesInsteadOfFaulting)
{
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    auto* pages = static_cast<uint8_t*>(
        mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(pages, MAP_FAILED);
    munmap(pages + page, page);

    struct Case {
        const char* what;
        uint8_t* user;
        unsigned long at_least_left;  // bytes that cannot have been copied
    };
    const Case cases[] = {
        {"null", nullptr, 8},
        {"unmapped", reinterpret_cast<uint8_t*>(unmapped_address()), 8},
        {"running off the end of a mapping", pages + page - 4, 4},
    };
    uint8_t kernel[8] = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_GE(copy_from_user(kernel, c.user, sizeof kernel), c.at_least_left);
        EXPECT_GE(copy_to_user(c.user, kernel, sizeof kernel), c.at_least_left);
    }
    munmap(pages, page);
}

TEST_F(SimulatedKernel, UserCopiesMoveEveryByteOfACopyLargerThanAPipeHolds)
{
    std::vector<uint8_t> user(100000);
    for (size_t i = 0; i < user.size(); ++i)
        user[i] = static_cast<uint8_t>(i % 251);
    std::vector<uint8_t> kernel(user.size());
    EXPECT_EQ(copy_from_user(kernel.data(), user.data(), user.size()), 0u);
    EXPECT_EQ(kernel, user);

    std::vector<uint8_t> back(user.size());
    EXPECT_EQ(copy_to_user(back.data(), kernel.data(), kernel.size()), 0u);
    EXPECT_EQ(back, user);
}

}  // namespace
