// A stress of kestrix in a real kernel, run inside the debug guest with the
// kernel's fault finders on: for a bounded time, processes at once
//   - send random commands (of the command table, with one field changed, or
//     any number) with random records and with null, unmapped, kernel and
//     page-straddling pointers, opening and closing the device in storms;
//   - power the device off and on and ask its status through the emulated
//     power manager's debugfs control, which calls the driver from outside
//     its commands;
//   - raise the S/PDIF interrupt and drop and raise the cable;
// while this one tries to unload and reload the module. The kernel's
// reports go to the console; this prints the count of each operation and
// fails when a command was answered with an error the driver does not give,
// or when a kind of operation never happened.
//   stress SECONDS
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "guest_board.h"
#include "modules/hdmi/commands.h"

namespace {

using guest::control;
using guest::kCable;
using guest::kDevice;
using guest::kPowerControl;
using guest::kSpdifInterrupt;

// Counted across the processes, in memory they share.
struct Counts {
    std::atomic<long> commands, opens, transitions, interrupts, cable_changes;
    std::atomic<long> reload_attempts, reloads;
    std::atomic<long> wrong_answers;
    // Set while the module is unloaded and loaded again: the others keep
    // nothing of it open meanwhile, so that the unload can happen.
    std::atomic<bool> reloading;
};
static_assert(std::atomic<long>::is_always_lock_free);

Counts* counts;

using Clock = std::chrono::steady_clock;

// The pointers a command is handed besides a record of its own: a page
// whose successor is unmapped gives the unmapped and the straddling ones.
struct BadPointers {
    BadPointers()
    {
        const long page = ::sysconf(_SC_PAGESIZE);
        auto* pages = static_cast<char*>(
            ::mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        ::munmap(pages + page, page);
        unmapped = pages + page;
        straddling = pages + page - 2;
    }
    void* unmapped;
    void* straddling;
    void* const kernel = reinterpret_cast<void*>(0xC0008000);
};

uint32_t random_command(std::mt19937& random)
{
    const uint32_t known = kHdmiCommands[random() % kHdmiCommandCount].number;
    switch (random() % 4) {
    case 0:
        return known ^ (1u << (random() % 32));  // one field changed
    case 1:
        return static_cast<uint32_t>(random());
    default:
        return known;
    }
}

// Storms of commands, each storm on a freshly opened device.
void send_commands(std::mt19937 random, Clock::time_point end)
{
    const BadPointers bad;
    unsigned char record[1 << hdmi_ioc::kSizeBits];
    while (Clock::now() < end) {
        const int fd = counts->reloading ? -1 : ::open(kDevice, O_RDWR);
        if (fd < 0) {
            ::usleep(1000);  // being reloaded
            continue;
        }
        ++counts->opens;
        for (unsigned n = random() % 64; n > 0 && !counts->reloading; --n) {
            void* const pointers[] = {record, record, record, nullptr, bad.unmapped, bad.kernel, bad.straddling};
            void* arg = pointers[random() % std::size(pointers)];
            for (unsigned char& byte : record)
                byte = static_cast<unsigned char>(random() % 4 == 0 ? random() : random() % 4);
            const int error = ::ioctl(fd, random_command(random), arg) == 0 ? 0 : errno;
            ++counts->commands;
            if (error != 0 && !guest::driver_error(error)) {
                std::printf("guest-stress: a command answered %s\n", std::strerror(error));
                ++counts->wrong_answers;
            }
        }
        ::close(fd);
    }
}

void power_transitions(std::mt19937 random, Clock::time_point end)
{
    static const char* const kRequests[] = {"off\n", "on\n", "status\n"};
    while (Clock::now() < end) {
        if (!counts->reloading && control(kPowerControl, kRequests[random() % std::size(kRequests)]))
            ++counts->transitions;
        ::usleep(random() % 2000);
    }
}

void interrupts_and_cable(std::mt19937 random, Clock::time_point end)
{
    while (Clock::now() < end) {
        if (random() % 8 == 0) {
            if (control(kCable, random() % 2 ? "1\n" : "0\n"))
                ++counts->cable_changes;
        } else if (!counts->reloading && control(kSpdifInterrupt, "1\n")) {
            ++counts->interrupts;
        }
        ::usleep(random() % 2000);
    }
}

bool unload()
{
    ++counts->reload_attempts;
    return guest::unload_kestrix() == 0;
}

// An unload in the middle of the others' work (it fails while one of them
// has a file of the module open), then one while they hold off, and the
// module loaded again at once.
void reload_attempts(std::mt19937 random, Clock::time_point end)
{
    while (Clock::now() < end) {
        ::usleep(100000 + random() % 200000);
        bool unloaded = unload();
        if (!unloaded) {
            counts->reloading = true;
            ::usleep(20000);
            unloaded = unload();
        }
        if (unloaded) {
            if (const int error = guest::load_kestrix(); error != 0) {
                std::printf("guest-stress: reload failed: %s\n", std::strerror(error));
                ++counts->wrong_answers;
                counts->reloading = false;
                return;
            }
            ++counts->reloads;
        }
        counts->reloading = false;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: stress SECONDS\n");
        return 2;
    }
    const auto end = Clock::now() + std::chrono::seconds(std::atoi(argv[1]));
    counts = new (::mmap(nullptr, sizeof(Counts), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0)) Counts{};

    using Work = void (*)(std::mt19937, Clock::time_point);
    const Work workers[] = {send_commands, send_commands, send_commands, power_transitions, interrupts_and_cable};
    std::vector<pid_t> children;
    unsigned seed = static_cast<unsigned>(::getpid());
    for (Work work : workers) {
        const std::mt19937 random(++seed);
        const pid_t pid = ::fork();
        if (pid == 0) {
            work(random, end);
            std::fflush(stdout);
            ::_exit(0);
        }
        children.push_back(pid);
    }
    reload_attempts(std::mt19937(++seed), end);
    bool children_ok = true;
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        children_ok = children_ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    // The module as it boots, for what runs after.
    if (::access(kDevice, F_OK) != 0)
        guest::load_kestrix();

    const Counts& c = *counts;
    std::printf("guest-stress: commands %ld opens %ld power-transitions %ld interrupts %ld cable-changes %ld "
                "reload-attempts %ld reloads %ld\n",
                c.commands.load(), c.opens.load(), c.transitions.load(), c.interrupts.load(),
                c.cable_changes.load(), c.reload_attempts.load(), c.reloads.load());
    const bool every_kind = c.commands && c.opens && c.transitions && c.interrupts && c.cable_changes &&
                            c.reload_attempts && c.reloads;
    if (!every_kind)
        std::printf("guest-stress: a kind of operation never happened\n");
    return children_ok && every_kind && c.wrong_answers == 0 ? 0 : 1;
}
