/*
 * Gives each driver test a simulated board of its own with the device open, and helpers to issue
 * commands and look at the register trace. The trace helpers all build on accesses(), which starts
 * at mark_, so what came before the mark is left out.
 */
#include "driver_fixture.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "lib/sys.h"

namespace test {

void PrintTo(const RegWrite& write, std::ostream* os)
{
    char text[40];
    std::snprintf(text, sizeof text, "{0x%08x := 0x%x}", write.addr, write.value);
    *os << text;
}

sim::BoardConfig test_config(bool power_on_boot)
{
    sim::BoardConfig config;
    config.power_on_boot = power_on_boot;
    return config;
}

DriverTest::DriverTest(sim::BoardConfig config) : board_(std::make_unique<sim::Board>(std::move(config)))
{
    // A failed open is not reported here; fd_ is then negative and the destructor skips the close.
    fd_ = sys::open("/dev/hdmi", O_RDWR);
    mark();
}

DriverTest::~DriverTest()
{
    // This runs before the member board_ is destroyed, so the board still exists when its
    // descriptor is closed.
    if (fd_ >= 0)
        sys::close(fd_);
}

int DriverTest::command(uint32_t cmd, uintptr_t arg)
{
    int result = sys::ioctl(fd_, cmd, arg);
    // Folds errno into the result, so a test can compare one value, such as -EFAULT.
    return result < 0 ? -errno : result;
}

uint32_t DriverTest::get_u32(uint32_t cmd)
{
    // Not zero, so that a command which succeeds without writing its result does not pass for one
    // that returned 0.
    uint32_t value = 0xDEADBEEF;
    EXPECT_EQ(command(cmd, &value), 0) << std::hex << cmd;
    return value;
}

std::vector<sim::MmioAccess> DriverTest::accesses() const
{
    auto trace = board_->registers().trace();
    return {trace.begin() + static_cast<long>(mark_), trace.end()};
}

std::vector<RegWrite> DriverTest::writes() const
{
    std::vector<RegWrite> out;
    for (const auto& access : accesses())
        if (access.write)
            out.push_back({access.addr, access.value});
    return out;
}

// In trace order with repeats kept, so a test can check a sequence written to one register.
std::vector<uint32_t> DriverTest::writes_to(uint32_t addr) const
{
    std::vector<uint32_t> out;
    for (const auto& access : accesses())
        if (access.write && access.addr == addr)
            out.push_back(access.value);
    return out;
}

// Reads count as well as writes.
bool DriverTest::touched(uint32_t addr) const
{
    for (const auto& access : accesses())
        if (access.addr == addr)
            return true;
    return false;
}

uintptr_t DriverTest::unmapped_address()
{
    // A page reserved with no access and kept: a page given back would be
    // reused by the next mapping (a thread's stack, the allocator), while
    // this one stays unreadable for the whole run.
    static uintptr_t address = [] {
        long page = sysconf(_SC_PAGESIZE);
        void* p = mmap(nullptr, static_cast<size_t>(page), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return reinterpret_cast<uintptr_t>(p);
    }();
    return address;
}

}  // namespace test
