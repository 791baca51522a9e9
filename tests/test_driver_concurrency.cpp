// The driver under its most demanding users at once: commands from several
// descriptors, the power manager switching the transmitter off and on,
// S/PDIF interrupts and cable changes. Run under ThreadSanitizer in CI.
#include <fcntl.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "driver_fixture.h"
#include "lib/sys.h"
#include "modules/hdmi/audio.h"
#include "modules/hdmi/hdmi.h"
#include "modules/hdmi/regs-hdmi.h"
#include "sim/hotplug_line.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kRunFor = std::chrono::milliseconds(1500);
constexpr int kCommandThreads = 3;

// A command of the device contract with the range of values it accepts.
struct ValidCommand {
    uint32_t cmd;
    uint32_t low, high;  // the argument, a value in [low, high]
    bool byte_argument = false;
};

// What a user may send beside a running output. HDMI_IOC_START is the power
// thread's alone, so that the output enable has one owner.
const ValidCommand kSettings[] = {
    {HDMI_IOC_SET_COLORSPACE, HDMI_CS_RGB, HDMI_CS_YCBCR422},
    {HDMI_IOC_SET_COLORDEPTH, HDMI_CD_36, HDMI_CD_24},
    {HDMI_IOC_SET_HDMIMODE, DVI, HDMI},
    {HDMI_IOC_SET_PIXELASPECTRATIO, HDMI_PIXEL_RATIO_4_3, HDMI_PIXEL_RATIO_16_9},
    {HDMI_IOC_SET_VIDEOFORMAT, v640x480p_60Hz, v720x480i_240Hz},
    {HDMI_IOC_SET_PIXELLIMIT, HDMI_FULL_RANGE, HDMI_YCBCR_LIMIT_RANGE},
    {HDMI_IOC_SET_BLUESCREEN, 0, 1, true},
    {HDMI_IOC_SET_AUDIOSAMPLEFREQ, SF_32KHZ, SF_192KHZ},
    {HDMI_IOC_SET_AUDIOCHANNELNUM, CH_2, CH_8},
    {HDMI_IOC_SET_AUDIOPACKETTYPE, HDMI_ASP, HDMI_DST},
    {HDMI_IOC_SET_AUDIOENABLE, 0, 1, true},
    {AUDIO_IOC_SET_SPDIFCODING, SPDIF_LPCM, SPDIF_NLPCM},
    {AUDIO_IOC_SET_INPUTPORT, I2S_PORT, SPDIF_PORT},
    {AUDIO_IOC_SET_SAMPLEFREQ, SF_32KHZ, SF_192KHZ},
    {HDMI_IOC_STOP, 0, 0},
    {HDMI_IOC_GET_RUNSTATUS, 0, 0},
    {HDMI_IOC_GET_POWERSTATUS, 0, 0},
};

// The settings, and power requests of the user's besides the power manager's.
std::vector<ValidCommand> settings_and_power()
{
    std::vector<ValidCommand> commands(std::begin(kSettings), std::end(kSettings));
    commands.push_back({HDMI_IOC_SET_POWERCONTROL, 0, 1});
    return commands;
}

class DriverUnderLoad : public test::DriverTest {
protected:
    static sim::BoardConfig config()
    {
        sim::BoardConfig c = test::test_config();
        c.wait_delays = false;
        return c;
    }
    DriverUnderLoad() : DriverTest(config()) {}

    bool running() const { return Clock::now() < deadline_ && !failed_.load(); }

    // Sends random valid commands on a descriptor of its own.
    void send_commands(const std::vector<ValidCommand>& commands, unsigned seed)
    {
        int fd = sys::open("/dev/hdmi", O_RDWR);
        if (fd < 0) {
            fail("a command thread could not open /dev/hdmi");
            return;
        }
        std::mt19937 random(seed);
        while (running()) {
            const ValidCommand& c = commands[random() % commands.size()];
            uint32_t value = c.low + static_cast<uint32_t>(random() % (c.high - c.low + 1));
            uint8_t byte = static_cast<uint8_t>(value);
            void* arg = c.byte_argument ? static_cast<void*>(&byte) : static_cast<void*>(&value);
            if (sys::ioctl(fd, c.cmd, reinterpret_cast<uintptr_t>(arg)) != 0)
                fail("command " + std::to_string(c.cmd) + " failed");
            ++commands_sent_;
        }
        sys::close(fd);
    }

    // The power manager switches the transmitter on, the user starts the
    // output, the power manager switches it off. When no one else powers
    // down, the output enable stays clear from then until the next start
    // (a start while off sets it, as every command works in every state).
    void switch_power(bool sole_power_down)
    {
        int fd = sys::open("/dev/hdmi", O_RDWR);
        if (fd < 0) {
            fail("the power thread could not open /dev/hdmi");
            return;
        }
        while (running()) {
            stpwrinfo info{};
            if (board().power_command(DEVICE_HDMI, PWR_CMD_ON, &info) != 0)
                fail("PWR_CMD_ON failed");
            if (sys::ioctl(fd, HDMI_IOC_START, uintptr_t{0}) != 0)
                fail("HDMI_IOC_START failed");
            if (board().power_command(DEVICE_HDMI, PWR_CMD_OFF, &info) != 0)
                fail("PWR_CMD_OFF failed");
            if (sole_power_down && (regs().peek(TX_CORE_CONTROL) & TX_CORE_CONTROL_OUTPUT_ENABLE))
                fail("the output enable is set after power-down");
            ++transitions_;
        }
        sys::close(fd);
    }

    void raise_interrupts()
    {
        const uint8_t statuses[] = {0x02, 0x0A, 0x10, 0x12, 0x08};
        std::mt19937 random(7);
        while (running()) {
            board().raise_spdif_interrupt(statuses[random() % std::size(statuses)]);
            size_t handlers = board().interrupts().registrations().size();
            if (handlers > 1)
                fail(std::to_string(handlers) + " handlers registered at once");
        }
    }

    void change_cable()
    {
        bool plugged = true;
        while (running()) {
            plugged = !plugged;
            board().hotplug().set_cable(plugged);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        board().hotplug().set_cable(true);
    }

    void fail(const std::string& what)
    {
        std::lock_guard lock(failure_mutex_);
        if (!failed_.exchange(true))
            failure_ = what;
    }

    void run(const std::vector<ValidCommand>& commands, bool sole_power_down)
    {
        deadline_ = Clock::now() + kRunFor;
        std::vector<std::thread> threads;
        for (int n = 0; n < kCommandThreads; ++n)
            threads.emplace_back([&, n] { send_commands(commands, static_cast<unsigned>(n + 1)); });
        threads.emplace_back([&] { switch_power(sole_power_down); });
        threads.emplace_back([this] { raise_interrupts(); });
        threads.emplace_back([this] { change_cable(); });
        for (auto& thread : threads)
            thread.join();
        // The run ends powered down by the power manager, once no command
        // thread can power the transmitter up again after it.
        stpwrinfo info{};
        board().power_command(DEVICE_HDMI, PWR_CMD_OFF, &info);
        std::lock_guard lock(failure_mutex_);
        EXPECT_FALSE(failed_.load()) << failure_;
        EXPECT_GT(transitions_.load(), 0);
        EXPECT_GT(commands_sent_.load(), 0);
    }

    Clock::time_point deadline_;
    std::atomic<bool> failed_{false};
    std::mutex failure_mutex_;
    std::string failure_;
    std::atomic<long> commands_sent_{0};
    std::atomic<long> transitions_{0};
};

// Power-ups and power-downs from the power manager and from users at once:
// one handler at most at any time, exactly one while powered.
TEST_F(DriverUnderLoad, PowerTransitionsNeverInterleaveWithCommandsOrEachOther)
{
    run(settings_and_power(), false);

    // Powered down by the last request: no handler left.
    EXPECT_EQ(get_u32(HDMI_IOC_GET_POWERSTATUS), PWR_STATUS_OFF);
    EXPECT_EQ(board().interrupts().registrations().size(), 0u);

    // Powered up again: exactly the one handler.
    ASSERT_EQ(set_u32(HDMI_IOC_SET_POWERCONTROL, 1), 0);
    EXPECT_EQ(board().interrupts().registrations().size(), 1u);

    // The module unloads and leaves nothing of its own registered.
    sys::close(fd_);
    fd_ = -1;
    ASSERT_EQ(board().rmmod(), 0);
    EXPECT_EQ(board().interrupts().registrations().size(), 0u);
    EXPECT_FALSE(board().has_pwm_node(DEVICE_HDMI));
    EXPECT_FALSE(board().has_node("/dev/hdmi"));
    // The simulated kernel found nothing to complain of.
    for (const auto& line : board().kernel_log())
        EXPECT_THAT(line, Not(HasSubstr("simulated kernel"))) << line;
}

// A power-down that lands while a setter is between reading TX_CORE_CONTROL
// and writing it back would leave the output enabled while off.
TEST_F(DriverUnderLoad, APowerDownAmidSettingsLeavesTheOutputDisabled)
{
    run({std::begin(kSettings), std::end(kSettings)}, true);
    EXPECT_EQ(get_u32(HDMI_IOC_GET_POWERSTATUS), PWR_STATUS_OFF);
    EXPECT_EQ(regs().peek(TX_CORE_CONTROL) & TX_CORE_CONTROL_OUTPUT_ENABLE, 0u);
}

}  // namespace
