// What the default sink receives when orvexa3 brings each of its modes up,
// as the board's dump reports it under "sink".
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include "process_runner.h"

#ifndef ORVEXA3_PATH
#error "the build gives the path of orvexa3"
#endif
#ifndef EDID_SAMPLES_DIR
#error "the build gives the directory of the sample EDIDs"
#endif

using namespace std::chrono_literals;

namespace {

// Each test runs the real program as a child process and judges it by the JSON file at dump_path_,
// which is read after the process has ended.
class Orvexa3Sink : public ::testing::Test {
protected:
    // The process id keeps test processes that run side by side from sharing a dump; tests within
    // one process reuse the path in turn.
    Orvexa3Sink() : dump_path_(::testing::TempDir() + "orvexa3-sink-" + std::to_string(getpid()) + ".json") {}
    ~Orvexa3Sink() override { unlink(dump_path_.c_str()); }

    // orvexa3 with args up to its parameter report, then SIGINT; the dump's "sink".
    nlohmann::json sink_of(const std::vector<std::string>& args)
    {
        test::Process process(ORVEXA3_PATH, args, {{"HDMI_SIM_DUMP", dump_path_}});
        // An EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a
        // value. After a timeout the process is still signalled and collected, so its output is
        // shown too.
        EXPECT_TRUE(process.wait_for_output("[VideoParms Info.]", 20s)) << "no report";
        process.signal(SIGINT);
        test::ProcessResult result = process.finish();
        EXPECT_EQ(result.exit_status, 0) << result.out << result.err;
        std::ifstream file(dump_path_);
        // An empty or missing file makes parse throw, which gtest reports as a failure of the
        // test.
        return nlohmann::json::parse(file)["sink"];
    }

    std::string dump_path_;
};

TEST_F(Orvexa3Sink, EveryModeReachesTheDefaultSinkWithoutAnError)
{
    for (const char* mode : {"hdmi", "dvi"})
        for (int index = 0; index < 15; ++index) {
            // The trace also labels failures raised inside sink_of, which could not otherwise be
            // told apart among the 30 runs.
            SCOPED_TRACE(std::string(mode) + " " + std::to_string(index));
            nlohmann::json sink = sink_of({mode, std::to_string(index)});
            // The std::string makes this a comparison of text; two char pointers would be compared
            // by address.
            EXPECT_EQ(sink["signal"], mode == std::string("hdmi") ? "HDMI" : "DVI");
            for (const auto& finding : sink["findings"])
                EXPECT_EQ(finding["severity"], "warning") << finding["text"];
        }
}

TEST_F(Orvexa3Sink, TheDumpDescribesThePixelRepeatedInterlacedMode)
{
    nlohmann::json sink = sink_of({"hdmi", "8"});  // 720x480i 60 Hz, 16:9
    // The whole object is compared, so an additional key or finding fails too. The 720 pixels are
    // sent twice, giving h_active 1440; a line is 1440 + 38 + 124 + 114 = 1716 clocks, about 15.7
    // kHz at 27020 kHz.
    nlohmann::json expected = nlohmann::json::parse(R"({
        "signal": "HDMI",
        "timing": {"h_active": 1440, "h_front": 38, "h_sync": 124, "h_back": 114,
                   "v_active": 480, "v_front": 4, "v_sync": 3, "v_back": 15,
                   "interlaced": true, "h_sync_positive": false, "v_sync_positive": false,
                   "pixel_repetition": 1, "pixel_clock_khz": 27020, "programmed": true},
        "avi": {"vic": 7, "colour_space": "RGB", "picture_aspect": "16:9", "quantisation": "limited",
                "checksum_ok": true},
        "audio": {"on": true, "acr_n": 6272, "sample_rate_hz": 44100, "channels": 2, "checksum_ok": true},
        "findings": [{"severity": "warning",
                      "text": "The display declares neither VIC 7 nor a detailed timing like it."}]
    })");
    EXPECT_EQ(sink, expected) << sink.dump(2);
}

// The board driven while orvexa3 runs: once the output is up, the display
// is replaced and the cable pulled through HDMI_SIM_CONTROL, with a bad
// line among the commands.
TEST_F(Orvexa3Sink, AControlFifoChangesTheBoardWhileTheProgramRuns)
{
    const std::string control = dump_path_ + ".control";
    ASSERT_EQ(mkfifo(control.c_str(), 0600), 0);
    test::Process process(ORVEXA3_PATH, {"auto", "auto"},
                          {{"HDMI_SIM_DUMP", dump_path_}, {"HDMI_SIM_CONTROL", control}});
    ASSERT_TRUE(process.wait_for_output("[VideoParms Info.]", 20s)) << "no report";
    // Opening a FIFO for writing blocks until a reader has it open, so returning from here also
    // shows that the program is listening.
    int writer = open(control.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    // The bad line stands in the middle: "cable 0" takes effect only if reading goes on after the
    // complaint.
    const std::string commands = "sink " EDID_SAMPLES_DIR "/dvi-monitor.hex\nplug\ncable 0\n";
    ASSERT_EQ(write(writer, commands.data(), commands.size()), ssize_t(commands.size()));
    close(writer);
    process.signal(SIGINT);
    test::ProcessResult result = process.finish();
    unlink(control.c_str());
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_THAT(result.err, ::testing::HasSubstr(control + ": line 2: unknown command 'plug'"));
    EXPECT_THAT(result.out, ::testing::Not(::testing::HasSubstr("plug")));

    std::ifstream file(dump_path_);
    nlohmann::json dump = nlohmann::json::parse(file);
    // One start, although the display was replaced during the run: the change of sink did not
    // bring the output up again.
    ASSERT_EQ(dump["starts"].size(), 1u);
    EXPECT_EQ(dump["starts"][0]["signal"], "HDMI");
    EXPECT_EQ(dump["starts"][0]["avi"]["vic"], 16);
    // Compared with an empty array because a missing key would read as null and must not pass for
    // "no findings".
    EXPECT_EQ(dump["starts"][0]["findings"], nlohmann::json::array());
    // The monitor now behind the cable has received nothing, and the cable is out.
    EXPECT_EQ(dump["sink"]["no_signal"], "no cable");
    EXPECT_EQ(dump["ddc"]["reads"], nlohmann::json::array());
}

}  // namespace
