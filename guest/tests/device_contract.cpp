// The device contract of kestrix in a real kernel, run inside the guest with
// kestrix and the board loaded: /dev/hdmi and its minor, power, a setter's
// effect in the register window, the errors for unknown numbers and bad
// arguments, the S/PDIF interrupt through the kernel's interrupt core, and
// unloading and reloading. One line per check:
//   guest-test NAME: ok | guest-test NAME: FAIL what
#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <sys/ioctl.h>
#include <sys/klog.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "guest/tests/guest_board.h"
#include "guest/tests/guest_report.h"
#include "modules/hdmi/hdmi.h"
#include "modules/hdmi/regs-hdmi.h"

using guest::kDevice;
using guest::kPowerControl;
using guest::kSpdifInterrupt;
using guest::load_kestrix;
using guest::register_value;
using guest::set_register;
using guest::unload_kestrix;
using guest_test::failures;
using guest_test::report;

namespace {

// The kernel's own record of the misc device, which comes and goes with its
// registration on every kernel, where the node in /dev may stay (a static
// /dev on kernels without devtmpfs).
const char* const kDeviceNumbers = "/sys/class/misc/hdmi/dev";
const char* const kPhyBus = "/dev/i2c-3";
const char* const kPhyRegisters = "/sys/kernel/debug/hdmi_board/phy";
constexpr uint16_t kPhyAddress = 0x38;
constexpr unsigned kMiscMajor = 10;
constexpr unsigned kHdmiMinor = 240;
// The power states HDMI_IOC_GET_POWERSTATUS reports.
constexpr uint32_t kPowerOff = 0;
constexpr uint32_t kPowerOn = 1;

// 0 needs its own text because expect_errno also describes a call that succeeded where an error
// was expected.
std::string errno_text(int error) { return error ? std::strerror(error) : "success"; }

// The answer of one command: 0, or the errno it failed with.
int command(int fd, unsigned long cmd, const volatile void* arg)
{
    // errno is read only after a failure, since a successful call leaves an older value in it.
    return ::ioctl(fd, cmd, arg) == 0 ? 0 : errno;
}

std::string expect_errno(int expected, int got)
{
    return got == expected ? "" : "expected " + errno_text(expected) + ", got " + errno_text(got);
}

uint32_t power_status(int fd)
{
    // Preset to a value that is neither kPowerOff nor kPowerOn, so a failed ioctl matches neither
    // expected state.
    uint32_t status = 0xFFFFFFFF;
    command(fd, HDMI_IOC_GET_POWERSTATUS, &status);
    return status;
}

std::string file_text(const char* path)
{
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Present: the kernel lists the device as 10:240 and its node is that
// character device. Gone: the kernel lists it no more, and opening the node
// fails (ENOENT where the node went with it, ENODEV where it stays).
void check_device_node(const std::string& name, bool present)
{
    bool listed = ::access(kDeviceNumbers, F_OK) == 0;
    if (!present) {
        int fd = ::open(kDevice, O_RDWR);
        int error = fd < 0 ? errno : 0;
        if (fd >= 0)
            ::close(fd);
        if (listed)
            report(name, std::string(kDeviceNumbers) + " still there");
        else
            report(name, error == ENOENT || error == ENODEV ? "" : std::string(kDevice) + " opens: " + errno_text(error));
        return;
    }
    struct stat st {};
    int error = ::stat(kDevice, &st) == 0 ? 0 : errno;
    if (!listed || file_text(kDeviceNumbers) != "10:240\n")
        report(name, std::string(kDeviceNumbers) + " does not read 10:240");
    else if (error)
        report(name, std::string(kDevice) + ": " + errno_text(error));
    else if (!S_ISCHR(st.st_mode) || major(st.st_rdev) != kMiscMajor || minor(st.st_rdev) != kHdmiMinor)
        report(name, "not the misc character device 10, 240");
    else
        report(name, "");
}

void check_power(int fd)
{
    // Must run before any power command, as it checks the state that loading alone leaves.
    report("power.OnAfterLoad", power_status(fd) == kPowerOn ? "" : "status " + std::to_string(power_status(fd)));

    uint32_t off = 0, on = 1;
    std::string failure;
    // The chain issues each command only if the steps before it passed, and failure names the
    // first step that did not. The reported status and the enable bit are checked separately, so a
    // driver that only remembers the state fails. On success the device is left powered for the
    // checks that follow.
    if (command(fd, HDMI_IOC_SET_POWERCONTROL, &off) != 0 || power_status(fd) != kPowerOff)
        failure = "power-down not reported off";
    else if (register_value(SOC_HDMI_CONTROL) & SOC_HDMI_CONTROL_ENABLE)
        failure = "SOC_HDMI_CONTROL still enabled after power-down";
    else if (command(fd, HDMI_IOC_SET_POWERCONTROL, &on) != 0 || power_status(fd) != kPowerOn)
        failure = "power-up not reported on";
    else if (!(register_value(SOC_HDMI_CONTROL) & SOC_HDMI_CONTROL_ENABLE))
        failure = "SOC_HDMI_CONTROL not enabled after power-up";
    report("power.DownAndUpAgain", failure);
}

// The power manager's requests reach the driver from outside its commands:
// off and on, each seen by the driver's own status and the transmitter's
// enable, and the status as the manager reads it.
void check_power_manager(int fd)
{
    auto request = [](const char* what) {
        std::ofstream control(kPowerControl);
        control << what << std::flush;
        return static_cast<bool>(control);
    };
    auto manager_status = [] {
        std::string status;
        std::ifstream(kPowerControl) >> status;
        return status;
    };
    auto enabled = [] { return (register_value(SOC_HDMI_CONTROL) & SOC_HDMI_CONTROL_ENABLE) != 0; };
    std::string failure;
    if (!request("off"))
        failure = "the power manager's off request failed";
    else if (power_status(fd) != kPowerOff || enabled())
        failure = "still powered after the power manager's off request";
    else if (manager_status() != "off")
        failure = "the power manager reads the status '" + manager_status() + "' after off";
    else if (!request("on") || power_status(fd) != kPowerOn || !enabled())
        failure = "not powered after the power manager's on request";
    else if (manager_status() != "on" || !request("status"))
        failure = "the power manager reads the status '" + manager_status() + "' after on";
    else if (request("7"))
        failure = "an unknown request was answered as done";
    report("power.OffAndOnThroughThePowerManager", failure);
}

void check_setter(int fd)
{
    // This setting is left in place on purpose: check_reload later expects RGB and a clear 4:2:2
    // bit, which proves something only if both differed before the unload.
    ColorSpace space = HDMI_CS_YCBCR422;
    int error = command(fd, HDMI_IOC_SET_COLORSPACE, &space);
    std::string failure;
    if (error)
        failure = "SET_COLORSPACE: " + errno_text(error);
    else if (!(register_value(TX_CORE_CONTROL) & TX_CORE_CONTROL_YCBCR422))
        failure = "TX_CORE_CONTROL without its YCbCr 4:2:2 bit";
    report("video.ColourSpaceReachesTheTransmitter", failure);
}

void check_unknown_numbers(int fd)
{
    // A valid argument, so that a refusal comes from the command number and not from a bad
    // pointer.
    uint32_t word = 0;
    const struct {
        const char* name;
        unsigned long cmd;
    } unknown[] = {
        {"UnusedIndexOfTheHdmiFamily", hdmi_ioc::none('h', 200)},
        {"UnusedIndexOfTheAudioFamily", hdmi_ioc::none('a', 200)},
        {"AnotherFamily", hdmi_ioc::write<uint32_t>('x', 0)},
    };
    for (const auto& c : unknown)
        report(std::string("commands.Unknown") + c.name, expect_errno(EINVAL, command(fd, c.cmd, &word)));
}

// A command whose argument cannot be copied answers EFAULT and changes
// nothing: in, out, and a page that straddles into an unmapped one.
void check_bad_arguments(int fd)
{
    long page = ::sysconf(_SC_PAGESIZE);
    // Two adjacent pages are mapped and the second is released again, which gives a known unmapped
    // address directly after usable memory.
    auto* pages = static_cast<char*>(::mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE,
                                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ::munmap(pages + page, page);
    // The straddling pointer starts 2 bytes before the hole: of the 4-byte power status, two bytes
    // are writable and two are not, so the copy faults midway.
    const struct {
        const char* name;
        const volatile void* arg;
    } pointers[] = {
        {"Null", nullptr},
        {"Unmapped", pages + page},
        {"Kernel", reinterpret_cast<void*>(0xC0008000)},
        {"StraddlingAPageEnd", pages + page - 2},
    };
    const struct {
        const char* name;
        unsigned long cmd;
    } commands[] = {
        {"SetColourSpace", HDMI_IOC_SET_COLORSPACE},
        {"GetPowerStatus", HDMI_IOC_GET_POWERSTATUS},
        {"GetVideoConfig", HDMI_IOC_GET_VIDEOCONFIG},
    };
    // Every command meets every pointer, 3 * 4 = 12 checks, with names such as
    // arguments.SetColourSpaceNullFaults.
    for (const auto& c : commands)
        for (const auto& p : pointers)
            report(std::string("arguments.") + c.name + p.name + "Faults", expect_errno(EFAULT, command(fd, c.cmd, p.arg)));
    ::munmap(pages, page);
}

// A combined transfer through i2c-dev (I2C_RDWR: the register pointer
// written, then a read) reaches the PHY with the flags i2c-dev sets, and
// reads what the board's listing of the PHY's first register says.
void check_phy_transfer()
{
    std::string failure;
    uint8_t reg = 0x01, value = 0;
    i2c_msg messages[] = {
        {kPhyAddress, 0, 1, &reg},
        {kPhyAddress, I2C_M_RD, 1, &value},
    };
    i2c_rdwr_ioctl_data transfer{messages, 2};
    unsigned listed = 0x100;
    std::ifstream(kPhyRegisters) >> std::hex >> listed;
    const int fd = ::open(kPhyBus, O_RDWR);
    if (fd < 0)
        failure = std::string(kPhyBus) + ": " + errno_text(errno);
    else if (::ioctl(fd, I2C_RDWR, &transfer) != 2)
        failure = "I2C_RDWR: " + errno_text(errno);
    else if (value != listed)
        failure = "read " + std::to_string(value) + ", the board lists " + std::to_string(listed);
    if (fd >= 0)
        ::close(fd);
    report("phy.CombinedTransferThroughI2cDev", failure);
}

// The count of the interrupt line named "hdmi" in /proc/interrupts, or -1
// without one.
long hdmi_interrupts()
{
    std::ifstream file("/proc/interrupts");
    std::string line;
    // The leading space makes the whole last word match, so a line ending in "xhdmi" is passed
    // over.
    const std::string name = " hdmi";
    while (std::getline(file, line)) {
        // The length test comes first because the subtraction is unsigned and would wrap on a
        // shorter line.
        if (line.size() < name.size() || line.compare(line.size() - name.size(), name.size(), name) != 0)
            continue;
        std::istringstream fields(line);
        std::string number;
        long count = -1;
        // The first field is the line number with its colon, the second the count of the first CPU
        // column: "45: 3 ... hdmi" gives 3.
        fields >> number >> count;
        return count;
    }
    return -1;
}

// The level of the last kernel log line holding text, or -1. The kernel's
// log buffer, as syslog(2) reads it on every kernel, holds lines of
// "<LEVEL>[TIME] TEXT" (the time where the kernel prints it).
int kernel_log_level(const std::string& text)
{
    // syslog(2)'s actions: read the whole buffer, the buffer's size.
    constexpr int kReadAll = 3;
    constexpr int kSizeBuffer = 10;
    int size = ::klogctl(kSizeBuffer, nullptr, 0);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 1 << 17);
    int length = ::klogctl(kReadAll, buffer.data(), static_cast<int>(buffer.size()));
    std::istringstream log(std::string(buffer.data(), length > 0 ? static_cast<size_t>(length) : 0));
    std::string line;
    int level = -1;
    while (std::getline(log, line))
        if (line.size() > 3 && line[0] == '<' && line[2] == '>' && line.find(text) != std::string::npos)
            level = line[1] - '0';
    return level;
}

// The receiver interrupts while no coding type is set: the handler, in hard
// interrupt context, says so at the info level (6).
void check_spdif_interrupt()
{
    long before = hdmi_interrupts();
    set_register(SPDIF_RX_IRQ_STATUS, 0x12);
    set_register(TX_IRQ_STATUS, TX_IRQ_STATUS_SPDIF);
    std::ofstream(kSpdifInterrupt) << "1\n";
    std::string failure;
    int level = kernel_log_level("<HDMISPDIF>\xe5Not Correct SPDIF CODING TYPE");
    if (before < 0 || hdmi_interrupts() != before + 1)
        failure = "the interrupt core counted " + std::to_string(hdmi_interrupts() - before) + " interrupts";
    else if (level != 6)
        failure = "the handler's message at level " + std::to_string(level) + ", not 6";
    report("interrupt.SpdifReachesTheHandler", failure);
    set_register(TX_IRQ_STATUS, 0);
    set_register(SPDIF_RX_IRQ_STATUS, 0);
}

void check_reload(int fd)
{
    report("module.StaysWhileTheDeviceIsOpen", expect_errno(EAGAIN, unload_kestrix()));
    ::close(fd);
    report("module.Unloads", expect_errno(0, unload_kestrix()));
    check_device_node("module.DeviceGoesOnUnload", false);
    report("module.InterruptGoesOnUnload", hdmi_interrupts() < 0 ? "" : "the hdmi interrupt is still requested");
    report("module.Reloads", expect_errno(0, load_kestrix()));
    check_device_node("module.DeviceComesBackOnReload", true);

    fd = ::open(kDevice, O_RDWR);
    HDMIVideoParameter video{};
    video.colorSpace = HDMI_CS_YCBCR444;
    std::string failure;
    if (fd < 0)
        failure = std::string("open: ") + errno_text(errno);
    else if (power_status(fd) != kPowerOn)
        failure = "not powered up after the reload";
    else if (command(fd, HDMI_IOC_GET_VIDEOCONFIG, &video) != 0 || video.colorSpace != HDMI_CS_RGB)
        failure = "the colour space set before the reload survived it";
    else if (register_value(TX_CORE_CONTROL) & TX_CORE_CONTROL_YCBCR422)
        failure = "the register window kept the YCbCr 4:2:2 bit";
    report("module.ReloadStartsFresh", failure);
    if (fd >= 0)
        ::close(fd);
}

}  // namespace

int main()
{
    check_device_node("device.AppearsOnLoadAsMinor240", true);
    int fd = ::open(kDevice, O_RDWR);
    if (fd < 0) {
        report("device.Opens", errno_text(errno));
        return 1;
    }
    check_power(fd);
    check_power_manager(fd);
    check_setter(fd);
    check_unknown_numbers(fd);
    check_bad_arguments(fd);
    check_spdif_interrupt();
    check_phy_transfer();
    check_reload(fd);
    return failures ? 1 : 0;
}
