// Every platform operation of a run of orvexa3 failed in turn: each run must
// end as the test program's failure table has it for that failure (or run
// normally where the failed operation's result is ignored), never crash,
// hang or leave an invalid dump; and the driver, reloaded after the run,
// must come up clean.
#include <signal.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "case_name.h"
#include "modules/hdmi/audio.h"
#include "modules/hdmi/hdmi.h"
#include "process_runner.h"

using namespace std::chrono_literals;

namespace {

const std::string kVideoFailed = "fail to set video mode!!\n";
const std::string kAudioFailed = "fail to set audio mode!!\n";
const std::string kStartFailed = "fail to start hdmi!!\n";
const std::string kOpenFailed = "fail to open hdmi!!\n";

struct Sweep {
    const char* name;
    std::vector<std::string> args;
    const char* sink;  // a sample of data/edid
};

void PrintTo(const Sweep& sweep, std::ostream* os) { *os << sweep.name; }

// How a run may end: exit 0 after the normal stop, or 255 with stdout
// ending in one of the failure texts.
struct Outcome {
    bool normal;
    std::vector<std::string> failures;
};

const std::string kCableNotConnected = "HDMI Cable is not connected.. Please Check it..\nclosing...\n";

// What failing one operation of a kind must lead to. User copies serve
// every command and the device nodes' reads, so their failure ends in
// whichever step the command or the node belongs to (or in nothing where its
// result is ignored).
Outcome expected(const std::string& kind, bool hdmi_mode)
{
    std::vector<std::string> command_failures = {kVideoFailed, kStartFailed};
    if (hdmi_mode)
        command_failures.push_back(kAudioFailed);
    if (kind == "copy-to-user")
        command_failures.push_back(kCableNotConnected);  // the cable state read from "/dev/hpd"
    static const std::map<std::string, Outcome> fixed = {
        {"ddc-transfer", {true, {}}},  // the EDID's result is ignored: fallback mode
        {"phy-transfer", {false, {kVideoFailed}}},
        {"irq-request", {false, {kOpenFailed}}},  // the failed power-up removes "/dev/hdmi"
        {"misc-register", {false, {kOpenFailed}}},
        {"fb-request", {true, {}}},
        {"hpd-read", {false, {kCableNotConnected}}},
        {"open-hdmi", {false, {kOpenFailed}}},
        {"open-hpd", {false, {"Can't open /dev/hpd!\nHPD Driver Open Fail..\n"}}},
        {"open-ddc", {false, {"Cannot open I2C_DDC : /dev/i2c-ddc \n\nFail to Open EDID\n"}}},
        {"open-i2c3", {false, {"Cannot open I2C_IIC : /dev/i2c-3 \n\n" + kVideoFailed}}},
        {"open-fb", {true, {}}},
    };
    if (kind == "copy-from-user" || kind == "copy-to-user")
        return {true, command_failures};
    return fixed.at(kind);
}

// A "/dev/hdmi" command that failed (a user copy of its argument) belongs to
// one step of the run, which says how the run must end.
Outcome outcome_of_failed_command(uint32_t cmd)
{
    switch (cmd) {
    case HDMI_IOC_SET_HDMIMODE:    // result ignored
    case HDMI_IOC_GET_PHYSTATUS:   // a failed poll ends the wait for the PHY
    case HDMI_IOC_GET_VIDEOCONFIG:  // the report's gate
    case AUDIO_IOC_GET_INPUTPORT:   // the audio report's gate
    case AUDIO_IOC_GET_SAMPLEFREQ:
    case AUDIO_IOC_GET_CODINGTYPE:
    case AUDIO_IOC_GET_CHANNELNUM:
    case AUDIO_IOC_GET_FORMATCODE:
    case AUDIO_IOC_GET_LPCMWORDLEN:
    case AUDIO_IOC_GET_I2SPARAMETER:
    case HDMI_IOC_GET_AUDIOPACKETTYPE:
    case HDMI_IOC_GET_SPEAKERALLOC:
    case HDMI_IOC_GET_AUDIOCHANNELNUM:
    case HDMI_IOC_GET_AUDIOSAMPLEFREQ:
        return {true, {}};
    case HDMI_IOC_START:  // HDMIStart and HDMIStop
    case HDMI_IOC_STOP:
        return {true, {kStartFailed}};
    case HDMI_IOC_SET_LCDCTIMING:
    case HDMI_IOC_SET_PIXELASPECTRATIO:
    case HDMI_IOC_SET_VIDEOMODE:
    case HDMI_IOC_SET_VIDEOFORMAT:
    case HDMI_IOC_SET_COLORSPACE:
    case HDMI_IOC_SET_COLORDEPTH:
    case HDMI_IOC_SET_PIXELLIMIT:
        return {false, {kVideoFailed}};
    default:  // the audio set-up
        return {false, {kAudioFailed}};
    }
}

std::string without_interrupt_lines(std::string out)
{
    const std::string line = "sighandler\n";
    for (size_t at; (at = out.find(line)) != std::string::npos;)
        out.erase(at, line.size());
    return out;
}

struct RunResult {
    std::string faults;
    test::ProcessResult result;
    bool hung = false;
    nlohmann::json dump;  // null when missing or invalid
};

class FailEveryOperation : public ::testing::TestWithParam<Sweep> {
protected:
    // One run of orvexa3 with faults: interrupted as soon as it prints (its
    // interrupt handler is in place by then), so a run that gets through
    // skips the wait and stops at once.
    RunResult launch(const std::string& faults, const std::string& dump_path) const
    {
        const Sweep& sweep = GetParam();
        RunResult run{faults, {}, false, nullptr};
        test::Process process(ORVEXA3_PATH, sweep.args,
                              {{"HDMI_SIM_EDID", std::string(EDID_SAMPLES_DIR) + "/" + sweep.sink},
                               {"HDMI_SIM_FAULTS", faults},
                               {"HDMI_SIM_DUMP", dump_path}});
        process.wait_for_output("\n", 20s);
        process.signal(SIGINT);
        if (!process.wait_for_end(20s)) {
            run.hung = true;
            process.signal(SIGKILL);
        }
        run.result = process.finish();
        std::ifstream file(dump_path);
        run.dump = nlohmann::json::parse(file, nullptr, false);
        std::filesystem::remove(dump_path);
        return run;
    }

    std::string dump_path(size_t worker) const
    {
        return ::testing::TempDir() + "fail-sweep-" + std::to_string(getpid()) + "-" + std::to_string(worker) + ".json";
    }

    static void check_common(const RunResult& run)
    {
        SCOPED_TRACE(run.faults);
        ASSERT_FALSE(run.hung) << "no end within 20 s";
        EXPECT_TRUE(run.result.exit_status == 0 || run.result.exit_status == 255)
            << "status " << run.result.exit_status << "\n" << run.result.err;
        for (const char* report : {"Sanitizer", "runtime error"})
            EXPECT_THAT(run.result.err, ::testing::Not(::testing::HasSubstr(report)));
        ASSERT_TRUE(run.dump.is_object()) << "no valid dump";
        for (const char* key : {"registers", "mmio", "kernel_log", "hdmi_commands", "operations", "reload"})
            EXPECT_TRUE(run.dump.contains(key)) << key;
        for (const auto& line : run.dump["kernel_log"])
            EXPECT_THAT(line.get<std::string>(), ::testing::Not(::testing::HasSubstr("where no register is")));
        const nlohmann::json& reload = run.dump["reload"];
        EXPECT_EQ(reload["unload_log"], nlohmann::json::array()) << "the unload had something to say";
        EXPECT_EQ(reload["left_registered"], nlohmann::json::array());
        EXPECT_EQ(reload["insmod"], 0);
        EXPECT_EQ(reload["power_on"], 0);
        EXPECT_EQ(reload["powered"], true);
    }
};

TEST_P(FailEveryOperation, EndsAsTheFailureTableSays)
{
    RunResult clean = launch("", dump_path(0));
    ASSERT_NO_FATAL_FAILURE(check_common(clean));
    ASSERT_EQ(clean.result.exit_status, 0) << clean.result.out;
    const bool hdmi_mode = clean.result.out.find("[AideoParms Info.]") != std::string::npos;

    struct Job {
        std::string kind;
        unsigned long n;
    };
    std::vector<Job> jobs;
    for (const auto& [kind, count] : clean.dump["operations"].items())
        for (unsigned long n = 1; n <= count.get<unsigned long>(); ++n)
            jobs.push_back({kind, n});
    ASSERT_GT(jobs.size(), 0u);

    // The runs wait on the board's delays more than they compute: several
    // at a time.
    std::vector<RunResult> runs(jobs.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    const size_t width = std::max(4u, 2 * std::thread::hardware_concurrency());
    for (size_t w = 0; w < width; ++w)
        workers.emplace_back([&, w] {
            for (size_t i; (i = next++) < jobs.size();)
                runs[i] = launch("fail-nth=" + jobs[i].kind + ":" + std::to_string(jobs[i].n), dump_path(w + 1));
        });
    for (std::thread& worker : workers)
        worker.join();

    for (size_t i = 0; i < jobs.size(); ++i) {
        const RunResult& r = runs[i];
        check_common(r);
        if (r.hung || !r.dump.is_object())
            continue;  // check_common has said why; there is nothing to read
        SCOPED_TRACE(r.faults);
        EXPECT_EQ(r.dump["operations"][jobs[i].kind].get<unsigned long>() >= jobs[i].n, true)
            << "the failed operation took place";
        Outcome outcome = expected(jobs[i].kind, hdmi_mode);
        for (const auto& command : r.dump["hdmi_commands"])
            if (command["result"] == -EFAULT) {
                outcome = outcome_of_failed_command(
                    static_cast<uint32_t>(std::stoul(command["cmd"].get<std::string>(), nullptr, 16)));
                break;
            }
        const std::string out = without_interrupt_lines(r.result.out);
        if (r.result.exit_status == 0) {
            EXPECT_TRUE(outcome.normal) << "ran normally:\n" << out;
            continue;
        }
        bool told = false;
        for (const std::string& failure : outcome.failures)
            told = told || out.ends_with(failure);
        EXPECT_TRUE(told) << "ended with 255 after:\n" << out.substr(out.size() > 300 ? out.size() - 300 : 0);
    }
    std::printf("%zu runs with one failed operation each\n", jobs.size());
}

INSTANTIATE_TEST_SUITE_P(
    Runs, FailEveryOperation,
    ::testing::Values(Sweep{"HdmiAutoOnHdmiTv", {"hdmi", "auto"}, "hdmi-tv-1080p.hex"},
                      Sweep{"Dvi0OnHdmiTv", {"dvi", "0"}, "hdmi-tv-1080p.hex"},
                      Sweep{"Hdmi13SpdifOnHdmiTv", {"hdmi", "13", "spdif"}, "hdmi-tv-1080p.hex"},
                      Sweep{"AutoAutoOnHdmiTv", {"auto", "auto"}, "hdmi-tv-1080p.hex"},
                      Sweep{"HdmiAutoOnDviMonitor", {"hdmi", "auto"}, "dvi-monitor.hex"},
                      Sweep{"Dvi0OnDviMonitor", {"dvi", "0"}, "dvi-monitor.hex"},
                      Sweep{"Hdmi13SpdifOnDviMonitor", {"hdmi", "13", "spdif"}, "dvi-monitor.hex"},
                      Sweep{"AutoAutoOnDviMonitor", {"auto", "auto"}, "dvi-monitor.hex"}),
    test::CaseName());

}  // namespace
