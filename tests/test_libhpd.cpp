// The hot-plug monitor on the simulated board's "/dev/hpd".
#include "lib/hpd/libhpd.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "driver_fixture.h"
#include "lib/sys.h"
#include "sim/hotplug_line.h"

namespace {

using namespace std::chrono_literals;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Long enough for many watcher cycles, short enough to fail a hung test soon.
constexpr auto kPatience = 3s;

// The states a callback was given, on the watcher thread.
class Calls {
public:
    void add(int32_t state)
    {
        std::lock_guard lock(mutex_);
        states_.push_back(state);
        changed_.notify_all();
    }
    bool wait_for(size_t count)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kPatience, [&] { return states_.size() >= count; });
    }
    std::vector<int32_t> states() const
    {
        std::lock_guard lock(mutex_);
        return states_;
    }
    void clear()
    {
        std::lock_guard lock(mutex_);
        states_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<int32_t> states_;
};

Calls first_calls;
Calls second_calls;
void on_first(int32_t state) { first_calls.add(state); }
void on_second(int32_t state) { second_calls.add(state); }

// The threads of this process, by kernel id. ThreadSanitizer's runtime
// starts a thread of its own with the process's first: one started and
// joined before the first count has it there already. (Not elsewhere: under
// qemu-user a joined thread can still be listed for a moment.)
std::set<pid_t> threads()
{
#if defined(__SANITIZE_THREAD__)
    static const bool runtime_started = [] {
        std::thread([] {}).join();
        return true;
    }();
    (void)runtime_started;
#endif
    std::set<pid_t> ids;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(tasks))
            if (entry->d_name[0] != '.')
                ids.insert(static_cast<pid_t>(std::atoi(entry->d_name)));
        closedir(tasks);
    }
    return ids;
}

size_t thread_count() { return threads().size(); }

// The number the next descriptor of this process will get.
int lowest_free_fd()
{
    int fd = dup(0);
    close(fd);
    return fd;
}

sim::BoardConfig unplugged_board()
{
    sim::BoardConfig config = test::test_config();
    config.cable = false;
    return config;
}

// A board with the cable out. The registered callback outlives a test (it
// cannot be removed), so every test that watches registers its own.
class HotplugMonitor : public ::testing::Test {
protected:
    HotplugMonitor() : board_(unplugged_board())
    {
        first_calls.clear();
        second_calls.clear();
    }
    // Closing also ends a watcher a failed test left running.
    ~HotplugMonitor() override { HPDClose(); }

    void start_watching(HPDCallback callback)
    {
        ASSERT_EQ(HPDOpen(), 1);
        ASSERT_EQ(HPDSetCallback(callback), 1);
        ASSERT_EQ(HPDStart(), 1);
    }

    sim::Board board_;
};

TEST_F(HotplugMonitor, OpeningTwiceClosesTheFirstDescriptorAndLeavesOneOpen)
{
    CaptureStdout();
    EXPECT_EQ(HPDOpen(), 1);
    EXPECT_EQ(HPDOpen(), 1);
    EXPECT_EQ(GetCapturedStdout(), "opening /dev/hpd...\nclosing...\nopening /dev/hpd...\n");
    EXPECT_EQ(board_.hotplug().open_count(), 1u);

    CaptureStdout();
    EXPECT_EQ(HPDClose(), 1);
    EXPECT_EQ(GetCapturedStdout(), "closing...\n");
    EXPECT_EQ(board_.hotplug().open_count(), 0u);
}

TEST_F(HotplugMonitor, WithNothingOpenCloseIsSilentAndTheOthersAskForTheDevice)
{
    CaptureStdout();
    EXPECT_EQ(HPDClose(), 1);
    EXPECT_EQ(GetCapturedStdout(), "");

    ASSERT_EQ(HPDSetCallback(on_first), 1);
    CaptureStdout();
    EXPECT_EQ(HPDStart(), 0);
    EXPECT_EQ(HPDStop(), 0);
    EXPECT_EQ(HPDGetCableStatus(), 0);
    EXPECT_EQ(GetCapturedStdout(), "open device first!\nopen device first!\n");
}

TEST(HotplugMonitorMissing, AFailedOpenPrintsBothLinesAndLeavesTheDeviceClosed)
{
    sim::BoardConfig config = test::test_config();
    config.faults.set("hpd-missing");
    sim::Board board(config);
    CaptureStdout();
    EXPECT_EQ(HPDOpen(), 0);
    EXPECT_EQ(HPDClose(), 1);
    EXPECT_EQ(GetCapturedStdout(), "opening /dev/hpd...\nCan't open /dev/hpd!\n");
}

TEST_F(HotplugMonitor, TheCableStatusFollowsTheLine)
{
    ASSERT_EQ(HPDOpen(), 1);
    EXPECT_EQ(HPDGetCableStatus(), 0);
    board_.hotplug().set_cable(true);
    EXPECT_NE(HPDGetCableStatus(), 0);
    board_.hotplug().set_cable(false);
    EXPECT_EQ(HPDGetCableStatus(), 0);
}

TEST_F(HotplugMonitor, APlugWhileWatchingGivesOneCallbackWithAConnectedState)
{
    start_watching(on_first);
    board_.hotplug().set_cable(true);
    ASSERT_TRUE(first_calls.wait_for(1));
    EXPECT_EQ(HPDStop(), 1);
    std::vector<int32_t> states = first_calls.states();
    ASSERT_EQ(states.size(), 1u);
    EXPECT_NE(states[0], 0);
}

TEST_F(HotplugMonitor, ACallbackReplacedWhileWatchingGetsTheNextState)
{
    start_watching(on_first);
    board_.hotplug().set_cable(true);
    ASSERT_TRUE(first_calls.wait_for(1));

    EXPECT_EQ(HPDSetCallback(nullptr), 0);
    EXPECT_EQ(HPDSetCallback(on_second), 1);
    board_.hotplug().set_cable(false);
    ASSERT_TRUE(second_calls.wait_for(1));
    EXPECT_EQ(HPDStop(), 1);

    EXPECT_EQ(first_calls.states().size(), 1u);
    EXPECT_EQ(second_calls.states(), std::vector<int32_t>{0});
}

TEST_F(HotplugMonitor, AQuietLineCallsNothingAndAStopReturnsWithinAboutOneWait)
{
    start_watching(on_first);
    // Several 100 ms waits with nothing on the line.
    std::this_thread::sleep_for(350ms);

    auto begun = std::chrono::steady_clock::now();
    std::mutex mutex;
    std::condition_variable done;
    bool returned = false;
    int32_t answer = -1;
    std::thread stopper([&] {
        int32_t result = HPDStop();
        std::lock_guard lock(mutex);
        answer = result;
        returned = true;
        done.notify_all();
    });
    {
        std::unique_lock lock(mutex);
        if (!done.wait_for(lock, kPatience, [&] { return returned; })) {
            ADD_FAILURE() << "HPDStop still waits after " << kPatience.count() << " s";
            std::abort();  // the watcher cannot be ended any more
        }
    }
    stopper.join();
    EXPECT_EQ(answer, 1);
    // One wait of the watcher, with a margin for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - begun, 1s);
    EXPECT_TRUE(first_calls.states().empty());
}

TEST_F(HotplugMonitor, ASecondStopAnswersZeroSilently)
{
    start_watching(on_first);
    EXPECT_EQ(HPDStop(), 1);
    CaptureStdout();
    EXPECT_EQ(HPDStop(), 0);
    EXPECT_EQ(GetCapturedStdout(), "");
}

TEST_F(HotplugMonitor, AStartWhileWatchingIsRefusedWithoutASecondThread)
{
    size_t before = thread_count();
    start_watching(on_first);
    EXPECT_EQ(HPDStart(), 0);
    EXPECT_EQ(thread_count(), before + 1);
    EXPECT_EQ(HPDStop(), 1);
}

TEST_F(HotplugMonitor, ClosingWhileWatchingStopsTheWatcherFirst)
{
    start_watching(on_first);
    CaptureStdout();
    EXPECT_EQ(HPDClose(), 1);
    EXPECT_EQ(GetCapturedStdout(), "closing...\n");

    ASSERT_EQ(HPDOpen(), 1);
    EXPECT_EQ(HPDStop(), 0) << "no watcher is left running";
    board_.hotplug().set_cable(true);
    EXPECT_NE(HPDGetCableStatus(), 0);
    EXPECT_TRUE(first_calls.states().empty());
}

// Standard error goes to a pipe that never blocks the watcher, so a test can
// wait for what it printed.
class StderrPipe {
public:
    StderrPipe()
    {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            return;
        read_end_ = ends[0];
        write_end_ = ends[1];
        fcntl(read_end_, F_SETFL, O_NONBLOCK);
        fcntl(write_end_, F_SETFL, O_NONBLOCK);
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        dup2(write_end_, STDERR_FILENO);
    }
    ~StderrPipe()
    {
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        for (int fd : {saved_, read_end_, write_end_})
            close(fd);
    }
    bool ok() const { return saved_ >= 0; }

    // Waits until text has been written; false when it is not within the wait.
    bool wait_for(const std::string& text, std::chrono::milliseconds wait)
    {
        auto deadline = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < deadline) {
            char chunk[4096];
            ssize_t n = read(read_end_, chunk, sizeof chunk);
            if (n > 0)
                seen_.append(chunk, static_cast<size_t>(n));
            if (seen_.find(text) != std::string::npos)
                return true;
            if (n <= 0)
                std::this_thread::sleep_for(1ms);
        }
        return false;
    }

private:
    int read_end_ = -1;
    int write_end_ = -1;
    int saved_ = -1;
    std::string seen_;
};

void ignore_signal(int) {}

TEST_F(HotplugMonitor, AnInterruptedWaitIsReportedOnStandardErrorAndTheWatcherGoesOn)
{
    StderrPipe errors;
    ASSERT_TRUE(errors.ok());
    struct sigaction action = {};
    action.sa_handler = ignore_signal;
    sigemptyset(&action.sa_mask);
    struct sigaction previous = {};
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
    std::set<pid_t> before = threads();
    start_watching(on_first);
    std::vector<pid_t> started;
    for (pid_t id : threads())
        if (!before.count(id))
            started.push_back(id);
    ASSERT_EQ(started.size(), 1u);

    // The signal interrupts the watcher's wait whenever it arrives there, so
    // it is sent until it has.
    std::string expected = std::string("select(): ") + std::strerror(EINTR) + "\n";
    bool reported = false;
    for (int attempt = 0; attempt < 100 && !reported; ++attempt) {
        syscall(SYS_tgkill, getpid(), started[0], SIGUSR1);
        reported = errors.wait_for(expected, 30ms);
    }
    EXPECT_TRUE(reported);

    board_.hotplug().set_cable(true);
    EXPECT_TRUE(first_calls.wait_for(1));
    EXPECT_EQ(HPDStop(), 1);
    sigaction(SIGUSR1, &previous, nullptr);
}

TEST_F(HotplugMonitor, AFailedCloseIsReportedAndTheDeviceCountsAsClosed)
{
    // Captured first, so that the capture's file does not take the number
    // the device leaves free.
    CaptureStdout();
    int hpd = lowest_free_fd();
    EXPECT_EQ(HPDOpen(), 1);
    EXPECT_TRUE(board_.is_device_fd(hpd));
    EXPECT_EQ(sys::close(hpd), 0);  // the descriptor vanishes under the monitor
    EXPECT_EQ(HPDClose(), 0);
    EXPECT_EQ(HPDClose(), 1);
    EXPECT_EQ(GetCapturedStdout(), "opening /dev/hpd...\nclosing...\nclose() failed!\n");
}

// The callback cannot be removed, so this one needs a process of its own.
TEST(HotplugMonitorFresh, AStartBeforeACallbackIsRefusedSilentlyWithoutAThread)
{
    EXPECT_EXIT(
        {
            sim::Board board(test::test_config());
            bool opened = HPDOpen() == 1;
            size_t before = thread_count();
            CaptureStdout();
            int32_t started = HPDStart();
            int32_t stopped = HPDStop();
            std::string printed = GetCapturedStdout();
            size_t after = thread_count();
            std::cerr << "open " << opened << " start " << started << " stop " << stopped
                      << " printed '" << printed << "' threads " << before << "->" << after;
            std::_Exit(opened && started == 0 && stopped == 0 && printed.empty() && after == before ? 0
                                                                                                      : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
