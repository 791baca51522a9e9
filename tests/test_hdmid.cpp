// hdmid run as a process on a board from the environment: its events on
// standard output, its status file, its exit status, and what it sent and
// read, from the board's dump.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include "edid_builder.h"
#include "modules/hdmi/hdmi.h"
#include "process_runner.h"

#ifndef HDMID_PATH
#error "the build gives the path of hdmid"
#endif

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using namespace std::chrono_literals;

namespace {

// Defined before the paths built from it, since the constants of one file are initialised in the
// order they are written.
const std::string kSamples = EDID_SAMPLES_DIR;
const std::string kTelevision = kSamples + "/hdmi-tv-1080p.hex";
const std::string kDviMonitor = kSamples + "/dvi-monitor.hex";
const std::string kTelevision720p = kSamples + "/hdmi-tv-720p.hex";

// Gives a command's number in the form the fault setting takes, with the 0x in front.
std::string hex(uint32_t number)
{
    std::ostringstream text;
    text << "0x" << std::hex << number;
    return text.str();
}

// Parsing throws on a line that is not JSON, so this also checks that standard output carries
// nothing but events.
std::vector<nlohmann::json> events(const std::string& out)
{
    std::vector<nlohmann::json> all;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        all.push_back(nlohmann::json::parse(line));
    return all;
}

// Runs hdmid against a simulated board and reads back what the board recorded. The process id in
// the file names keeps test processes running side by side apart. Runs within one test share the
// dump path, so dump() tells of the latest run that wrote it.
class Hdmid : public ::testing::Test {
protected:
    Hdmid()
        : dump_path_(::testing::TempDir() + "hdmid-dump-" + std::to_string(getpid()) + ".json"),
          scratch_(::testing::TempDir() + "hdmid-" + std::to_string(getpid()))
    {
    }
    // Unlinking a file that was never created fails without harm, so paths are listed whether or
    // not they came to be used.
    ~Hdmid() override
    {
        unlink(dump_path_.c_str());
        for (const std::string& path : written_)
            unlink(path.c_str());
    }

    // The dump's path is set last and replaces one given by the caller, because the helpers below
    // read that file.
    std::map<std::string, std::string> board(std::map<std::string, std::string> env = {})
    {
        env["HDMI_SIM_DUMP"] = dump_path_;
        return env;
    }

    test::ProcessResult run(const std::vector<std::string>& args, std::map<std::string, std::string> env = {})
    {
        return test::run_process(HDMID_PATH, args, board(std::move(env)));
    }

    std::string file(const std::string& name, const test::Bytes& bytes)
    {
        const std::string path = scratch_ + "-" + name;
        // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
        // before a process is given the path.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        written_.push_back(path);
        return path;
    }

    // Only reserves a name and lists it for removal; the test or hdmid creates the file. The
    // string is returned by value, so a later growth of the list does not affect it.
    std::string path(const std::string& name)
    {
        written_.push_back(scratch_ + "-" + name);
        return written_.back();
    }

    // Reads the file anew at each call, and throws if it is missing or not valid JSON. Call it
    // once the process has ended.
    nlohmann::json dump() const { return nlohmann::json::parse(std::ifstream(dump_path_)); }

    size_t lcdc_timings_sent() const
    {
        size_t sent = 0;
        // Kept in a variable because the loop below refers into it: a temporary from dump() would
        // be gone before the first step.
        const nlohmann::json board = dump();
        // The dump has the command numbers as hexadecimal text, so they are parsed before the
        // comparison.
        for (const auto& command : board["hdmi_commands"])
            sent += std::stoul(command["cmd"].get<std::string>(), nullptr, 16) == HDMI_IOC_SET_LCDCTIMING;
        return sent;
    }

    // Adds up the lengths of the recorded reads. With 128 bytes to an EDID block, a two-block EDID
    // read once gives 256, and a second read shows as 512.
    size_t ddc_bytes_read() const
    {
        size_t bytes = 0;
        const nlohmann::json board = dump();
        for (const auto& read : board["ddc"]["reads"])
            bytes += read["length"].get<size_t>();
        return bytes;
    }

    std::string dump_path_;
    std::string scratch_;
    std::vector<std::string> written_;
};

TEST_F(Hdmid, OnceBringsTheTelevisionUpFromOneReadOfItsEdid)
{
    const auto result = run({"--once"});
    EXPECT_EQ(result.exit_status, 0) << result.err;
    const auto all = events(result.out);
    ASSERT_EQ(all.size(), 1u) << result.out;
    // The whole event is compared, so a field that is missing or added fails, while the order of
    // the fields does not matter.
    EXPECT_EQ(all[0], nlohmann::json::parse(R"({"event":"up","signal":"HDMI","vic":16,"mode":"1920x1080P 60Hz [16:9]",
        "colour":"RGB","range":"limited","depth":24,"audio":{"port":"i2s","channels":2,"rate_hz":48000}})"));
    // The library's own lines go to standard error, the EDID's dump among them.
    EXPECT_THAT(result.err, HasSubstr("0x00 0xFF 0xFF 0xFF 0xFF 0xFF 0xFF 0x00"));
    // The television's EDID is a base block and one extension.
    EXPECT_EQ(ddc_bytes_read(), 256u);
    // The sink's part of the dump is the display's side, which checks the event against what was
    // really sent.
    const auto sink = dump()["sink"];
    EXPECT_EQ(sink["signal"], "HDMI");
    EXPECT_EQ(sink["avi"]["vic"], 16);
    EXPECT_EQ(sink["audio"]["sample_rate_hz"], 48000);
    EXPECT_THAT(sink["findings"], IsEmpty());
}

// The samples, real displays' EDIDs among them: each comes up, and what it
// receives has no error finding (a timing a display lists but its own
// range excludes is its EDID contradicting itself, a warning).
TEST_F(Hdmid, EverySampleDisplayComesUpWithoutAnError)
{
    size_t displays = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kSamples)) {
        const std::string name = entry.path().filename().string();
        if (!name.ends_with(".hex") && !name.ends_with(".bin"))
            continue;
        ++displays;
        const auto result = run({"--once"}, {{"HDMI_SIM_EDID", entry.path().string()}});
        // An EXPECT, so one display that fails does not keep the others from being tried.
        EXPECT_EQ(result.exit_status, 0) << name << ": " << result.out;
        const nlohmann::json board = dump();
        for (const auto& finding : board["sink"]["findings"])
            EXPECT_NE(finding["severity"], "error") << name << ": " << finding["text"];
    }
    // Without a lower bound, a directory with no samples in it would pass.
    EXPECT_GE(displays, 8u);
}

TEST_F(Hdmid, AnEdidFileStandsInForTheBus)
{
    // The board still has its default display, the television, so a DVI result can only come from
    // the file.
    const auto result = run({"--once", "--edid", kDviMonitor});
    EXPECT_EQ(result.exit_status, 0) << result.err;
    const auto all = events(result.out);
    ASSERT_EQ(all.size(), 1u) << result.out;
    EXPECT_EQ(all[0]["signal"], "DVI");
    EXPECT_EQ(all[0]["vic"], 1);
    EXPECT_EQ(all[0]["audio"]["port"], "off");
    EXPECT_EQ(ddc_bytes_read(), 0u);
    EXPECT_EQ(dump()["sink"]["signal"], "DVI");
}

// One way for a single bring-up to fail. The arguments follow "--once", and "says" need only be
// part of the last event's reason. The name becomes part of the test's name, so it must be unique
// and made of letters and digits.
struct OnceFailure {
    std::string name;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string event;
    std::string says;
};

// Without this, GoogleTest would print a parameter as raw bytes.
void PrintTo(const OnceFailure& c, std::ostream* os) { *os << c.name; }

class HdmidOnceFailures : public Hdmid, public ::testing::WithParamInterface<OnceFailure> {};

TEST_P(HdmidOnceFailures, SayWhyAndExit1LeavingTheOutputOff)
{
    const OnceFailure& c = GetParam();
    std::vector<std::string> args = {"--once"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::map<std::string, std::string> env = c.env;
    // This EDID is built here and not in the table of cases, because file() belongs to the fixture
    // and the table is made before one exists.
    if (c.name == "NothingFits") {
        // A panel whose range is one line rate, listing only its native 1280x1024.
        test::EdidBuilder panel;
        // The timing has a 108 MHz clock and 1280 + 408 = 1688 pixels to a line, so about 64 kHz,
        // while the range descriptor allows 99 kHz only. Even the panel's own format is thus
        // outside its range.
        panel.descriptor(0, test::dtd({10800, 1280, 408, 1024, 42, 48, 112, 1, 3, 376, 301, 0x1E}))
            .descriptor(1, test::display_descriptor(0xFD, {60, 60, 99, 99, 0, 0x00, 0x0A}));
        env["HDMI_SIM_EDID"] = file("panel.bin", panel.bytes());
    }
    const auto result = run(args, env);
    EXPECT_EQ(result.exit_status, 1) << result.err;
    const auto all = events(result.out);
    ASSERT_FALSE(all.empty());
    // Only the last event is held to the case, so others may come before it.
    EXPECT_EQ(all.back()["event"], c.event);
    EXPECT_THAT(all.back()["reason"].get<std::string>(), HasSubstr(c.says));
    // Neither signal may have reached the display; what the dump has instead is left open.
    EXPECT_NE(dump()["sink"]["signal"], "HDMI");
    EXPECT_NE(dump()["sink"]["signal"], "DVI");
}

// A display that is absent or cannot be served is a "down"; an operation that failed is an
// "error". The refused command's number comes from the driver's header, so it follows a change
// there.
INSTANTIATE_TEST_SUITE_P(
    Cases, HdmidOnceFailures,
    ::testing::Values(OnceFailure{"NoCable", {}, {{"HDMI_SIM_CABLE", "0"}}, "down", "no display connected"},
                      OnceFailure{"NothingFits", {}, {}, "down", "no format of the display fits"},
                      OnceFailure{"UnreadableEdid", {}, {{"HDMI_SIM_FAULTS", "ddc-fail-block=1"}}, "error",
                                  "could not be read over DDC"},
                      OnceFailure{"StartRefused", {}, {{"HDMI_SIM_FAULTS", "hdmi-refuse=" + hex(HDMI_IOC_START)}}, "error",
                                  "the output is off"}),
    [](const ::testing::TestParamInfo<OnceFailure>& info) { return info.param.name; });

TEST_F(Hdmid, BadOptionsGiveTheUsageOnStandardErrorAndExit2)
{
    // In turn: an unknown colour, a mode with trailing text, mode zero, an option without its
    // value, an unknown option, a stray argument, and a file that does not exist.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--colour", "blue"}, {"--mode", "16x"}, {"--mode", "0"}, {"--depth"}, {"--bogus"}, {"extra"},
             {"--edid", "/nonexistent/edid.bin"}}) {
        const auto result = run(args);
        SCOPED_TRACE(args[0]);
        EXPECT_EQ(result.exit_status, 2);
        // Standard output is for events, so a reader of them must not find the usage text there.
        EXPECT_THAT(result.out, IsEmpty());
        EXPECT_THAT(result.err, StartsWith("hdmid: "));
        EXPECT_THAT(result.err, HasSubstr("usage: hdmid"));
    }
}

TEST_F(Hdmid, HangupReappliesAndTerminationStopsTheOutputKeepingTheStatus)
{
    const std::string status = path("status.json");
    test::Process process(HDMID_PATH, {"--status", status}, board());
    ASSERT_TRUE(process.wait_for_output("\"event\":\"up\"", 20s));
    // Read as soon as the event is seen, so the test relies on the status file being complete by
    // the time the event is printed.
    const auto first = nlohmann::json::parse(std::ifstream(status));
    EXPECT_EQ(first["event"], "up");
    process.signal(SIGHUP);
    // Waits for the second occurrence: the first is already in the output and would end the wait
    // at once, letting SIGTERM arrive before the mode is applied again.
    ASSERT_TRUE(process.wait_for_output("\"event\":\"up\"", 20s, 2));
    process.signal(SIGTERM);
    const auto result = process.finish();
    EXPECT_EQ(result.exit_status, 0) << result.err;

    const auto all = events(result.out);
    ASSERT_EQ(all.size(), 3u) << result.out;
    EXPECT_EQ(all[1], all[0]);
    EXPECT_EQ(all[2], nlohmann::json::parse(R"({"event":"down","reason":"stopped by SIGTERM"})"));
    // The status file outlives the process and holds the last event, the stop.
    EXPECT_EQ(nlohmann::json::parse(std::ifstream(status)), all[2]);
    // One fill of the EDID for each bring-up, and the whole bring-up again.
    EXPECT_EQ(ddc_bytes_read(), 2 * 256u);
    EXPECT_EQ(lcdc_timings_sent(), 2u);
    // The output stopped, then the devices closed.
    const auto commands = dump()["hdmi_commands"];
    ASSERT_FALSE(commands.empty());
    // The stop must be the last command of all, so nothing may be sent to the output after it.
    EXPECT_EQ(std::stoul(commands.back()["cmd"].get<std::string>(), nullptr, 16), HDMI_IOC_STOP);
    EXPECT_THAT(dump()["open_devices"], IsEmpty());
}

// The board driven while hdmid runs: a plug, two other displays in turn,
// an unplug and a plug again, each answered by its event and each start
// of the output checked by the display it went to.
TEST_F(Hdmid, FollowsThePlugsAndEveryDisplayConnected)
{
    const std::string control = path("control");
    // The FIFO has to exist before hdmid starts, since its path is handed over in the environment.
    ASSERT_EQ(mkfifo(control.c_str(), 0600), 0);
    test::Process process(HDMID_PATH, {}, board({{"HDMI_SIM_CABLE", "0"}, {"HDMI_SIM_CONTROL", control}}));
    ASSERT_TRUE(process.wait_for_output("no display connected", 20s));
    // Opening a FIFO for writing blocks until something has it open for reading; the event awaited
    // above shows that the process is running.
    const int fd = open(control.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    auto command = [&](const std::string& line) {
        const std::string text = line + "\n";
        ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    };
    // The last step is three commands in one write: the pause between unplugging and plugging
    // gives hdmid time to notice that the display is gone.
    const std::vector<std::string> steps = {"cable 1", "sink " + kDviMonitor, "sink " + kTelevision720p,
                                            "cable 0\nwait 100\ncable 1"};
    for (size_t i = 0; i < steps.size(); ++i) {
        command(steps[i]);
        // The output accumulates, so step i waits for i + 1 "up" events in all. Waiting before the
        // next command keeps two changes from merging into one.
        ASSERT_TRUE(process.wait_for_output("\"event\":\"up\"", 20s, i + 1)) << steps[i];
    }
    close(fd);
    process.signal(SIGTERM);
    const auto result = process.finish();
    EXPECT_EQ(result.exit_status, 0) << result.err;

    std::vector<std::pair<std::string, int>> ups;
    std::vector<std::string> downs;
    for (const auto& event : events(result.out)) {
        if (event["event"] == "up")
            ups.emplace_back(event["signal"], event["vic"]);
        else if (event["event"] == "down")
            downs.push_back(event["reason"]);
        else
            ADD_FAILURE() << event;
    }
    // One entry for each step: the television, the DVI monitor, then the 720p television twice,
    // for its first plug and for the replug.
    EXPECT_EQ(ups, (std::vector<std::pair<std::string, int>>{{"HDMI", 16}, {"DVI", 1}, {"HDMI", 4}, {"HDMI", 4}}));
    // A lower bound, because the changes of display in between may add "down" events of their own;
    // only the first and the last two are fixed.
    ASSERT_GE(downs.size(), 3u);
    EXPECT_EQ(downs.front(), "no display connected");
    EXPECT_EQ(downs[downs.size() - 2], "display disconnected");
    EXPECT_EQ(downs.back(), "stopped by SIGTERM");

    // One fill per plug: the bus keeps the reads of the display connected,
    // the 720p television, plugged twice, its EDID two blocks.
    EXPECT_EQ(ddc_bytes_read(), 2 * 256u);
    // The LCD controller's timing sent for each new format, not for the
    // plug again of the 720p television, and left running with it.
    EXPECT_EQ(lcdc_timings_sent(), 3u);
    nlohmann::json controllers = dump()["lcdc"];
    EXPECT_THAT(controllers, ::testing::Contains(nlohmann::json{{"running", true}, {"width", 1280}, {"height", 720}}))
        << controllers;
    const nlohmann::json starts = dump()["starts"];
    // Each "up" must match one start of the output, in the same order, which lets the loop below
    // pair them by index.
    ASSERT_EQ(starts.size(), ups.size()) << starts;
    for (size_t i = 0; i < starts.size(); ++i) {
        EXPECT_EQ(starts[i]["signal"], ups[i].first) << i;
        // Only HDMI has an AVI InfoFrame to carry the format's code; a DVI signal has none to
        // compare.
        if (ups[i].first == "HDMI") {
            EXPECT_EQ(starts[i]["avi"]["vic"], ups[i].second) << i;
        }
        EXPECT_THAT(starts[i]["findings"], IsEmpty()) << i;
    }
}

}  // namespace
