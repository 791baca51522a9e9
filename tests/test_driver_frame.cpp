// The module frame, the device contract's dispatch and the power transitions.
#include <fcntl.h>

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "driver_fixture.h"
#include "lib/sys.h"
#include "modules/hdmi/audio.h"
#include "modules/hdmi/commands.h"
#include "modules/hdmi/hdmi.h"
#include "modules/hdmi/regs-hdmi.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using test::RegWrite;

namespace {

// Commands go to the driver on a simulated board, and the tests judge them by what the board
// recorded: register accesses, busy waits, expander calls, registered interrupts and the kernel
// log. A typical test brings the transmitter to a state, calls mark() so that writes() and
// accesses() cover what follows, sends a command and compares the trace in order. The fixtures
// differ in their starting board: transmitter off, transmitter on, or an interrupt request that
// fails. The load failure test builds its own board, because no device exists there to send
// commands to.
constexpr uint32_t kPclkDai = 0x1400000A;
// Power-up uses the short wait in the two display reset pulses and the long one at its other
// waits.
constexpr unsigned kLongWait = 0x5000;  // rounds
constexpr unsigned kShortWait = 256;

// Starts with the transmitter off and register bits already set, so a sequence that overwrote a
// register instead of changing its own bits would show in the written values. SOC_HDMI_POWER, for
// example, goes from 0xFF to 0xFD at power-up and back to 0xFF at power-down.
class PoweredDown : public test::DriverTest {
protected:
    PoweredDown() : DriverTest(test::test_config(false))
    {
        // Bits the power sequences must keep.
        regs().poke(SOC_HDMI_POWER, 0xFF);
        regs().poke(SOC_HDMI_CONTROL, 0x0100);
        regs().poke(SOC_DISPLAY_POWERDOWN, 0x1FF);
        regs().poke(SOC_DISPLAY_RESET, 0x0001);
        // Power-up is expected to write this same value to PCLK_SPDIF, which shows that the
        // setting is taken from PCLK_DAI.
        regs().poke(PCLK_DAI, kPclkDai);
        regs().poke(TX_IRQ_ENABLE, 0xFF);
        // This sets the output enable, bit 0, although nothing was started. The run status still
        // reads 0 in this state, so it comes from the driver's own record and not from the
        // register.
        regs().poke(TX_CORE_CONTROL, 0xFF);
    }

    // Returns the command's own result: 0 on success, also when the transmitter is already in the
    // requested state, or a negative errno.
    int power(uint32_t on) { return set_u32(HDMI_IOC_SET_POWERCONTROL, on); }

    // The writes to the display glue, the clock controller and the
    // transmitter's interrupt and core registers, in order.
    std::vector<RegWrite> power_writes() const
    {
        // Writes to TX_CORE_CONTROL are not collected here; the tests check them through
        // writes_to() or the full writes().
        std::vector<RegWrite> out;
        for (const auto& w : writes())
            if (w.addr == SOC_HDMI_POWER || w.addr == SOC_HDMI_CONTROL ||
                w.addr == SOC_DISPLAY_POWERDOWN || w.addr == SOC_DISPLAY_RESET ||
                w.addr == PCLK_SPDIF || w.addr == TX_IRQ_ENABLE)
                out.push_back(w);
        return out;
    }
};

// Uses the default board configuration, in which the transmitter is already on and its interrupt
// registered when a test begins.
class PoweredUp : public test::DriverTest {};

TEST_F(PoweredDown, LoadLogsTheBannerAndRegistersTheDeviceAndCallback)
{
    auto log = board().kernel_log();
    ASSERT_FALSE(log.empty());
    // MatchesRegex must match the entire line, so the pattern includes the trailing newline. The
    // day may start with a space because __DATE__ pads single digits that way.
    EXPECT_THAT(log[0], MatchesRegex(R"(<6>HDMI Driver ver\. 1\.2\.1 \(built [A-Z][a-z][a-z] [ 0-9][0-9] [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}\)
)"));
    miscdevice* misc = board().misc_device("hdmi");
    ASSERT_NE(misc, nullptr);
    EXPECT_EQ(misc->minor, 240);
    EXPECT_TRUE(board().has_node("/dev/hdmi"));
    EXPECT_TRUE(board().has_pwm_node(DEVICE_HDMI));
}

// Loading alone must leave the board lines and the interrupt untouched; both belong to power-up.
TEST_F(PoweredDown, LoadLeavesTheTransmitterOffAndStopped)
{
    EXPECT_EQ(get_u32(HDMI_IOC_GET_POWERSTATUS), PWR_STATUS_OFF);
    EXPECT_EQ(get_u32(HDMI_IOC_GET_RUNSTATUS), 0u);
    EXPECT_THAT(board().expander_calls(), IsEmpty());
    EXPECT_THAT(board().interrupts().registrations(), IsEmpty());
}

// The order is the point of this test: power and board lines first, then the resets, then the
// audio clock, and the transmitter's interrupt bits last.
TEST_F(PoweredDown, PowerUpRunsTheResetSequenceInOrder)
{
    EXPECT_EQ(power(1), 0);

    EXPECT_THAT(board().expander_calls(),
                ElementsAre(sim::ExpanderCall{0x74, 0x4000, 0, 1, 0x110}, sim::ExpanderCall{0x77, 0x80, 0, 1, 0x110}));
    // Each value is the previous one with a single field changed. SOC_HDMI_CONTROL gains bit 14
    // (0x0100 to 0x4100), which stays set while bits 0, 1 and 2 are raised and dropped in turn. A
    // display reset pulse, bit 8, comes before and after these three, and 0x0001 survives both.
    EXPECT_THAT(power_writes(), ElementsAre(RegWrite{SOC_HDMI_POWER, 0xFD},
                                            RegWrite{SOC_DISPLAY_POWERDOWN, 0x0FF},
                                            RegWrite{SOC_DISPLAY_RESET, 0x101},  // pulse
                                            RegWrite{SOC_DISPLAY_RESET, 0x001},
                                            RegWrite{SOC_HDMI_CONTROL, 0x4100},
                                            RegWrite{SOC_HDMI_CONTROL, 0x4101},  // three pulses
                                            RegWrite{SOC_HDMI_CONTROL, 0x4100},
                                            RegWrite{SOC_HDMI_CONTROL, 0x4102},
                                            RegWrite{SOC_HDMI_CONTROL, 0x4100},
                                            RegWrite{SOC_HDMI_CONTROL, 0x4104},
                                            RegWrite{SOC_HDMI_CONTROL, 0x4100},
                                            RegWrite{SOC_DISPLAY_RESET, 0x101},  // second pulse
                                            RegWrite{SOC_DISPLAY_RESET, 0x001},
                                            RegWrite{PCLK_SPDIF, kPclkDai},
                                            RegWrite{TX_IRQ_ENABLE, 0xFE},
                                            RegWrite{TX_IRQ_ENABLE, 0xFC}));

    auto irqs = board().interrupts().registrations();
    ASSERT_EQ(irqs.size(), 1u);
    EXPECT_EQ(irqs[0].line, 34u);
    EXPECT_EQ(irqs[0].flags, 0x80ul);
    EXPECT_EQ(irqs[0].name, "hdmi");
    // The cookie is the handler's own address. Freeing an interrupt needs the same cookie it was
    // requested with, so power-down has to pass this value again.
    EXPECT_EQ(irqs[0].cookie, reinterpret_cast<void*>(irqs[0].handler));
    EXPECT_EQ(get_u32(HDMI_IOC_GET_POWERSTATUS), PWR_STATUS_ON);
    // After the board lines, in each pulse, and after the last one.
    EXPECT_THAT(board().busy_waits(), ElementsAre(kLongWait, kShortWait, kLongWait, kLongWait, kLongWait,
                                                  kShortWait, kLongWait));
}

// ElementsAre with one value also proves that power-up writes each of these registers exactly
// once. In TX_CORE_CONTROL just bit 3 is cleared, 0xFF to 0xF7, and the other bits are kept.
TEST_F(PoweredDown, PowerUpProgramsDviRgb24BitAnd4By3)
{
    power(1);
    EXPECT_THAT(writes_to(TX_MODE_SELECT), ElementsAre(1u));
    EXPECT_THAT(writes_to(TX_LINK_CONTROL), ElementsAre(0x22u));
    EXPECT_THAT(writes_to(TX_CORE_CONTROL), ElementsAre(0xF7u));  // not 4:2:2
    EXPECT_THAT(writes_to(TX_GCP_BYTE1), ElementsAre(4u));
    EXPECT_THAT(writes_to(TX_DEEP_COLOR_CONTROL), ElementsAre(0u));
    EXPECT_THAT(writes_to(TX_AVI_BYTE2), ElementsAre(0x18u));
}

TEST_F(PoweredDown, SecondPowerUpDoesNothing)
{
    power(1);
    board().registers().clear_trace();
    mark();
    // Expander calls and busy waits are not part of the register trace, so their counts are taken
    // before the second request and compared after it.
    size_t expander_calls = board().expander_calls().size();

    const size_t waits = board().busy_waits().size();
    // The argument 2 counts as a request for power like 1 does. The transmitter is already on, so
    // not even a register is read.
    EXPECT_EQ(power(2), 0);
    EXPECT_THAT(accesses(), IsEmpty());
    EXPECT_EQ(board().busy_waits().size(), waits);
    EXPECT_EQ(board().expander_calls().size(), expander_calls);
    EXPECT_EQ(board().interrupts().registrations().size(), 1u);
}

TEST_F(PoweredDown, PowerDownRunsItsSequenceAndFreesTheInterrupt)
{
    power(1);
    mark();
    const size_t waits = board().busy_waits().size();
    EXPECT_EQ(power(0), 0);
    const std::vector<unsigned> after = board().busy_waits();
    // The list of waits still holds those of the power-up, so the comparison starts at the first
    // entry added since.
    EXPECT_THAT(std::vector(after.begin() + static_cast<long>(waits), after.end()),
                ElementsAre(kLongWait));  // after the board line

    // Apart from TX_IRQ_ENABLE the registers return to their values from before the power-up:
    // 0x4100 to 0x0100, 0x0FF to 0x1FF, 0xFD to 0xFF. The interrupt bits are cleared in two writes
    // even though power-up left both at 0, so 0xFC appears twice.
    EXPECT_THAT(power_writes(), ElementsAre(RegWrite{TX_IRQ_ENABLE, 0xFC},  // already clear
                                            RegWrite{TX_IRQ_ENABLE, 0xFC},
                                            RegWrite{SOC_HDMI_CONTROL, 0x0100},
                                            RegWrite{SOC_DISPLAY_POWERDOWN, 0x1FF},
                                            RegWrite{SOC_HDMI_POWER, 0xFF}));
    // Power-up left 0xF7 here; power-down clears the output enable in it although the output was
    // not started.
    EXPECT_THAT(writes_to(TX_CORE_CONTROL), ElementsAre(0xF6u));
    EXPECT_EQ(board().expander_calls().back(), (sim::ExpanderCall{0x77, 0x80, 0, 0, 0x110}));
    EXPECT_THAT(board().interrupts().registrations(), IsEmpty());
    EXPECT_EQ(get_u32(HDMI_IOC_GET_POWERSTATUS), PWR_STATUS_OFF);
}

// The state is checked before any hardware is touched: accesses() covers reads as well as writes.
TEST_F(PoweredDown, PowerDownWhenOffTouchesNothing)
{
    EXPECT_EQ(power(0), 0);
    EXPECT_THAT(accesses(), IsEmpty());
    EXPECT_THAT(board().expander_calls(), IsEmpty());
}

// Stop works while the transmitter is off too. It reads the register and writes it back with bit 0
// cleared, 0xFF to 0xFE.
TEST_F(PoweredDown, StopClearsOnlyTheOutputEnable)
{
    EXPECT_EQ(command(HDMI_IOC_STOP), 0);
    EXPECT_THAT(writes(), ElementsAre(RegWrite{TX_CORE_CONTROL, 0xFE}));
    EXPECT_EQ(get_u32(HDMI_IOC_GET_RUNSTATUS), 0u);
}

TEST_F(PoweredDown, PowerDownWhileStartedStopsTheOutputFirst)
{
    power(1);
    ASSERT_EQ(command(HDMI_IOC_START), 0);
    ASSERT_EQ(get_u32(HDMI_IOC_GET_RUNSTATUS), 1u);
    mark();
    EXPECT_EQ(power(0), 0);
    // The stop's clear of the output enable comes before the interrupt bits.
    std::vector<RegWrite> all = writes();
    // The two entries are indexed below, so a shorter trace has to end the test here.
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[0].addr, TX_CORE_CONTROL);
    EXPECT_EQ(all[0].value & TX_CORE_CONTROL_OUTPUT_ENABLE, 0u);
    EXPECT_EQ(all[1].addr, TX_IRQ_ENABLE);
    EXPECT_EQ(get_u32(HDMI_IOC_GET_RUNSTATUS), 0u);
}

// The settings are made while the transmitter is off and are accepted there. Power-up then puts
// the video record back to its defaults, while the pixel limit outlives it.
TEST_F(PoweredDown, PowerUpResetsTheVideoRecordButKeepsThePixelLimit)
{
    ASSERT_EQ(set_u32(HDMI_IOC_SET_PIXELLIMIT, HDMI_RGB_LIMIT_RANGE), 0);
    ASSERT_EQ(set_u32(HDMI_IOC_SET_COLORDEPTH, HDMI_CD_36), 0);
    ASSERT_EQ(set_u32(HDMI_IOC_SET_VIDEOFORMAT, v1920x1080p_60Hz), 0);
    HDMIVideoParameter before{};
    ASSERT_EQ(command(HDMI_IOC_GET_VIDEOCONFIG, &before), 0);
    // Shows that the setting took effect, so that the default found after power-up is the result
    // of a reset.
    EXPECT_EQ(before.colorDepth, HDMI_CD_36);

    power(1);
    HDMIVideoParameter after{};
    ASSERT_EQ(command(HDMI_IOC_GET_VIDEOCONFIG, &after), 0);
    EXPECT_EQ(after.mode, DVI);
    EXPECT_EQ(after.resolution, max_video_formats);
    EXPECT_EQ(after.colorSpace, HDMI_CS_RGB);
    EXPECT_EQ(after.colorDepth, HDMI_CD_24);
    EXPECT_EQ(after.colorimetry, HDMI_COLORIMETRY_NO_DATA);
    EXPECT_EQ(after.pixelAspectRatio, HDMI_PIXEL_RATIO_4_3);
    EXPECT_EQ(get_u32(HDMI_IOC_GET_PIXELLIMIT), static_cast<uint32_t>(HDMI_RGB_LIMIT_RANGE));
}

TEST_F(PoweredDown, PowerCallbackAnswersItsTable)
{
    // The fill pattern reveals any write to the record: a rejected command must leave it as it
    // was.
    stpwrinfo info{0xAAAAAAAA};
    EXPECT_EQ(board().power_command(DEVICE_HDMI, PWR_CMD_GETSTATUS, nullptr), -EINVAL);
    EXPECT_EQ(board().power_command(DEVICE_HDMI, 7, &info), -EINVAL);
    EXPECT_EQ(info.status, 0xAAAAAAAAu);

    EXPECT_EQ(board().power_command(DEVICE_HDMI, PWR_CMD_ON, &info), 0);
    EXPECT_EQ(info.status, PWR_STATUS_ON);
    EXPECT_EQ(board().power_command(DEVICE_HDMI, PWR_CMD_GETSTATUS, &info), 0);
    EXPECT_EQ(info.status, PWR_STATUS_ON);
    // A null record is accepted for switching off, whereas the status query above needs somewhere
    // to put its answer.
    EXPECT_EQ(board().power_command(DEVICE_HDMI, PWR_CMD_OFF, nullptr), 0);
    EXPECT_EQ(board().power_command(DEVICE_HDMI, PWR_CMD_GETSTATUS, &info), 0);
    EXPECT_EQ(info.status, PWR_STATUS_OFF);
}

TEST_F(PoweredDown, UnloadWhileStartedStopsPowersDownThenRemovesCallbackAndDevice)
{
    power(1);
    ASSERT_EQ(command(HDMI_IOC_START), 0);
    mark();
    EXPECT_EQ(board().rmmod(), 0);
    std::vector<RegWrite> all = writes();
    ASSERT_FALSE(all.empty());
    // The expected value is built from the written one, so this checks that the first write goes
    // to TX_CORE_CONTROL and has the output enable clear, whatever the other bits are.
    EXPECT_EQ(all[0], (RegWrite{TX_CORE_CONTROL, all[0].value & ~uint32_t{TX_CORE_CONTROL_OUTPUT_ENABLE}}));
    EXPECT_THAT(writes_to(SOC_HDMI_POWER), ElementsAre(0xFFu));
    EXPECT_THAT(board().interrupts().registrations(), IsEmpty());
    EXPECT_FALSE(board().has_pwm_node(DEVICE_HDMI));
    EXPECT_FALSE(board().has_node("/dev/hdmi"));
}

// Simulates an interrupt line that cannot be requested, so that power-up fails at that step and
// has to undo what it did before.
class IrqBusy : public test::DriverTest {
protected:
    static sim::BoardConfig config()
    {
        auto c = test::test_config(false);
        c.faults.set("irq-busy");
        return c;
    }
    IrqBusy() : DriverTest(config()) {}
};

TEST_F(IrqBusy, FailedPowerUpAnswersEioAndLeavesTheBlockPoweredDown)
{
    // The failure also removes the device node, so new opens fail. The descriptor opened earlier
    // keeps working, and the status query at the end relies on that.
    EXPECT_EQ(set_u32(HDMI_IOC_SET_POWERCONTROL, 1), -EIO);
    EXPECT_FALSE(board().has_node("/dev/hdmi"));
    EXPECT_LT(sys::open("/dev/hdmi", O_RDWR), 0);

    // As a power-down leaves it: the block and its control line off.
    EXPECT_EQ(regs().peek(SOC_HDMI_POWER) & SOC_HDMI_POWER_DOWN, SOC_HDMI_POWER_DOWN);
    EXPECT_EQ(regs().peek(SOC_DISPLAY_POWERDOWN) & SOC_DISPLAY_POWERDOWN_HDMI, SOC_DISPLAY_POWERDOWN_HDMI);
    // The registers hold no poked pattern in this fixture, so the checks mask the bits that
    // power-down is responsible for.
    EXPECT_EQ(regs().peek(SOC_HDMI_CONTROL) & SOC_HDMI_CONTROL_ENABLE, 0u);
    EXPECT_EQ(regs().peek(TX_IRQ_ENABLE) & (TX_IRQ_ENABLE_KEPT_OFF | TX_IRQ_ENABLE_SPDIF), 0u);
    EXPECT_EQ(board().expander_calls().back(), (sim::ExpanderCall{0x77, 0x80, 0, 0, 0x110}));
    EXPECT_EQ(get_u32(HDMI_IOC_GET_POWERSTATUS), PWR_STATUS_OFF);
}

// The device is removed once, however often power-up fails and from
// wherever it is asked for, and unload does not remove it again.
TEST_F(IrqBusy, RepeatedFailedPowerUpsDeregisterTheDeviceOnce)
{
    EXPECT_EQ(set_u32(HDMI_IOC_SET_POWERCONTROL, 1), -EIO);
    // The record starts as on, so the off found afterwards must have been written by the callback.
    // The callback itself answers 0 even when power-up failed; the status is the only sign.
    stpwrinfo info{PWR_STATUS_ON};
    EXPECT_EQ(board().power_command(DEVICE_HDMI, PWR_CMD_ON, &info), 0);
    EXPECT_EQ(info.status, PWR_STATUS_OFF);
    EXPECT_EQ(set_u32(HDMI_IOC_SET_POWERCONTROL, 1), -EIO);

    sys::close(fd_);
    fd_ = -1;
    EXPECT_EQ(board().rmmod(), 0);
    // Removing the device a second time would not change any result checked above. It would show
    // as a line about misc_deregister in the kernel log.
    for (const auto& line : board().kernel_log())
        EXPECT_THAT(line, ::testing::Not(::testing::HasSubstr("misc_deregister")));
}

TEST_F(IrqBusy, PowerCallbackReportsTheFailedPowerUpAsOff)
{
    stpwrinfo info{PWR_STATUS_ON};
    EXPECT_EQ(board().power_command(DEVICE_HDMI, PWR_CMD_ON, &info), 0);
    EXPECT_EQ(info.status, PWR_STATUS_OFF);
}

// The power manager asks for power while the module is being unloaded: the
// request waits for the unload's power-down and then must not power up
// again, or the interrupt would stay registered to the unloaded module.
TEST_F(PoweredUp, APowerRequestDuringUnloadLeavesNothingRegistered)
{
    std::atomic<bool> requested{false};
    // Starts at 1 so that the 0 expected at the end can only come from the finished request.
    std::atomic<int> answer{1};
    std::thread power_manager;
    // The hook runs inside the unload, at the write that sets the power-down bit, and so places
    // the request in the middle of the sequence. The joinable() test keeps a later write from
    // starting a second thread. Joining here would deadlock, since the request waits for the very
    // power-down that this hook is holding up.
    regs().on_write(SOC_HDMI_POWER, [&](uint32_t written, uint32_t) {
        if ((written & SOC_HDMI_POWER_DOWN) && !power_manager.joinable()) {
            power_manager = std::thread([&] {
                requested = true;
                stpwrinfo info{};
                answer = board().power_command(DEVICE_HDMI, PWR_CMD_ON, &info);
            });
            // The request is made, and waits, while the unload is powering down.
            while (!requested)
                std::this_thread::yield();
            // The flag is raised just before the call, so it proves only that the thread is
            // running. The pause gives the request time to reach the driver and block there.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // The value returned is what the register stores; passing it on unchanged leaves the
        // sequence undisturbed.
        return written;
    });
    sys::close(fd_);
    fd_ = -1;
    ASSERT_EQ(board().rmmod(), 0);
    // The request must have finished before the registrations are counted, or a late power-up
    // would go unnoticed.
    power_manager.join();
    EXPECT_EQ(answer.load(), 0);
    EXPECT_EQ(board().interrupts().registrations().size(), 0u);
    EXPECT_FALSE(board().has_pwm_node(DEVICE_HDMI));
}

TEST(ModuleLoad, FailsWithEbusyWhenTheMiscDeviceCannotBeRegistered)
{
    auto config = test::test_config();
    config.faults.set("misc-busy");
    sim::Board board(config);
    EXPECT_FALSE(board.module_loaded());
    EXPECT_FALSE(board.has_node("/dev/hdmi"));
    EXPECT_FALSE(board.has_pwm_node(DEVICE_HDMI));
    ASSERT_EQ(board.kernel_log().size(), 2u);
    // -16 is -EBUSY. The line follows the banner, which is logged even when loading fails.
    EXPECT_EQ(board.kernel_log()[1], "simulated board: kestrix failed to load (-16)");
}

// ---- the device contract ----

// A row whose family does not answer its number would answer -EINVAL, as
// an unknown number does; every row's argument here is zeroed memory of the
// size its number encodes.
TEST_F(PoweredUp, EveryCommandOfTheTableIsAnswered)
{
    for (const HdmiCommand& row : kHdmiCommands) {
        // A command without an argument gives an empty vector, whose data() may be null. A zeroed
        // power control argument is a power-down, so rows after it run with the transmitter off
        // and must still be recognised.
        std::vector<uint8_t> arg(hdmi_ioc::size_of(row.number));
        EXPECT_NE(command(row.number, arg.data()), -EINVAL) << row.name;
    }
}

TEST_F(PoweredUp, NumbersDispatchOnlyWhenAll32BitsMatch)
{
    uint32_t value = 0;
    // Each number is close to a real one. Power control and power status share type 'h' and index
    // 31 and are told apart by direction, so a dispatcher that compared only type and index would
    // take one for the other.
    const uint32_t near_misses[] = {
        0x40016800,                              // colour space's type and index, size 1
        hdmi_ioc::encode(hdmi_ioc::kDirWrite, 'h', 31, 8),   // power control, size 8
        hdmi_ioc::encode(hdmi_ioc::kDirRead, 'h', 31, 2),    // power status, size 2
        hdmi_ioc::encode(hdmi_ioc::kDirNone, 'h', 31, 4),    // power status without direction
        hdmi_ioc::encode(hdmi_ioc::kDirRead, 'a', 31, 4),    // power status in the other family
        0x00006802,                              // no such index
        0xFFFFFFFF,
    };
    for (uint32_t cmd : near_misses) {
        mark();
        EXPECT_EQ(command(cmd, &value), -EINVAL) << std::hex << cmd;
        EXPECT_THAT(accesses(), IsEmpty()) << std::hex << cmd;
    }
}

TEST_F(PoweredUp, ArgumentsThatCannotBeCopiedAnswerEfault)
{
    const uint32_t with_argument[] = {HDMI_IOC_SET_POWERCONTROL, HDMI_IOC_GET_POWERSTATUS,
                                      HDMI_IOC_GET_RUNSTATUS};
    for (uint32_t cmd : with_argument) {
        EXPECT_EQ(command(cmd, uintptr_t{0}), -EFAULT) << std::hex << cmd;
        EXPECT_EQ(command(cmd, unmapped_address()), -EFAULT) << std::hex << cmd;
    }
    // A power-down that could not read its argument did not happen.
    EXPECT_EQ(get_u32(HDMI_IOC_GET_POWERSTATUS), PWR_STATUS_ON);
}

TEST_F(PoweredUp, ReadAndWriteTransferNothing)
{
    char buffer[8] = {};
    EXPECT_EQ(sys::read(fd_, buffer, sizeof buffer), 0);
    EXPECT_EQ(sys::write(fd_, buffer, sizeof buffer), 0);
    // A null buffer with a nonzero length is no error, because nothing is copied.
    EXPECT_EQ(sys::read(fd_, nullptr, 100), 0);
}

TEST_F(PoweredUp, EveryDescriptorSharesTheOneTransmitter)
{
    int second = sys::open("/dev/hdmi", O_RDWR);
    ASSERT_GE(second, 0);
    uint32_t off = 0;
    ASSERT_EQ(sys::ioctl(second, HDMI_IOC_SET_POWERCONTROL, &off), 0);
    EXPECT_EQ(sys::close(second), 0);
    // The power state belongs to the driver and not to a descriptor: the first one sees the
    // change, and closing the second does not undo it.
    EXPECT_EQ(get_u32(HDMI_IOC_GET_POWERSTATUS), PWR_STATUS_OFF);
}

TEST_F(PoweredUp, EveryCommandIsRecordedWithTheDriversAnswer)
{
    uint32_t value = 0;
    command(HDMI_IOC_GET_POWERSTATUS, &value);
    command(0x40016800, &value);
    auto commands = board().hdmi_commands();
    // Exactly two entries, so rejected commands are recorded as well.
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].cmd, HDMI_IOC_GET_POWERSTATUS);
    EXPECT_EQ(commands[0].result, 0);
    EXPECT_EQ(commands[1].cmd, 0x40016800u);
    EXPECT_EQ(commands[1].result, -EINVAL);
}

}  // namespace
