// The board driven from a control file while a program runs: cable changes
// and new displays, from a regular file or a FIFO, carried out on the
// control's thread while the library's threads use the board.
#include <fcntl.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>

#include "driver_fixture.h"
#include "lib/edid/edid_file.h"
#include "lib/edid/libedid.h"
#include "lib/hpd/libhpd.h"
#include "output_capture.h"
#include "sim/board_config.h"
#include "sim/board_control.h"
#include "sim/ddc_bus.h"
#include "sim/hotplug_line.h"
#include "sim/sink_analyser.h"

#ifndef EDID_SAMPLES_DIR
#error "the build gives the directory of the sample EDIDs"
#endif

using namespace std::chrono_literals;
using ::testing::HasSubstr;

namespace {

// Writes cable, sink and wait commands to a control file, hands its path to a control over the
// fixture's board, then checks what the board, its hot-plug descriptor or the library reports.
// Commands take effect on another thread, so a test either polls with eventually() or calls
// finish() before it looks. With a FIFO the order is fixed: make the FIFO, start the control, open
// the Writer, and close the Writer before finish().
const std::string kTv = EDID_SAMPLES_DIR "/hdmi-tv-1080p.hex";
const std::string kDvi = EDID_SAMPLES_DIR "/dvi-monitor.hex";
// Bounds the polling in eventually(), and is also the limit under which finish() must cut short an
// hour's wait.
constexpr auto kPatience = 3s;

class BoardControlTest : public ::testing::Test {
protected:
    BoardControlTest()
    {
        // mkdtemp replaces the X's in place, so the pattern has to be a writable array; dir_ then
        // copies the resulting name before the array goes out of scope.
        char pattern[] = "/tmp/board-control-XXXXXX";
        dir_ = mkdtemp(pattern);
    }
    ~BoardControlTest() override { std::filesystem::remove_all(dir_); }

    std::string file(const std::string& name, const std::string& content)
    {
        std::string path = dir_ + "/" + name;
        // The temporary stream is flushed and closed at the end of this statement, so the content
        // is complete before a control can open the path.
        std::ofstream(path) << content;
        return path;
    }
    std::string fifo()
    {
        std::string path = dir_ + "/control";
        // EXPECT rather than ASSERT, because ASSERT returns nothing and cannot be used in a
        // function with a return value.
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
        return path;
    }
    // Until the condition holds, or the patience runs out.
    template <class Condition>
    static bool eventually(Condition condition)
    {
        for (auto until = std::chrono::steady_clock::now() + kPatience; std::chrono::steady_clock::now() < until;
             std::this_thread::sleep_for(1ms))
            if (condition())
                return true;
        // One last look after the deadline, so a condition met during the final sleep, or while
        // this thread was held up, still counts.
        return condition();
    }

    sim::Board board_{test::test_config()};
    std::string dir_;
};

// A FIFO's writer: opened once the control reads it, bytes written as asked.
class Writer {
public:
    // Opening a FIFO for writing blocks until it has a reader, so a Writer made before its control
    // would hang the test.
    explicit Writer(const std::string& path) : fd_(::open(path.c_str(), O_WRONLY | O_CLOEXEC)) {}
    ~Writer() { close(); }
    void write(const std::string& text) { ASSERT_EQ(::write(fd_, text.data(), text.size()), ssize_t(text.size())); }
    void close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        // Makes a second close harmless: the destructor would otherwise close a number that may by
        // then belong to another descriptor.
        fd_ = -1;
    }

private:
    int fd_;
};

TEST_F(BoardControlTest, ARegularFileIsCarriedOutInOrderToItsEnd)
{
    // The content also covers a comment, an empty line, spaces around a command and a last line
    // with no newline.
    sim::BoardControl control(board_, file("commands", "# a new display, then the cable out\n"
                                                      "\n"
                                                      "sink " + kDvi + "\n"
                                                      "  wait 5  \n"
                                                      "cable 0"));
    // The cable command is last in the file, so once it shows, the lines before it have had their
    // turn.
    ASSERT_TRUE(eventually([&] { return !board_.hotplug().cable(); }));
    control.finish();
    EXPECT_FALSE(board_.sink_analyser().sink().hdmi);
    EXPECT_EQ(board_.config().edid, edid_file::load_edid_file(kDvi));
    EXPECT_TRUE(board_.ddc().reads().empty()) << "the new display's memory has not been read";
}

TEST_F(BoardControlTest, AWaitHoldsBackTheNextCommandUntilTheRunEnds)
{
    // Taken before the control exists, so the measured time cannot come out shorter than the wait
    // itself.
    auto begun = std::chrono::steady_clock::now();
    sim::BoardControl control(board_, file("commands", "wait 200\ncable 0\n"));
    ASSERT_TRUE(eventually([&] { return !board_.hotplug().cable(); }));
    EXPECT_GE(std::chrono::steady_clock::now() - begun, 200ms);

    // At the end of the run the rest is carried out at once.
    sim::BoardControl ending(board_, file("more", "wait 3600000\ncable 1\n"));
    // Restarted here so that the first control's 200 ms are not counted. The wait of 3600000 ms is
    // an hour, so finishing within three seconds shows that it was interrupted.
    begun = std::chrono::steady_clock::now();
    ending.finish();
    EXPECT_LT(std::chrono::steady_clock::now() - begun, kPatience);
    EXPECT_TRUE(board_.hotplug().cable());
}

TEST_F(BoardControlTest, BadLinesAreNamedOnStandardErrorAndSkipped)
{
    const std::string not_edid = file("notes.txt", "not an EDID\n");
    // The position in this array plus one is the line number expected below. The values sit just
    // past the rules: 3600001 is one above the longest wait, and 5000 characters exceed the
    // 4096-byte line limit.
    const std::string lines[] = {
        "cable 2",      "cable",           "wait -5",         "wait 10x",  "wait 3600001", "sink",
        "sink " + dir_, "sink " + not_edid, "sink " + dir_ + "/missing.hex", "plug 1", std::string(5000, 'x'),
    };
    std::string commands;
    for (const std::string& line : lines)
        commands += line + "\n";
    commands += "cable 0\n";
    // Capturing starts before the control does and ends after the inner block has destroyed it, so
    // messages from its thread fall inside the capture.
    test::OutputCapture capture;
    {
        sim::BoardControl control(board_, file("commands", commands));
        control.finish();
    }
    test::Output output = capture.finish();
    EXPECT_EQ(output.out, "");
    const std::string expected[] = {
        "line 1: usage: cable 0|1",
        "line 2: usage: cable 0|1",
        "line 3: usage: wait MS (0 to 3600000)",
        "line 4: usage: wait MS (0 to 3600000)",
        "line 5: usage: wait MS (0 to 3600000)",
        "line 6: usage: sink FILE",
        "line 7: " + dir_ + " is not a regular file",
        "line 8: ",
        "line 9: cannot read " + dir_ + "/missing.hex: No such file or directory",
        "line 10: unknown command 'plug' (cable 0|1, sink FILE, wait MS)",
        "line 11: longer than 4096 bytes",
    };
    for (const std::string& message : expected)
        EXPECT_THAT(output.err, HasSubstr("simulated board: HDMI_SIM_CONTROL " + dir_ + "/commands: " + message));
    EXPECT_THAT(output.err, ::testing::Not(HasSubstr("line 12")));
    EXPECT_FALSE(board_.hotplug().cable()) << "the good line after them is carried out";
    EXPECT_TRUE(board_.sink_analyser().sink().hdmi) << "no bad sink line changed the display";
}

TEST_F(BoardControlTest, AControlFileThatCannotBeOpenedIsABoardSettingError)
{
    EXPECT_THROW(sim::BoardControl(board_, dir_ + "/missing"), sim::ConfigError);
}

// As a real plug does, a change marks "/dev/hpd" readable under select.
TEST_F(BoardControlTest, AFifoIsCarriedOutAsItsWriterWritesAndWakesHotPlugDetect)
{
    const std::string path = fifo();
    sim::BoardControl control(board_, path);
    Writer writer(path);
    int hpd = board_.open("/dev/hpd", O_RDONLY);
    ASSERT_GE(hpd, 0);
    // select changes its set and may change its timeout, so both are built anew on each call. The
    // timeout turns a missed wake into a failure instead of a hang, and the initial -1 keeps a
    // failed read from passing for a cable state.
    auto state_after_wake = [&] {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(hpd, &readable);
        timeval patience{3, 0};
        EXPECT_EQ(select(hpd + 1, &readable, nullptr, nullptr, &patience), 1);
        int32_t state = -1;
        EXPECT_EQ(board_.read(hpd, &state, sizeof state), ssize_t(sizeof state));
        return state;
    };

    writer.write("cable 0\n");
    EXPECT_EQ(state_after_wake(), 0);
    writer.write("sink " + kDvi + "\n");
    // Unplugged and plugged again: the descriptor wakes until it reads the plug.
    bool plugged = false;
    // The first wake may read 0 and the second 1, or both changes may precede the first read,
    // which then gives 1 at once. Stopping at 1 avoids waiting for a wake that would not come.
    for (int wakes = 0; wakes < 2 && !plugged; ++wakes)
        plugged = state_after_wake() == 1;
    EXPECT_TRUE(plugged);
    EXPECT_FALSE(board_.sink_analyser().sink().hdmi);
    writer.close();
    control.finish();
    board_.close(hpd);
}

// The library's hot-plug watcher reads "/dev/hpd" and the program reads the
// display's EDID while the control changes cable and display.
TEST_F(BoardControlTest, CableAndDisplayChangeWhileTheLibraryReadsThem)
{
    const std::string path = fifo();
    sim::BoardControl control(board_, path);
    Writer writer(path);

    // Static, so that the callback, a lambda without captures, can reach them. They outlive a run
    // of the test, hence the clear before the callback is set.
    static std::mutex mutex;
    static std::vector<int32_t> states;
    states.clear();
    test::OutputCapture opening;
    ASSERT_EQ(HPDOpen(), 1);
    ASSERT_EQ(HPDSetCallback([](int32_t state) {
                  std::lock_guard lock(mutex);
                  states.push_back(state);
              }),
              1);
    ASSERT_EQ(HPDStart(), 1);
    ASSERT_EQ(EDIDOpen(), 1);
    opening.finish();

    std::atomic<bool> done{false};
    // Results are ignored here, since a read may fall while the cable is out or the display is
    // being changed; the read after the join is the one checked.
    std::thread reader([&] {
        uint8_t block[128];
        while (!done) {
            EDIDReset();
            EDIDReadBlock(0, block);
        }
    });
    std::string commands;
    // Even rounds plug in the DVI monitor and odd ones the television, so round 19 leaves the
    // television connected, as the final checks expect.
    for (int i = 0; i < 20; ++i)
        commands += "sink " + (i % 2 ? kTv : kDvi) + "\ncable 0\ncable 1\n";
    // What the library prints of its reads is not looked at; what the
    // sanitizers say on standard error is.
    ::testing::internal::CaptureStdout();
    writer.write(commands);
    writer.close();
    // Finishing before done is set keeps the reader running through the whole series of changes.
    control.finish();
    done = true;
    reader.join();
    ::testing::internal::GetCapturedStdout();
    // The callback runs on the library's thread and may report the last plug after finish() has
    // returned, so the state is polled under the mutex.
    EXPECT_TRUE(eventually([] {
        std::lock_guard lock(mutex);
        return !states.empty() && states.back() == 1;
    }));
    {
        test::OutputCapture quiet;
        HPDStop();
        HPDClose();
        // The reader may have left a block from an earlier display behind, so the library is reset
        // before the read that is compared.
        EDIDReset();
        uint8_t block[128];
        ASSERT_EQ(EDIDReadBlock(0, block), 1);
        EXPECT_TRUE(std::equal(block, block + 128, edid_file::load_edid_file(kTv).begin()))
            << "the last display's EDID";
        EDIDClose();
    }
}

}  // namespace
