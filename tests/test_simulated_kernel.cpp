// The simulated kernel and board that the module and the library run on.
#include <signal.h>
#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "driver_fixture.h"
#include "lib/sys.h"
#include "modules/hdmi/hdmi.h"
#include "modules/hdmi/kernel.h"
#include "modules/hdmi/regs-hdmi.h"
#include "sim/hotplug_line.h"
#include "sim/rate_limit.h"
#include "straddling_buffer.h"

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// Adds nothing to the fixture but a suite name. The tests use its board() and fd_, a descriptor
// open on /dev/hdmi; one that closes fd_ has to put a new descriptor or -1 in its place.
class SimulatedKernel : public test::DriverTest {};

TEST_F(SimulatedKernel, RmmodRemovesTheNodeAndInsmodGivesItBack)
{
    // A repeated unload or load is refused with an error and changes nothing, so the node's
    // presence follows the last call that succeeded.
    EXPECT_EQ(board().rmmod(), 0);
    EXPECT_FALSE(board().has_node("/dev/hdmi"));
    EXPECT_EQ(board().rmmod(), -ENOENT);
    EXPECT_EQ(board().insmod(), 0);
    EXPECT_EQ(board().insmod(), -EEXIST);
    EXPECT_TRUE(board().has_node("/dev/hdmi"));
}

TEST_F(SimulatedKernel, InsmodGivesTheModuleFreshZeroedState)
{
    ASSERT_EQ(get_u32(HDMI_IOC_GET_POWERSTATUS), PWR_STATUS_ON);  // powered at boot
    // The descriptor is closed first and opened again after the load, because one opened on the
    // old module would answer ENODEV even with the new module in place.
    sys::close(fd_);
    ASSERT_EQ(board().rmmod(), 0);
    ASSERT_EQ(board().insmod(), 0);
    fd_ = sys::open("/dev/hdmi", O_RDWR);
    ASSERT_GE(fd_, 0);
    // Powering up belongs to the boot and not to the load, so a module loaded later starts with
    // the power off.
    EXPECT_EQ(get_u32(HDMI_IOC_GET_POWERSTATUS), PWR_STATUS_OFF);
}

// What a board shows after one fixed look at it: the dump, the counts the
// dump leaves out, and the module's own records as its getters answer them.
nlohmann::json observe(sim::Board& board)
{
    // Looking leaves marks of its own, since the dump lists the commands sent to the device. Two
    // boards therefore compare equal only when both were looked at through this function, the same
    // number of times.
    const int fd = sys::open("/dev/hdmi", O_RDWR);
    HDMIVideoParameter video{};
    // If the getter writes nothing, 0xFF stays and shows up in the result.
    uint32_t power = 0xFF;
    sys::ioctl(fd, HDMI_IOC_GET_VIDEOCONFIG, &video);
    sys::ioctl(fd, HDMI_IOC_GET_POWERSTATUS, &power);
    sys::close(fd);
    // Taken after the ioctls and the close, so that these are part of what is compared.
    nlohmann::json seen = board.dump();
    seen["video"] = {video.mode, video.resolution, video.colorSpace, video.colorDepth, video.colorimetry,
                     video.pixelAspectRatio};
    seen["power_status"] = power;
    seen["delays"] = {board.delay_count(), board.delay_total_ms()};
    seen["busy_waits"] = board.busy_waits();
    seen["expander_calls"] = board.expander_calls().size();
    seen["interrupt_handlers"] = board.interrupts().registrations().size();
    return seen;
}

TEST(BoardReboot, GivesWhatAFreshBootGives)
{
    nlohmann::json fresh;
    uint32_t fresh_control = 0;
    {
        // The sys calls name no board, so this one is destroyed before the next is built.
        sim::Board board(test::test_config());
        fresh = observe(board);
        // Read after observe, and in the same order at the end of the test, so that this access is
        // in neither of the two dumps.
        fresh_control = board.registers().read32(SOC_HDMI_CONTROL);
    }
    // A board used every way a run uses one, booted differently at first.
    sim::BoardConfig first = test::test_config(false);
    first.lcdc = 1;
    first.faults = sim::Faults::parse("ddc-segment-nak");
    sim::Board board(std::move(first));
    const int fd = sys::open("/dev/hdmi", O_RDWR);
    ASSERT_GE(fd, 0);
    uint32_t value = 1;
    sys::ioctl(fd, HDMI_IOC_SET_POWERCONTROL, &value);
    value = HDMI_CS_YCBCR444;
    sys::ioctl(fd, HDMI_IOC_SET_COLORSPACE, &value);
    board.raise_spdif_interrupt(0x01);
    board.hotplug().set_cable(false);
    sys::open("/dev/hpd", O_RDONLY);  // left open
    const int ddc = sys::open("/dev/i2c-ddc", O_RDWR);  // left open after a read from offset 8
    uint8_t offset = 8, bytes[16];
    // At 0x50 a display answers with its EDID. The byte written sets the offset, and the read then
    // takes bytes 8 to 23, leaving the position in the middle of the block.
    sys::ioctl(ddc, I2C_SLAVE, uintptr_t{0x50});
    sys::write(ddc, &offset, 1);
    sys::read(ddc, bytes, sizeof bytes);
    board.registers().poke(LCDC0_BASE, 0x1234);
    board.registers().poke(LCDC1_BASE, 0x1234);  // the idle controller, which no boot touches
    // While this probe is in place a read answers 0xAB whatever the register holds; the last check
    // of the test finds out whether the reboot removed it.
    board.registers().on_read(SOC_HDMI_CONTROL, [](uint32_t) { return 0xAB; });  // a probe on the bus

    board.reboot(test::test_config());
    EXPECT_EQ(observe(board), fresh);
    EXPECT_EQ(board.registers().read32(SOC_HDMI_CONTROL), fresh_control);
}

TEST_F(SimulatedKernel, BootPowersRegisteredDevicesUp)
{
    EXPECT_EQ(get_u32(HDMI_IOC_GET_POWERSTATUS), PWR_STATUS_ON);
    EXPECT_EQ(board().dump()["power"], "on");
}

// As on Linux: the node goes, the files opened on it stay with the driver.
TEST_F(SimulatedKernel, DescriptorsOfADeregisteredDeviceReachItsDriverUntilClosed)
{
    // Only the device is deregistered and the module stays loaded, which is why fd_ still gets an
    // answer below while a new open fails.
    ASSERT_EQ(misc_deregister(board().misc_device("hdmi")), 0);
    EXPECT_EQ(sys::open("/dev/hdmi", O_RDWR), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(get_u32(HDMI_IOC_GET_POWERSTATUS), PWR_STATUS_ON);
    EXPECT_EQ(sys::close(fd_), 0);
    // Already closed; -1 keeps the old number from being used again.
    fd_ = -1;
}

// Linux would refuse to unload a module whose files are open; here the
// unload goes ahead and the files cannot reach it, nor the next load.
TEST_F(SimulatedKernel, DescriptorsOfAnUnloadedModuleAnswerEnodev)
{
    ASSERT_EQ(board().rmmod(), 0);
    uint32_t value = 0;
    EXPECT_EQ(sys::ioctl(fd_, HDMI_IOC_GET_POWERSTATUS, &value), -1);
    EXPECT_EQ(errno, ENODEV);
    EXPECT_EQ(sys::open("/dev/hdmi", O_RDWR), -1);
    // The two errors differ on purpose: a new open finds no node (ENOENT), while an old file finds
    // no driver behind it (ENODEV).
    EXPECT_EQ(errno, ENOENT);
    ASSERT_EQ(board().insmod(), 0);
    EXPECT_EQ(sys::ioctl(fd_, HDMI_IOC_GET_POWERSTATUS, &value), -1);
    EXPECT_EQ(errno, ENODEV);
}

TEST(UserCopies, FailForNullAndUnmappedAddressesInsteadOfFaulting)
{
    sim::Board board(test::test_config());
    uint32_t kernel = 0x12345678;
    uint32_t user = 0;
    auto* unmapped = reinterpret_cast<void*>(test::DriverTest::unmapped_address());

    // As in Linux, the result is the number of bytes not copied: 4 means that nothing moved, 0
    // that the copy is complete.
    EXPECT_EQ(copy_from_user(&kernel, nullptr, 4), 4u);
    EXPECT_EQ(copy_from_user(&kernel, unmapped, 4), 4u);
    EXPECT_EQ(copy_to_user(nullptr, &kernel, 4), 4u);
    EXPECT_EQ(copy_to_user(unmapped, &kernel, 4), 4u);
    // The failed copies into the kernel left their destination as it was.
    EXPECT_EQ(kernel, 0x12345678u);

    EXPECT_EQ(copy_to_user(&user, &kernel, 4), 0u);
    EXPECT_EQ(user, 0x12345678u);
    // Another value than the one kernel holds, so that a copy which did nothing would be noticed.
    user = 0xCAFE;
    EXPECT_EQ(copy_from_user(&kernel, &user, 4), 0u);
    EXPECT_EQ(kernel, 0xCAFEu);
}

// The driver answers -EFAULT when a copy reports bytes left over; the copy
// itself must not fault, whatever address the caller passed.
TEST_F(SimulatedKernel, UserCopiesRunningOffTheEndOfAMappingReportWhatWasLeft)
{
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Of two adjacent pages the second loses its access below, which puts the end of usable memory
    // at a known address.
    auto* pages = static_cast<uint8_t*>(
        mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(pages, MAP_FAILED);
    // Kept reserved without access: a page given back could be mapped again
    // by the time the copy runs.
    mprotect(pages + page, page, PROT_NONE);

    struct Case {
        const char* what;
        uint8_t* user;
        unsigned long at_least_left;  // bytes that cannot have been copied
    };
    const Case cases[] = {
        {"running off the end of a mapping", pages + page - 4, 4},
    };
    uint8_t kernel[8] = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The copy starts 4 bytes before the boundary and asks for 8, so at least 4 must be left.
        // A copy may stop sooner and report more, hence "at least" and not an exact count.
        EXPECT_GE(copy_from_user(kernel, c.user, sizeof kernel), c.at_least_left);
        EXPECT_GE(copy_to_user(c.user, kernel, sizeof kernel), c.at_least_left);
    }
    munmap(pages, 2 * page);
}

// A straddling buffer keeps its pages for the next one: that one too must
// be readable up to its boundary alone, and show none of the bytes of the
// one before.
TEST_F(SimulatedKernel, AStraddlingBufferMadeAgainEndsAtItsBoundary)
{
    // All bits set, so that a byte left over from the first buffer cannot be mistaken for the
    // zeros expected below.
    const uint64_t ones = ~uint64_t{0};
    { const test::StraddlingBuffer first(ones, 8); }
    const uint32_t value = 0x12345678;
    const test::StraddlingBuffer again(value, 2);
    uint8_t kernel[4] = {};
    EXPECT_EQ(copy_from_user(kernel, reinterpret_cast<const void*>(again.address()), 2), 0u);
    EXPECT_EQ(std::memcmp(kernel, &value, 2), 0);
    // The third byte lies past the boundary, so a copy of 3 must report a rest where the copy of 2
    // succeeded.
    EXPECT_NE(copy_from_user(kernel, reinterpret_cast<const void*>(again.address()), 3), 0u);
    uint8_t before[6] = {};
    // Both buffers end at the same boundary. The first held the last 8 bytes before it and the
    // second holds the last 2, so these 6 are where the 0xFF bytes would still be.
    ASSERT_EQ(copy_from_user(before, reinterpret_cast<const void*>(again.address() - sizeof before), sizeof before),
              0u);
    EXPECT_THAT(before, Each(0));
}

TEST_F(SimulatedKernel, UserCopiesMoveEveryByteOfACopyLargerThanAPipeHolds)
{
    // A Linux pipe holds 65536 bytes by default, so this size takes more than one filling.
    std::vector<uint8_t> user(100000);
    // The period 251 divides no power of two, so a chunk lost, repeated or swapped shifts the
    // pattern. At index 65536, for example, the value is 25 and not 0 again.
    for (size_t i = 0; i < user.size(); ++i)
        user[i] = static_cast<uint8_t>(i % 251);
    std::vector<uint8_t> kernel(user.size());
    EXPECT_EQ(copy_from_user(kernel.data(), user.data(), user.size()), 0u);
    EXPECT_EQ(kernel, user);

    std::vector<uint8_t> back(user.size());
    EXPECT_EQ(copy_to_user(back.data(), kernel.data(), kernel.size()), 0u);
    EXPECT_EQ(back, user);
}

// A copy out that stops at an inaccessible page leaves the bytes it could
// not deliver behind in the board; the next copy must not receive them.
TEST_F(SimulatedKernel, AUserCopyThatFailsPartWayLeavesNothingForTheNextOne)
{
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    auto* pages = static_cast<uint8_t*>(
        mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(pages, MAP_FAILED);
    mprotect(pages + page, page, PROT_NONE);

    // With pages of 4096 bytes this is 12288 bytes, of which 16 fit before the inaccessible page.
    // The other 12272 are the ones that could stay behind.
    std::vector<uint8_t> stale(3 * page, 0xEE);
    EXPECT_NE(copy_to_user(pages + page - 16, stale.data(), stale.size()), 0u);
    const uint32_t kernel = 0x12345678;
    uint32_t user = 0;
    // Had the stale bytes survived, user would come out as 0xEEEEEEEE.
    EXPECT_EQ(copy_to_user(&user, &kernel, sizeof kernel), 0u);
    EXPECT_EQ(user, kernel);
    uint32_t in = 0;
    // The other direction is checked as well; here the local variable kernel plays the part of the
    // user's memory.
    EXPECT_EQ(copy_from_user(&in, &kernel, sizeof kernel), 0u);
    EXPECT_EQ(in, kernel);
    munmap(pages, 2 * page);
}

TEST(Delays, ABoardThatDoesNotWaitStillCountsEveryDelay)
{
    sim::BoardConfig config = test::test_config();
    config.wait_delays = false;
    sim::Board board(std::move(config));
    // The boot may have waited already, so the checks below use the differences from these counts.
    const unsigned long count = board.delay_count();
    const unsigned long total = board.delay_total_ms();
    const size_t waits = board.busy_waits().size();
    const auto start = std::chrono::steady_clock::now();
    mdelay(300);
    msleep(300);
    busy_wait(0x80000000u);  // seconds of counting where it is spun
    // Really waiting would take 600 ms for the two delays alone, so staying under 300 shows that
    // neither was carried out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    // mdelay and msleep count as delays, 300 + 300 = 600 ms. The busy wait is in neither figure;
    // its loop count is recorded in a list of its own.
    EXPECT_EQ(board.delay_count() - count, 2u);
    EXPECT_EQ(board.delay_total_ms() - total, 600u);
    ASSERT_EQ(board.busy_waits().size(), waits + 1);
    EXPECT_EQ(board.busy_waits().back(), 0x80000000u);
}

// Kernel code that may sleep, called where the kernel must not: inside an
// interrupt handler or under a spinlock. The kernel would warn; so does the
// simulated kernel, in its log.
struct mutex g_sleeping_lock;
spinlock_t g_spinlock;

// Nobody else holds the mutex when this runs, so the complaint comes from where the lock is taken
// and not from having to wait for it.
irqreturn_t sleeping_handler(int, void*)
{
    mutex_lock(&g_sleeping_lock);
    mutex_unlock(&g_sleeping_lock);
    return IRQ_HANDLED;
}

TEST(AtomicContext, SleepingInAHandlerOrUnderASpinlockIsReported)
{
    sim::Board board(test::test_config(false));
    mutex_init(&g_sleeping_lock);
    spin_lock_init(&g_spinlock);
    // Taking the new log also empties it, so each call counts the complaints since the call
    // before, and the log must not be taken in between.
    auto complaints = [&] {
        int count = 0;
        for (const auto& line : board.take_new_log())
            count += line.find("called from atomic context") != std::string::npos;
        return count;
    };
    // Discards what the boot logged.
    board.take_new_log();

    mutex_lock(&g_sleeping_lock);  // process context: allowed
    mutex_unlock(&g_sleeping_lock);
    unsigned long flags;
    // The flags are passed by address here, whereas Linux's macro takes the variable itself.
    spin_lock_irqsave(&g_spinlock, &flags);
    mdelay(0);  // a busy wait: allowed
    spin_unlock_irqrestore(&g_spinlock, flags);
    EXPECT_EQ(complaints(), 0);

    spin_lock_irqsave(&g_spinlock, &flags);
    // Even a sleep of zero length is reported: the call is what counts, not its duration.
    msleep(0);
    spin_unlock_irqrestore(&g_spinlock, flags);
    EXPECT_EQ(complaints(), 1);

    ASSERT_EQ(request_irq(41, sleeping_handler, 0, "sleeper", nullptr), 0);
    EXPECT_EQ(board.interrupts().raise(41), 1);
    // The handler both locks and unlocks the mutex but causes one complaint, as unlocking cannot
    // sleep.
    EXPECT_EQ(complaints(), 1);
    free_irq(41, nullptr);
}

TEST(RateLimit, ABurstPerIntervalThenTheSuppressedAreCounted)
{
    using namespace std::chrono_literals;
    // Three passes per 5 seconds. The times are handed to check, so the test moves through the
    // intervals without waiting.
    sim::RateLimit limit(5s, 3);
    const auto t0 = sim::RateLimit::Clock::time_point{} + 100s;
    std::vector<bool> allowed;
    for (int n = 0; n < 5; ++n)
        allowed.push_back(limit.check(t0 + std::chrono::milliseconds(n)).allowed);
    EXPECT_THAT(allowed, ElementsAre(true, true, true, false, false));

    // A new interval: the two dropped are told, and a new burst begins.
    auto next = limit.check(t0 + 5s);
    // Exactly 5 s after the first check already belongs to the new interval.
    EXPECT_TRUE(next.allowed);
    EXPECT_EQ(next.suppressed, 2);
    // The count of dropped calls is told once; one second into the new interval there is nothing
    // more to tell.
    EXPECT_EQ(limit.check(t0 + 6s).suppressed, 0);
}

TEST(RateLimit, PrintkRatelimitAllowsTheKernelsBurstPerBoard)
{
    sim::Board board(test::test_config(false));
    int allowed = 0;
    // Asking for twice the burst must end with half of the calls refused.
    for (int n = 0; n < 2 * sim::kPrintkRatelimitBurst; ++n)
        allowed += printk_ratelimit();
    EXPECT_EQ(allowed, sim::kPrintkRatelimitBurst);
}

std::atomic<int> g_first_calls{0};
std::atomic<int> g_second_calls{0};
// Their values do not matter. The addresses serve as cookies that tell the handlers sharing a line
// apart.
int g_cookie_a, g_cookie_b;

irqreturn_t first_handler(int, void*)
{
    ++g_first_calls;
    return IRQ_NONE;
}

irqreturn_t second_handler(int, void*)
{
    ++g_second_calls;
    return IRQ_HANDLED;
}

TEST(Interrupts, SharedLineReachesEveryHandlerAndFreeNeedsTheSameCookie)
{
    sim::Board board(test::test_config(false));
    auto& irqs = board.interrupts();
    ASSERT_EQ(request_irq(40, first_handler, IRQF_SHARED, "first", &g_cookie_a), 0);
    ASSERT_EQ(request_irq(40, second_handler, IRQF_SHARED, "second", &g_cookie_b), 0);
    // Without IRQF_SHARED a request for a line in use is refused, even though the handlers already
    // there agreed to share.
    EXPECT_EQ(request_irq(40, second_handler, 0, "exclusive", &g_cookie_b), -EBUSY);

    // raise returns how many handlers answered IRQ_HANDLED, not how many were called: both run,
    // and the first answers IRQ_NONE.
    EXPECT_EQ(irqs.raise(40), 1);  // one handler took it
    EXPECT_EQ(g_first_calls, 1);
    EXPECT_EQ(g_second_calls, 1);

    int other_cookie = 0;
    // An address that was not registered frees nothing, so both handlers are still in place
    // afterwards.
    EXPECT_FALSE(irqs.free(40, &other_cookie));
    EXPECT_TRUE(irqs.free(40, &g_cookie_a));
    // With the first handler gone its count stays at 1 while the second's goes to 2.
    EXPECT_EQ(irqs.raise(40), 1);
    EXPECT_EQ(g_first_calls, 1);
    EXPECT_EQ(g_second_calls, 2);
    free_irq(40, &g_cookie_b);
    EXPECT_EQ(irqs.raise(40), 0);
}

bool g_sigint_blocked_in_handler = false;

irqreturn_t signal_mask_handler(int, void*)
{
    sigset_t mask;
    // With a null set pthread_sigmask changes nothing and just reports the mask of the calling
    // thread, here the one the handler runs on.
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    // sigismember can also return -1 for an error, which a plain test for truth would take for
    // "blocked".
    g_sigint_blocked_in_handler = sigismember(&mask, SIGINT) == 1;
    return IRQ_HANDLED;
}

TEST(Interrupts, HandlersRunWhereTheProgramsSignalsAreNeverDelivered)
{
    sim::Board board(test::test_config(false));
    int cookie = 0;
    ASSERT_EQ(request_irq(41, signal_mask_handler, 0, "mask", &cookie), 0);
    EXPECT_EQ(board.interrupts().raise(41), 1);
    EXPECT_TRUE(g_sigint_blocked_in_handler);
    free_irq(41, &cookie);
}

TEST(KernelLog, KeepsTextsAsWrittenLevelIncluded)
{
    sim::Board board(test::test_config(false));
    // The space ends the hex escape, which would otherwise take in further hex digits. A lone 0xE5
    // is not valid UTF-8 and the JSON library refuses to write such text, so the dump needs
    // another form.
    printk("<6>byte \xE5 kept\n");
    EXPECT_EQ(board.kernel_log().back(), "<6>byte \xE5 kept\n");
    // The dump carries each byte as the character of its code point.
    EXPECT_EQ(board.dump()["kernel_log"].back(), "<6>byte \u00e5 kept\n");
    printk("<6>value %d%s", 42, "\n");
    EXPECT_EQ(board.kernel_log().back(), "<6>value 42\n");
    auto fresh = board.take_new_log();
    EXPECT_EQ(fresh.back(), "<6>value 42\n");
    EXPECT_TRUE(board.take_new_log().empty());
}

TEST(RegisterSpace, TracesDriverAccessesButNotBoardSideOnes)
{
    sim::RegisterSpace regs({{"A", 0x10, 8}, {"B", 0x20, 32}, {"C", 0x30, 8}});
    // Like peek and on_read, poke acts from the board's side and leaves no entry in the trace
    // checked below.
    regs.poke(0x10, 0xAB);
    EXPECT_EQ(regs.read8(0x10), 0xAB);
    regs.write32(0x20, 0x12345678);
    regs.on_read(0x30, [](uint32_t) { return 0x1FFu; });
    EXPECT_EQ(regs.read8(0x30), 0xFF);  // a byte read answers a byte
    // An entry holds address, width, whether it was a write, and the value. The last one shows
    // 0xFF, what the reader got, and not the 0x1FF that the callback returned.
    EXPECT_THAT(regs.trace(), ElementsAre(sim::MmioAccess{0x10, 8, false, 0xAB},
                                          sim::MmioAccess{0x20, 32, true, 0x12345678},
                                          sim::MmioAccess{0x30, 8, false, 0xFF}));
    EXPECT_EQ(regs.peek(0x20), 0x12345678u);
}

TEST(RegisterSpace, AccessesUntracedAreStoredAndAResetTracesAgain)
{
    sim::RegisterSpace regs({{"A", 0x10, 8}});
    regs.write8(0x10, 1);
    regs.trace_accesses(false);
    regs.write8(0x10, 2);
    EXPECT_EQ(regs.read8(0x10), 2);
    EXPECT_THAT(regs.trace(), ElementsAre(sim::MmioAccess{0x10, 8, true, 1}));
    // The reset drops the old entries and also turns tracing back on, so the write of 3 stands
    // alone in the trace.
    regs.reset();
    regs.write8(0x10, 3);
    EXPECT_THAT(regs.trace(), ElementsAre(sim::MmioAccess{0x10, 8, true, 3}));
}

TEST(RegisterSpace, ATakenTraceIsHandedOverAndANewOneBegins)
{
    sim::RegisterSpace regs({{"A", 0x10, 8}});
    regs.write8(0x10, 1);
    std::vector<sim::MmioAccess> taken{{0x99, 8, false, 9}};  // dropped
    regs.take_trace(taken);
    EXPECT_THAT(taken, ElementsAre(sim::MmioAccess{0x10, 8, true, 1}));
    // Still reads 1, as taking the trace leaves the registers alone. The entry for 0x99 must not
    // come back in the next trace, as it would if the two vectors were merely swapped.
    regs.read8(0x10);
    regs.take_trace(taken);
    EXPECT_THAT(taken, ElementsAre(sim::MmioAccess{0x10, 8, false, 1}));
    EXPECT_THAT(regs.trace(), IsEmpty());
}

TEST(RegisterSpace, WritesKeepReadOnlyBitsClearWriteOneToClearBitsAndFitTheWidth)
{
    // After the width come the reset value, the read-only bits and the bits cleared by writing
    // one. WORD gives none of these and simply stores what is written.
    sim::RegisterSpace regs({{"STATUS", 0x10, 8, 0x81, 0x80, 0x0F}, {"WORD", 0x20, 32}});
    EXPECT_EQ(regs.peek(0x10), 0x81u);  // reset value
    regs.poke_bits(0x10, 0x06);         // causes latch
    // From 0x87, the reset value with the two causes: bit 7 stays (0x80), bits 6..4 come from the
    // write (0x70), and the low bits 0x7 lose bit 1 (0x5), which makes 0xF5.
    regs.write8(0x10, 0x72);            // bit 7 read-only, bit 1 cleared, bits 6..4 taken
    EXPECT_EQ(regs.peek(0x10), 0xF5u);
    // Cut to 0xFF, this clears the remaining low bits and sets bits 6..4, while bit 7 keeps its
    // one.
    regs.write32(0x10, 0x1FF);
    EXPECT_EQ(regs.peek(0x10), 0xF0u) << "an 8-bit register keeps 8 bits";
    regs.write32(0x20, 0xDEADBEEF);
    EXPECT_EQ(regs.read32(0x20), 0xDEADBEEFu);
}

// Addresses a page apart, many to a lookup slot, declared one by one as the
// space grows: each keeps its own value, and one declared again is replaced.
TEST(RegisterSpace, EveryDeclaredRegisterIsFoundAmongManyAndADeclarationAgainReplacesIt)
{
    sim::RegisterSpace regs;
    constexpr uint32_t kRows = 300;
    for (uint32_t n = 0; n < kRows; ++n)
        regs.declare({"R" + std::to_string(n), 0xF0000000 + n * 0x1000, 32, n});
    // Takes the place of R7 with a narrower width, so the reset value 0x1FF is cut to 0xFF.
    regs.declare({"AGAIN", 0xF0000000 + 7 * 0x1000, 8, 0x1FF});
    for (uint32_t n = 0; n < kRows; ++n)
        ASSERT_EQ(regs.peek(0xF0000000 + n * 0x1000), n == 7 ? 0xFFu : n) << n;
    EXPECT_EQ(regs.name(0xF0007000), "AGAIN");
    // The first address after the last row reads as zero and is not mistaken for a register in the
    // same slot.
    EXPECT_EQ(regs.peek(0xF0000000 + kRows * 0x1000), 0u);
    // An address without a register is named by its own number, even when it lies just 4 bytes
    // after R0.
    EXPECT_EQ(regs.name(0xF0000004), "0xf0000004");
}

TEST(RegisterSpace, AnAccessWhereNoRegisterIsReadsZeroAndIsLogged)
{
    sim::Board board(test::test_config(false));
    board.take_new_log();
    sim::RegisterSpace& regs = board.registers();
    // The value is not kept, as the read that follows shows by returning 0.
    regs.write8(0xF0255FFC, 0x5A);
    EXPECT_EQ(regs.read8(0xF0255FFC), 0);
    // The width has to match as well: the register exists, but a byte access does not reach it,
    // and the log words this case differently.
    EXPECT_EQ(regs.read8(PCLK_DAI), 0);  // a 32-bit register read as a byte
    EXPECT_THAT(board.take_new_log(),
                ElementsAre("simulated board: 8-bit write of 0xf0255ffc, where no register is",
                            "simulated board: 8-bit read of 0xf0255ffc, where no register is",
                            "simulated board: 8-bit read of the 32-bit register PCLK_DAI"));
    EXPECT_EQ(regs.trace().size(), 3u) << "the driver's accesses are traced all the same";
}

TEST(RegisterSpace, TheDumpNamesTheRegistersOfTheTrace)
{
    sim::Board board(test::test_config(false));
    sim::RegisterSpace& regs = board.registers();
    // The boot's own accesses would otherwise come first in the list of names.
    regs.clear_trace();
    regs.read8(TX_IRQ_STATUS);
    regs.write8(TX_AVI_BYTE3, 0);
    regs.write32(LCDC1_BASE + LVTIME2, 0);
    regs.read8(image_register(TX_H_SYNC_GEN, 2));
    std::vector<std::string> names;
    const nlohmann::json dump = board.dump();
    for (const auto& access : dump["mmio"])
        names.push_back(access["name"]);
    EXPECT_THAT(names, ElementsAre("TX_IRQ_STATUS", "TX_AVI_INFOFRAME_DATA[3]", "LCDC1.LVTIME2", "TX_H_SYNC_GEN[2]"));
}

TEST(RegisterSpace, TheTransmittersSpdifStatusBitFollowsThePendingReceiverCauses)
{
    sim::Board board(test::test_config(false));
    sim::RegisterSpace& regs = board.registers();
    // The driver can store the other bits, but the S/PDIF bit cannot be set by writing it.
    regs.write8(TX_IRQ_STATUS, 0xFF);
    EXPECT_EQ(regs.read8(TX_IRQ_STATUS), 0xFF & ~TX_IRQ_STATUS_SPDIF) << "the bit is the receiver's";
    // 0x0A raises two causes, bits 1 and 3. The result is 0 because no handler was called to take
    // the interrupt.
    EXPECT_EQ(board.raise_spdif_interrupt(0x0A), 0);  // not enabled: pending only
    EXPECT_EQ(regs.peek(TX_IRQ_STATUS) & TX_IRQ_STATUS_SPDIF, TX_IRQ_STATUS_SPDIF);
    // Writing 0x08 clears that cause alone: 0x0A becomes 0x02. With one cause pending the
    // transmitter's bit stays up, and it falls when the second is cleared.
    regs.write8(SPDIF_RX_IRQ_STATUS, 0x08);
    EXPECT_EQ(regs.read8(SPDIF_RX_IRQ_STATUS), 0x02);
    EXPECT_NE(regs.read8(TX_IRQ_STATUS) & TX_IRQ_STATUS_SPDIF, 0);
    regs.write8(SPDIF_RX_IRQ_STATUS, 0x02);
    EXPECT_EQ(regs.read8(TX_IRQ_STATUS) & TX_IRQ_STATUS_SPDIF, 0);
}

TEST(Faults, ParseNamesAndNumbersAndRefuseTheRest)
{
    auto faults = sim::Faults::parse("irq-busy,ddc-fail-block=010,phy-short-write=0x14");
    EXPECT_TRUE(faults.has("irq-busy"));
    EXPECT_EQ(faults.number("ddc-fail-block"), 10);  // decimal, not octal
    EXPECT_EQ(faults.number("phy-short-write"), 20);
    EXPECT_FALSE(faults.has("hdmi-missing"));

    // Refused in turn: an unknown name, a missing number, a word, two signs, a prefix without
    // digits, a sign after the prefix, and a number for a fault that takes none.
    for (const char* bad : {"no-such-fault", "ddc-fail-block", "ddc-fail-block=x", "ddc-fail-block=-1",
                            "ddc-fail-block=+1", "ddc-fail-block=0x", "phy-short-write=0x-1", "irq-busy=2"})
        EXPECT_THROW(sim::Faults::parse(bad), sim::ConfigError) << bad;
}

TEST(Faults, FailNthTakesAKindAndADecimalCountFromOne)
{
    // The count is stricter than the numbers of other faults: hexadecimal, signs, blanks, trailing
    // letters and zero are refused, and so is a value too large for 64 bits.
    for (const char* bad : {"fail-nth", "fail-nth=ddc-transfer", "fail-nth=no-such-kind:1", "fail-nth=open-fb:0",
                            "fail-nth=open-fb:x", "fail-nth=open-fb:0x2", "fail-nth=open-fb:+2", "fail-nth=open-fb: 2",
                            "fail-nth=open-fb:2x", "fail-nth=open-fb:99999999999999999999"})
        EXPECT_THROW(sim::Faults::parse(bad), sim::ConfigError) << bad;
}

TEST(Faults, EveryFailNthOfAKindApplies)
{
    // In the last list, naming the 2 twice has the same effect as naming it once, and the entry
    // for open-fb does not touch the hpd-read operations.
    const std::pair<const char*, std::vector<int>> cases[] = {
        {"fail-nth=hpd-read:3", {3}},
        {"fail-nth=hpd-read:1,fail-nth=hpd-read:10", {1, 10}},
        {"fail-nth=hpd-read:010", {10}},  // decimal, not octal
        {"fail-nth=hpd-read:2,fail-nth=open-fb:1,fail-nth=hpd-read:2,fail-nth=hpd-read:5", {2, 5}},
    };
    for (const auto& [list, failing] : cases) {
        auto config = test::test_config();
        config.faults = sim::Faults::parse(list);
        // A new board for each list, so that counting starts again at one.
        sim::Board board(config);
        std::vector<int> failed;
        // Asking is what counts an operation, so n is its number. Going on to 12 also shows that a
        // failure does not recur: with "3", the 6th, 9th and 12th pass.
        for (int n = 1; n <= 12; ++n)
            if (board.operation_faults().fails(sim::Operation::hpd_read))
                failed.push_back(n);
        EXPECT_EQ(failed, failing) << list;
    }
}

TEST(OperationFaults, OnlyTheNthOperationOfItsKindFailsAndEveryOneIsCounted)
{
    sim::OperationFaults faults({{"hpd-read", {2}}});
    EXPECT_FALSE(faults.fails(sim::Operation::hpd_read));
    // Kinds are counted apart, so this call does not move hpd-read on to its second operation.
    EXPECT_FALSE(faults.fails(sim::Operation::open_hpd));
    EXPECT_TRUE(faults.fails(sim::Operation::hpd_read));
    EXPECT_FALSE(faults.fails(sim::Operation::hpd_read));
    // From here on operations are no longer counted either: the fourth hpd-read passes and the
    // count stays at 3.
    faults.disarm();
    EXPECT_FALSE(faults.fails(sim::Operation::hpd_read));
    auto counts = faults.counts();
    // Kinds that did not occur have an entry too, so the size is that of the full list of names.
    EXPECT_EQ(counts.size(), sim::kOperationNames.size());
    EXPECT_EQ(counts["hpd-read"], 3u);
    EXPECT_EQ(counts["open-hpd"], 1u);
}

TEST(Faults, HdmiMissingAndCloseFailAreWhatTheUserSideSees)
{
    auto config = test::test_config();
    config.faults.set("hdmi-close-fail");
    {
        sim::Board board(config);
        int fd = sys::open("/dev/hdmi", O_RDWR);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(sys::close(fd), -1);
        EXPECT_EQ(errno, EIO);
    }
    // Replaces the whole set, so the failing close of the first board is no longer armed.
    config.faults = sim::Faults::parse("hdmi-missing");
    sim::Board board(config);
    EXPECT_EQ(sys::open("/dev/hdmi", O_RDWR), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST(BoardFromEnvironmentDeathTest, UnknownFaultEndsTheProgramWithStatus2)
{
    // The statement runs in a child process, so neither the variable it sets nor the exit reaches
    // the other tests. The message is matched against the child's stderr.
    EXPECT_EXIT(
        {
            setenv("HDMI_SIM_FAULTS", "hdmi-missing,bogus", 1);
            sim::Board::current();
        },
        ::testing::ExitedWithCode(2), "unknown fault 'bogus'");
}

TEST(BoardFromEnvironment, PowerOffLeavesTheTransmitterDown)
{
    setenv("HDMI_SIM_POWER", "off", 1);
    auto config = sim::BoardConfig::from_environment();
    // The configuration already holds the setting; left in place, the variable would affect a
    // later reading of the environment.
    unsetenv("HDMI_SIM_POWER");
    EXPECT_FALSE(config.power_on_boot);
    sim::Board board(config);
    EXPECT_EQ(board.dump()["power"], "off");
}

TEST(BoardDump, WritesTheKernelsRecordsAsJson)
{
    std::string path = ::testing::TempDir() + "board-dump.json";
    auto config = test::test_config();
    config.dump_path = path;
    {
        // The dump is written by the time the board is destroyed, so the file is opened after this
        // scope.
        sim::Board board(config);
        int fd = sys::open("/dev/hdmi", O_RDWR);
        uint32_t status = 0;
        sys::ioctl(fd, HDMI_IOC_GET_POWERSTATUS, &status);
        sys::ioctl(fd, 0x40016800, &status);
        sys::close(fd);
    }
    std::ifstream file(path);
    auto dump = nlohmann::json::parse(file);
    // The objects must match exactly: the unknown command is recorded with its number and its
    // result, -EINVAL, but has no "name" key.
    EXPECT_EQ(dump["hdmi_commands"][0],
              (nlohmann::json{{"cmd", "0x8004681f"}, {"name", "HDMI_IOC_GET_POWERSTATUS"}, {"result", 0}}));
    EXPECT_EQ(dump["hdmi_commands"][1], (nlohmann::json{{"cmd", "0x40016800"}, {"result", -22}}));
    EXPECT_THAT(dump["kernel_log"][0].get<std::string>(), HasSubstr("<6>HDMI Driver ver. 1.2.1"));
    EXPECT_EQ(dump["registers"]["0xf0404018"], 0);  // power bit cleared at boot
    EXPECT_EQ(dump["mmio"][0]["op"], "r");
    EXPECT_EQ(dump["power"], "on");
    std::remove(path.c_str());
}

}  // namespace
