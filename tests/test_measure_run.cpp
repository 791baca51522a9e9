// tools/measure-run as its user runs it, on the build's orvexa3.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <sstream>

#include <gmock/gmock.h>

#include "process_runner.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

const std::string kSamples = EDID_SAMPLES_DIR;

test::ProcessResult measure(std::vector<std::string> args, const std::map<std::string, std::string>& env = {})
{
    args.insert(args.begin(), {"--program", ORVEXA3_PATH});
    return test::run_process(MEASURE_RUN_PATH, args, env);
}

// The lines of the DDC reads ("  segment S offset O length L").
std::vector<std::string> ddc_reads(const std::string& out)
{
    std::vector<std::string> reads;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("  segment ", 0) == 0)
            reads.push_back(line);
    return reads;
}

TEST(MeasureRun, NamesTheCommandsTheRunSent)
{
    auto result = measure({});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    std::smatch found;
    ASSERT_TRUE(std::regex_search(result.out, found, std::regex("up to the report: [0-9]+\n  ([^\n]*)\n")))
        << result.out;
    const std::string commands = found[1];
    EXPECT_THAT(commands, ::testing::StartsWith("HDMI_IOC_SET_HDMIMODE "));
    EXPECT_TRUE(std::regex_match(commands, std::regex("([A-Z0-9_]+ )*[A-Z0-9_]+"))) << commands;
    EXPECT_THAT(result.out, HasSubstr("after SIGINT: HDMI_IOC_STOP, exit 0 in "));
}

// The board's settings reach the run: the sink's EDID by the environment as
// by --edid (the DVI monitor has one block, the default sink two), and the
// faults.
TEST(MeasureRun, TheBoardsSettingsReachTheRun)
{
    const std::string monitor = kSamples + "/dvi-monitor.hex";
    EXPECT_EQ(ddc_reads(measure({}).out).size(), 4u);
    EXPECT_EQ(ddc_reads(measure({}, {{"HDMI_SIM_EDID", monitor}}).out).size(), 2u);
    EXPECT_EQ(ddc_reads(measure({"--edid", monitor}).out).size(), 2u);

    auto unplugged = measure({}, {{"HDMI_SIM_CABLE", "0"}});
    EXPECT_EQ(unplugged.exit_status, 1);
    EXPECT_EQ(unplugged.err, "measure-run: no parameter report: orvexa3 ended with status 255 before it\n");
}

TEST(MeasureRun, ATimeoutEndsARunThatPrintsNothing)
{
    // A sink's EDID from a FIFO nobody writes: the board waits at boot.
    const std::string fifo = ::testing::TempDir() + "measure-run-fifo-" + std::to_string(getpid());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const auto start = std::chrono::steady_clock::now();
    auto result = measure({"--timeout", "1", "--edid", fifo});
    const auto took = std::chrono::steady_clock::now() - start;
    unlink(fifo.c_str());
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, "measure-run: no parameter report within 1 s: orvexa3 stopped\n");
    EXPECT_LT(took, std::chrono::seconds(10));
}

TEST(MeasureRun, WhatCannotBeRunOrWrittenIsAMessageAndStatus2)
{
    const std::string scratch = ::testing::TempDir();
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--program", "/nonexistent/orvexa3"}, "measure-run: cannot run /nonexistent/orvexa3: No such file or directory\n"},
        {{"--program", "/"}, "measure-run: cannot run /: Permission denied\n"},
        {{"--dump", "/nonexistent/d.json"},
         "measure-run: cannot write the dump to /nonexistent/d.json: No such file or directory\n"},
        {{"--dump", scratch}, "measure-run: cannot write the dump to " + scratch + ": Is a directory\n"},
        {{"--timeout", "soon"}, ""},
    };
    for (const auto& [args, message] : cases) {
        auto result = measure(args);  // a later --program in args is the one run
        EXPECT_EQ(result.exit_status, 2) << args[1];
        EXPECT_THAT(result.err, Not(HasSubstr("Traceback"))) << args[1];
        if (!message.empty()) {
            EXPECT_EQ(result.err, message);
        }
        EXPECT_EQ(result.out, "");
    }
}

}  // namespace
