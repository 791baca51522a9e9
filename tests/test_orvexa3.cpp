// orvexa3 run as a process on a board from the environment: its standard
// output, its exit status, and what it sent, from the board's dump.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include "case_name.h"
#include "edid_builder.h"
#include "modules/hdmi/audio.h"
#include "modules/hdmi/hdmi.h"
#include "process_runner.h"

#ifndef ORVEXA3_PATH
#error "the build gives the path of orvexa3"
#endif

using ::testing::ElementsAreArray;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using namespace std::chrono_literals;

namespace {

// Starts the real orvexa3 binary with chosen arguments and a simulated board set up through
// environment variables, then judges the run from outside. A run ends by itself on an error, or
// prints its report and waits until a signal ends it, and the fixture has one helper for each
// kind. Printed text is compared with strings built by the report helpers. What was sent to the
// devices is read from a JSON dump that the board leaves behind, so it can be examined only after
// the process has ended.
const std::string kSamples = EDID_SAMPLES_DIR;
const std::string kDviMonitor = kSamples + "/dvi-monitor.hex";

// The position is the res_idx of the command line, so the order is part of what is tested: index 4
// is 1280x720P at 60Hz. The leading blanks belong to the names and are matched too.
const char* const kModeNames[] = {
    "1920x1080P 60Hz [16:9]", "1920x1080P 50Hz [16:9]", "1920x1080I 60Hz [16:9]", "1920x1080I 50Hz [16:9]",
    " 1280x720P 60Hz [16:9]", " 1280x720P 50Hz [16:9]", "  720x480P 60Hz [16:9]", "  720x480P 60Hz [ 4:3]",
    "  720x480I 60Hz [16:9]", "  720x480I 60Hz [ 4:3]", "  720x576P 50Hz [16:9]", "  720x576P 50Hz [ 4:3]",
    "  720x576I 50Hz [16:9]", "  720x576I 50Hz [ 4:3]", "  640x480P 60Hz [ 4:3]",
};

std::string usage_text()
{
    std::string text = "\nusage>> orvexa mode res_idx audio_inputPort\n\tmode             : hdmi, dvi, auto";
    // Only the first row carries the res_idx label; the other fourteen are indented to line up
    // under it. The count must stay equal to the length of kModeNames.
    for (int i = 0; i < 15; ++i)
        text += std::string(i == 0 ? "\n\tres_idx          : " : "\n\t                 : ") + std::to_string(i) +
                "\t - " + kModeNames[i];
    text += "\n\t                 : auto";
    text += "\n\taudio_inputPort  : i2s, spdif\n";
    text += "\n\tEx)./orvexa3 hdmi 0 i2s";
    text += "\n\tEx)./orvexa3 hdmi auto\n\n";
    return text;
}

// Builds the video part of the report byte for byte. Only the three arguments vary between these
// runs; colour space, depth and colorimetry are expected at the fixed values written here.
std::string video_report(int mode, int resolution, int aspect)
{
    return "\n[VideoParms Info.]\n mode             = " + std::to_string(mode) +
           "\n resolution       = " + std::to_string(resolution) +
           "\n colorSpace       = 0\n colorDepth       = 2\n colorimetry      = 0\n pixelAspectRatio = " +
           std::to_string(aspect) + "\n";
}

// Builds the audio part of the report, in which only the input port varies. The program prints one
// more newline after it, which callers add themselves when they wait for the end of the report.
std::string audio_report(int port)
{
    return "\n[AideoParms Info.]\n inputPort  = " + std::to_string(port) +
           "\n outPacket  = 0\n formatCode = 1\n channelNum = 2\n sampleFreq = 1\n wordLength = 0\n"
           " i2sParam.bpc    = 0\n i2sParam.format = 0\n i2sParam.clk    = 2\n";
}

class Orvexa3 : public ::testing::Test {
protected:
    // The process id in the name keeps test processes that run side by side from overwriting each
    // other's dump.
    Orvexa3() : dump_path_(::testing::TempDir() + "orvexa3-dump-" + std::to_string(getpid()) + ".json") {}
    // A run that left no dump makes this unlink fail, which does no harm, so its result is
    // ignored.
    ~Orvexa3() override { unlink(dump_path_.c_str()); }

    std::map<std::string, std::string> board(std::map<std::string, std::string> env = {})
    {
        // Set last, so it replaces any HDMI_SIM_DUMP the caller passed. A test that needs another
        // dump target has to start the process without this helper.
        env["HDMI_SIM_DUMP"] = dump_path_;
        return env;
    }

    // A run that ends by itself, before the wait.
    test::ProcessResult run(const std::vector<std::string>& args, std::map<std::string, std::string> env = {})
    {
        return test::run_process(ORVEXA3_PATH, args, board(std::move(env)));
    }

    // A run that reaches the wait, where report_end is the last text the
    // report prints; then SIGINT ends it.
    test::ProcessResult run_until_interrupted(const std::vector<std::string>& args, const std::string& report_end,
                                              std::map<std::string, std::string> env = {})
    {
        test::Process process(ORVEXA3_PATH, args, board(std::move(env)));
        // Waiting first makes sure the signal finds the program past its set-up. This is an EXPECT
        // because gtest's ASSERT macros cannot be used in a function that returns a value, so
        // after a timeout the process is still signalled and collected.
        EXPECT_TRUE(process.wait_for_output(report_end, 20s)) << "no report";
        process.signal(SIGINT);
        return process.finish();
    }

    // Reads the file afresh on each call. A missing or empty file makes parse throw, so call it
    // only after a run that has ended and written its dump.
    nlohmann::json dump() const
    {
        std::ifstream file(dump_path_);
        return nlohmann::json::parse(file);
    }

    // Gives the command numbers in the order they were sent, and fails the test for each one the
    // device did not answer with 0. A test that expects a refused command must therefore read the
    // dump itself.
    std::vector<uint32_t> commands() const
    {
        std::vector<uint32_t> numbers;
        // Kept in a local so that the array outlives the loop; a range-for over a part of the
        // temporary would be left with a dangling reference.
        nlohmann::json board = dump();
        for (const auto& command : board["hdmi_commands"]) {
            // The dump holds numbers as text such as "0x00006800"; base 16 lets stoul accept the
            // 0x prefix.
            numbers.push_back(static_cast<uint32_t>(std::stoul(command["cmd"].get<std::string>(), nullptr, 16)));
            EXPECT_EQ(command["result"], 0) << command;
        }
        return numbers;
    }

    // Tells only whether the command occurs, not where or how often. It parses the dump again
    // through commands(), so a refused command fails the test here too.
    bool sent(uint32_t cmd) const
    {
        auto all = commands();
        return std::find(all.begin(), all.end(), cmd) != all.end();
    }

    std::string dump_path_;
};

// ---- argument handling ----

TEST_F(Orvexa3, WithoutArgumentsTheEdidIsDumpedThenTheUsage)
{
    auto result = run({});
    // An exit status keeps eight bits, so 255 is how a status of -1 looks from outside.
    EXPECT_EQ(result.exit_status, 255);
    EXPECT_THAT(result.out, StartsWith("opening /dev/hpd...\n"));
    EXPECT_THAT(result.out, HasSubstr("0x00 0xFF 0xFF 0xFF 0xFF 0xFF 0xFF 0x00"));  // the base block's header
    // The end is matched rather than the whole text, since the EDID dump before it depends on the
    // sink.
    EXPECT_THAT(result.out, EndsWith(usage_text()));
    EXPECT_TRUE(commands().empty());
}

TEST_F(Orvexa3, WithoutACableNothingButTheCableMessage)
{
    auto result = run({}, {{"HDMI_SIM_CABLE", "0"}});
    EXPECT_EQ(result.exit_status, 255);
    EXPECT_EQ(result.out, "opening /dev/hpd...\nHDMI Cable is not connected.. Please Check it..\nclosing...\n");
    // The cable is checked before the EDID, so without one not a single DDC read may happen.
    EXPECT_TRUE(dump()["ddc"]["reads"].empty());
}

// One command line the program must refuse, with the message it prints just before the usage.
struct ArgumentError {
    std::string name;
    std::vector<std::string> args;
    std::string message;
    bool mode_sent;  // the HDMI/DVI command precedes the rest of the arguments
};

void PrintTo(const ArgumentError& c, std::ostream* os) { *os << c.name; }

class Orvexa3ArgumentErrors : public Orvexa3, public ::testing::WithParamInterface<ArgumentError> {};

TEST_P(Orvexa3ArgumentErrors, PrintTheMessageAndTheUsageAndFail)
{
    const auto& c = GetParam();
    auto result = run(c.args);
    EXPECT_EQ(result.exit_status, 255);
    EXPECT_THAT(result.out, EndsWith(c.message + "\n" + usage_text()));
    // Arguments are handled from left to right. A bad mode word stops the run before anything is
    // sent, while a bad index or audio word is met only after the mode command has gone out, and
    // it must be the only one.
    if (c.mode_sent)
        EXPECT_EQ(commands(), std::vector<uint32_t>{HDMI_IOC_SET_HDMIMODE});
    else
        EXPECT_TRUE(commands().empty());
}

// The numbers sit on edges: 15 is one past the last index, and 4294967296 is 2 to the 32nd, which
// would turn into the valid index 0 if it were cut to 32 bits. The short words show that a
// beginning of a keyword is not enough.
INSTANTIATE_TEST_SUITE_P(
    Cases, Orvexa3ArgumentErrors,
    ::testing::Values(ArgumentError{"IndexPastTheList", {"hdmi", "15"}, "wrong param: video.resolution index", true},
                      ArgumentError{"NegativeIndex", {"hdmi", "-1"}, "wrong param: video.resolution index", true},
                      ArgumentError{"IndexBeyond32Bits", {"hdmi", "4294967296"}, "wrong param: video.resolution index",
                                    true},
                      ArgumentError{"ShortModeWord", {"hd", "4"}, "wrong param: video.mode", false},
                      ArgumentError{"UpperCaseModeWord", {"HDMI", "4"}, "wrong param: video.mode", false},
                      ArgumentError{"UnknownAudioInputInDvi", {"dvi", "4", "foo"}, "wrong param: audio.inputPort", true},
                      ArgumentError{"ShortAudioInputWord", {"hdmi", "4", "i2"}, "wrong param: audio.inputPort", true}),
    test::CaseName());

// An index argument as typed and the entry it must select.
struct IndexReading {
    std::string name;
    std::string arg;
    int index;
};

void PrintTo(const IndexReading& c, std::ostream* os) { *os << c.name; }

class Orvexa3IndexReading : public Orvexa3, public ::testing::WithParamInterface<IndexReading> {};

TEST_P(Orvexa3IndexReading, ReadsTheLeadingDecimalNumber)
{
    const auto& c = GetParam();
    // The unknown audio word makes the program stop by itself, so these cases need neither a
    // signal nor the wait.
    auto result = run({"hdmi", c.arg, "bogus"});  // stops right after the mode message
    EXPECT_THAT(result.out, HasSubstr(std::string("\nvideo mode: ") + kModeNames[c.index] + "\n"));
}

// The reading is lenient: blanks and a plus sign may lead, letters after the digits are dropped,
// and text without digits counts as 0 instead of being refused. 14 is the highest index accepted.
INSTANTIATE_TEST_SUITE_P(Cases, Orvexa3IndexReading,
                         ::testing::Values(IndexReading{"NoDigitsReadAs0", "abc", 0},
                                           IndexReading{"TrailingLettersIgnored", "7x", 7},
                                           IndexReading{"LeadingBlankSkipped", " 12", 12},
                                           IndexReading{"PlusSignTaken", "+3", 3}, IndexReading{"LastEntry", "14", 14}),
                         test::CaseName());

// ---- whole runs ----

TEST_F(Orvexa3, HdmiAloneRuns720pWithI2sAudioAndSizesTheFramebufferToIt)
{
    auto result = run_until_interrupted({"hdmi"}, audio_report(I2S_PORT) + "\n");
    EXPECT_EQ(result.exit_status, 0);
    // Without an index argument the default mode is used, and the line naming a chosen mode is not
    // printed.
    EXPECT_THAT(result.out, Not(HasSubstr("video mode:")));
    EXPECT_THAT(result.out, HasSubstr("PUT VSCREENINFO: xres(1280), yres(720)x res      : 1280\n"));
    EXPECT_THAT(result.out, EndsWith(video_report(HDMI, v1280x720p_60Hz, HDMI_PIXEL_RATIO_16_9) +
                                     audio_report(I2S_PORT) + "\nsighandler\n"));
    // The printed size could be right while the device was set differently, so the framebuffer's
    // own state is checked as well.
    auto fb = dump()["fb"];
    EXPECT_EQ(fb["xres"], 1280);
    EXPECT_EQ(fb["yres"], 720);
}

TEST_F(Orvexa3, HdmiModeCountsWhateverFollowsTheKeyword)
{
    // Together with the refused "hd", this fixes the rule for the mode word: it must begin with
    // the whole keyword, and what comes after is ignored.
    auto result = run_until_interrupted({"hdmiX", "4"}, audio_report(I2S_PORT) + "\n");
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_THAT(result.out, HasSubstr("\nvideo mode:  1280x720P 60Hz [16:9]\n"));
}

// From start to the report, exactly the commands the run needs, in order.
TEST_F(Orvexa3, HdmiAutoSendsExactlyItsCommandsAndTransfersAndStopsOnSigint)
{
    auto result = run_until_interrupted({"hdmi", "auto"}, audio_report(I2S_PORT) + "\n");
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_THAT(result.out, HasSubstr("\n<> Auto Detected: 1920x1080P 60Hz [16:9]\n"));
    EXPECT_THAT(result.out, EndsWith(video_report(HDMI, v1920x1080p_60Hz, HDMI_PIXEL_RATIO_16_9) +
                                     audio_report(I2S_PORT) + "\nsighandler\n"));

    // The list is matched in order and in full, so an added, dropped or moved command fails the
    // test. A deliberate change to the sequence has to be made here as well.
    const uint32_t expected[] = {
        HDMI_IOC_SET_HDMIMODE,
        // video: LCD controller, transmitter, pixel limit, PHY-ready poll
        HDMI_IOC_SET_LCDCTIMING, HDMI_IOC_SET_PIXELASPECTRATIO, HDMI_IOC_SET_VIDEOMODE, HDMI_IOC_SET_VIDEOFORMAT,
        HDMI_IOC_SET_COLORSPACE, HDMI_IOC_SET_COLORDEPTH, HDMI_IOC_SET_PIXELLIMIT, HDMI_IOC_GET_PHYSTATUS,
        // audio from the I2S input: channel status, I2S format, then the packets
        AUDIO_IOC_DISABLE_INPUT, AUDIO_IOC_SET_SAMPLEFREQ, AUDIO_IOC_SET_CHANNELNUM, AUDIO_IOC_SET_CODINGTYPE,
        AUDIO_IOC_SET_FORMATCODE, AUDIO_IOC_SET_WORDLENGTH, AUDIO_IOC_SET_LPCMWORDLEN, AUDIO_IOC_UPDATE_CUV,
        AUDIO_IOC_SET_I2SPARAMETER, AUDIO_IOC_SET_INPUTPORT, HDMI_IOC_SET_AUDIOCHANNELNUM,
        HDMI_IOC_SET_AUDIOSAMPLEFREQ, HDMI_IOC_CLEAR_AUI_SAMPLEFREQ, HDMI_IOC_SET_AUDIOPACKETTYPE,
        // start, then the report's read-backs
        HDMI_IOC_STOP, HDMI_IOC_START, HDMI_IOC_GET_VIDEOCONFIG, AUDIO_IOC_GET_INPUTPORT, AUDIO_IOC_GET_FORMATCODE,
        AUDIO_IOC_GET_SAMPLEFREQ, AUDIO_IOC_GET_CHANNELNUM, AUDIO_IOC_GET_CODINGTYPE, AUDIO_IOC_GET_LPCMWORDLEN,
        AUDIO_IOC_GET_I2SPARAMETER, HDMI_IOC_GET_AUDIOCHANNELNUM, HDMI_IOC_GET_AUDIOSAMPLEFREQ,
        HDMI_IOC_GET_AUDIOPACKETTYPE,
        // after SIGINT
        HDMI_IOC_STOP};
    EXPECT_THAT(commands(), ElementsAreArray(expected));

    auto d = dump();
    // The EDID is read twice: by the decode, and afresh by the detection.
    nlohmann::json block0 = {{"segment", 0}, {"offset", 0}, {"length", 128}};
    // EDID blocks are 128 bytes long, so the second one starts at offset 128 of the same segment.
    nlohmann::json block1 = {{"segment", 0}, {"offset", 128}, {"length", 128}};
    // The extra parentheses are needed because the preprocessor would otherwise split the macro's
    // argument at the commas inside the braces.
    EXPECT_EQ(d["ddc"]["reads"], (nlohmann::json{block0, block1, block0, block1}));
    // The PHY: register 0x28 cleared, then the whole image.
    EXPECT_EQ(d["phy"]["writes"],
              (nlohmann::json{{{"offset", 0x28}, {"length", 1}}, {{"offset", 0x01}, {"length", 40}}}));
    // Stopped and closed; the EDID and hot-plug devices are left to the exit.
    EXPECT_EQ(d["registers"]["0xf0255000"].get<int>() & 1, 0);
    EXPECT_THAT(d["open_devices"].get<std::vector<std::string>>(), Not(::testing::Contains("/dev/hdmi")));
}

TEST_F(Orvexa3, SpdifInputSendsOnlyTheSpdifCodingBeforeTheInputPort)
{
    auto result = run_until_interrupted({"hdmi", "auto", "spdif"}, audio_report(SPDIF_PORT) + "\n");
    EXPECT_EQ(result.exit_status, 0);
    auto all = commands();
    auto disable = std::find(all.begin(), all.end(), AUDIO_IOC_DISABLE_INPUT);
    // Must stay fatal: the range below starts at this iterator and takes three elements.
    ASSERT_NE(disable, all.end());
    // Three neighbouring commands are compared, so none of the channel status commands of the I2S
    // path can slip in between.
    EXPECT_THAT(std::vector<uint32_t>(disable, disable + 3),
                ElementsAreArray({AUDIO_IOC_DISABLE_INPUT, AUDIO_IOC_SET_SPDIFCODING, AUDIO_IOC_SET_INPUTPORT}));
    EXPECT_FALSE(sent(AUDIO_IOC_SET_I2SPARAMETER));
    EXPECT_EQ(dump()["spdif"]["operation"], "searching");
}

TEST_F(Orvexa3, AutoOnAnHdmiSinkRunsHdmi)
{
    auto result = run_until_interrupted({"auto"}, audio_report(I2S_PORT) + "\n");
    EXPECT_EQ(result.exit_status, 0);
    // The default sink supports HDMI, so auto must settle on it without the message that announces
    // the change to DVI.
    EXPECT_THAT(result.out, Not(HasSubstr("RX does not support HDMI mode.")));
    EXPECT_THAT(result.out, HasSubstr(video_report(HDMI, v1280x720p_60Hz, HDMI_PIXEL_RATIO_16_9)));
}

TEST_F(Orvexa3, AutoAloneOnADviSinkRunsDviAt720p)
{
    // A DVI run prints no audio part, so the text to wait for is the end of the video part.
    // Waiting for the audio report here would run into the timeout.
    auto result = run_until_interrupted({"auto"}, video_report(DVI, v1280x720p_60Hz, HDMI_PIXEL_RATIO_16_9) + "\n",
                                        {{"HDMI_SIM_EDID", kDviMonitor}});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_THAT(result.out, HasSubstr("\nRX does not support HDMI mode.\n"));
    EXPECT_THAT(result.out, Not(HasSubstr("video mode:")));
    EXPECT_THAT(result.out, Not(HasSubstr("[AideoParms Info.]")));
}

TEST_F(Orvexa3, AutoOnADviSinkRunsDviWithoutAnyAudio)
{
    auto result = run_until_interrupted({"auto", "4"}, video_report(DVI, v1280x720p_60Hz, 1) + "\n",
                                        {{"HDMI_SIM_EDID", kDviMonitor}});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_THAT(result.out, HasSubstr("\nRX does not support HDMI mode.\n"));
    EXPECT_THAT(result.out, EndsWith(video_report(DVI, v1280x720p_60Hz, 1) + "\nsighandler\n"));
    for (uint32_t cmd : commands()) {
        // Bits 8 to 15 of an ioctl number hold its type letter, and 'a' is 0x61: 0x40046100 masked
        // with 0xFF00 gives 0x6100.
        EXPECT_NE(cmd & 0xFF00, 0x6100u) << std::hex << cmd;  // no 'a' command
        EXPECT_NE(cmd, HDMI_IOC_SET_AUDIOSAMPLEFREQ);
    }
}

TEST_F(Orvexa3, SigintBeforeTheWaitStillFinishesTheSetupThenStops)
{
    test::Process process(ORVEXA3_PATH, {"hdmi", "4"}, board());
    // The mode line is printed before the device set-up, so a signal sent on seeing it normally
    // arrives while the set-up is still going on.
    ASSERT_TRUE(process.wait_for_output("video mode:", 20s));
    process.signal(SIGINT);
    auto result = process.finish();
    EXPECT_EQ(result.exit_status, 0);
    // The signal lands somewhere in the set-up or, on a busy machine, just
    // after the report: either way the report is whole and last.
    std::string out = result.out;
    auto handler_word = out.find("sighandler\n");
    ASSERT_NE(handler_word, std::string::npos);
    // The handler's word can land in the middle of the report. Taking it out leaves the text as an
    // undisturbed run would print it, so its end can be compared.
    out.erase(handler_word, std::string("sighandler\n").size());
    EXPECT_THAT(out, EndsWith(audio_report(I2S_PORT) + "\n"));
    auto all = commands();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back(), HDMI_IOC_STOP);
    // The stop as last command would also fit a run that broke off early; the start shows that the
    // set-up was carried through.
    EXPECT_TRUE(sent(HDMI_IOC_START));
}

TEST_F(Orvexa3, SigintDuringTheWaitEndsTheRunWithinAStepOfTheWait)
{
    test::Process process(ORVEXA3_PATH, {"hdmi", "0"}, board());
    ASSERT_TRUE(process.wait_for_output(audio_report(I2S_PORT) + "\n", 20s));
    // Taken before the signal is sent, so the measured time covers delivery, the rest of the wait
    // and the shutdown.
    auto sent_at = std::chrono::steady_clock::now();
    process.signal(SIGINT);
    auto result = process.finish();
    // One 100 ms step and the stop; generous for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - sent_at, 2s);
    EXPECT_EQ(result.exit_status, 0);
}

// SIGTERM, SIGHUP and SIGQUIT end the run where it is, without its stop, as
// on the board: the board's dump still records the run, the output running
// as the signal found it, and the process ends by that signal.
TEST_F(Orvexa3, AnEndingSignalLeavesTheDumpOfTheRunningOutputAndEndsTheProcessByThatSignal)
{
    // SIGQUIT's core would be of no use.
    rlimit core{};
    getrlimit(RLIMIT_CORE, &core);
    // Only the soft limit drops to 0. The hard limit keeps its value, because an unprivileged
    // process could not raise it again to restore the old setting. The started programs inherit
    // the limit.
    const rlimit no_core{0, core.rlim_max};
    setrlimit(RLIMIT_CORE, &no_core);
    for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(strsignal(sig));
        // Removes the dump of the previous round; otherwise the access check below could be
        // satisfied by the old file.
        unlink(dump_path_.c_str());
        test::Process process(ORVEXA3_PATH, {"hdmi", "0"}, board());
        ASSERT_TRUE(process.wait_for_output(audio_report(I2S_PORT) + "\n", 20s));
        process.signal(sig);
        auto result = process.finish();
        // The process must die by the signal itself, not catch it and exit with a status of its
        // own.
        EXPECT_EQ(result.signal, sig);
        EXPECT_THAT(result.out, Not(HasSubstr("sighandler")));
        // Fatal, because dump() would throw on a missing file and hide the plain reason.
        ASSERT_EQ(access(dump_path_.c_str(), R_OK), 0) << "no dump";
        auto all = commands();
        ASSERT_FALSE(all.empty());
        // The report's last query, and no stop after it.
        EXPECT_EQ(all.back(), HDMI_IOC_GET_AUDIOPACKETTYPE) << std::hex << all.back();
        nlohmann::json d = dump();
        EXPECT_EQ(d["registers"]["0xf0255000"].get<int>() & 1, 1);  // the output enabled
        EXPECT_EQ(d["reload"]["left_registered"], nlohmann::json::array());
    }
    setrlimit(RLIMIT_CORE, &core);
}

TEST_F(Orvexa3, AnEdidFromAPipeThatNeverEndsGivesWayToSigint)
{
    const std::string pipe = testing::TempDir() + "orvexa3-edid-pipe-" + std::to_string(getpid());
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    auto env = board();
    env["HDMI_SIM_EDID"] = pipe;
    test::Process process(ORVEXA3_PATH, {"hdmi", "auto"}, env);
    // The writer's end, opened once the board holds the reader's, and never written.
    int writer = -1;
    for (auto deadline = std::chrono::steady_clock::now() + 20s; writer < 0 && std::chrono::steady_clock::now() < deadline;) {
        // A non-blocking open for writing fails for as long as nobody has the pipe open for
        // reading, so success shows that the board has reached its EDID file. Holding this end
        // open without writing keeps the reader waiting instead of seeing the end of the file.
        writer = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_GE(writer, 0);
    // A signal just before the board's wait begins is the program's alone: another follows.
    bool ended = false;
    // At most five signals with two seconds each, so a program that does not react fails the test
    // after about ten seconds instead of hanging it.
    for (int tries = 0; tries < 5 && !ended; ++tries) {
        process.signal(SIGINT);
        ended = process.wait_for_end(2s);
    }
    // Closed only after the result is known, since closing it earlier would give the reader an end
    // of file and release it without a signal.
    close(writer);
    unlink(pipe.c_str());
    ASSERT_TRUE(ended);
    auto result = process.finish();
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_THAT(result.err, HasSubstr("simulated board: waiting for the EDID file " + pipe +
                                      " gave way to a signal; the display's EDID is blank\n"));
    EXPECT_THAT(result.out, HasSubstr("sighandler\n"));
    EXPECT_THAT(result.out, HasSubstr("[EDID_parsing]EDID Read Fail!!!\n"));
    // Even with a blank EDID the run goes on to its normal end, with the stop as its last command.
    EXPECT_EQ(commands().back(), HDMI_IOC_STOP);
}

// ---- failures ----

struct Failure {
    std::string name;
    std::map<std::string, std::string> env;
    std::vector<std::string> args;
    std::string ending;  // what standard output ends with
    // Chooses the helper: true for a run that prints its report and needs a SIGINT, false for one
    // that must end by itself.
    bool reaches_wait;
};

void PrintTo(const Failure& c, std::ostream* os) { *os << c.name; }

class Orvexa3Failures : public Orvexa3, public ::testing::WithParamInterface<Failure> {};

TEST_P(Orvexa3Failures, SayWhatFailedAndExitWith255)
{
    const auto& c = GetParam();
    // The environment goes through board() on either path, so the fault is added to the dump
    // setting rather than replacing it.
    auto result = c.reaches_wait ? run_until_interrupted(c.args, audio_report(I2S_PORT) + "\n", c.env)
                                 : run(c.args, c.env);
    EXPECT_EQ(result.exit_status, 255);
    EXPECT_THAT(result.out, EndsWith(c.ending));
}

// Each fault breaks a different stage, from opening the devices to closing them. A missing PHY bus
// shows up as a refused video mode, and hdmi-refuse names the command to fail by its number. The
// close fails only after the wait, so that row alone is marked true.
INSTANTIATE_TEST_SUITE_P(
    Table, Orvexa3Failures,
    ::testing::Values(
        Failure{"HdmiMissing", {{"HDMI_SIM_FAULTS", "hdmi-missing"}}, {"hdmi"}, "fail to open hdmi!!\n", false},
        Failure{"DdcMissing", {{"HDMI_SIM_FAULTS", "ddc-missing"}}, {"hdmi"}, "Cannot open I2C_DDC : /dev/i2c-ddc \n\nFail to Open EDID\n",
                false},
        Failure{"HpdMissing", {{"HDMI_SIM_FAULTS", "hpd-missing"}}, {"hdmi"},
                "opening /dev/hpd...\nCan't open /dev/hpd!\nHPD Driver Open Fail..\n", false},
        Failure{"VideoModeRefused", {{"HDMI_SIM_FAULTS", "i2c3-missing"}}, {"hdmi", "4"}, "fail to set video mode!!\n", false},
        Failure{"AudioModeRefused", {{"HDMI_SIM_FAULTS", "hdmi-refuse=0x40046100"}}, {"hdmi", "4"}, "fail to set audio mode!!\n", false},
        Failure{"CloseFails", {{"HDMI_SIM_FAULTS", "hdmi-close-fail"}}, {"hdmi", "4"},
                "sighandler\nfail to close hdmi!!\n", true}),
    test::CaseName());

TEST_F(Orvexa3, AStartTheDeviceRefusesEndsTheRunStoppedAndClosedWithoutAReport)
{
    test::Process process(ORVEXA3_PATH, {"hdmi", "4"}, board({{"HDMI_SIM_FAULTS", "hdmi-refuse=0x00006800"}}));
    bool reported = process.wait_for_output("[VideoParms Info.]", 20s);
    // Without this signal, a run that wrongly reached its wait would leave finish() with a process
    // that does not end.
    if (reported)
        process.signal(SIGINT);  // a run that went on as if started waits for it
    EXPECT_FALSE(reported);
    auto result = process.finish();
    EXPECT_EQ(result.exit_status, 255);
    EXPECT_THAT(result.out, EndsWith("\nbuffer mem len : 8294400\nfail to start hdmi!!\n"));
    // Read directly, because commands() would report the refused start as a failure of its own.
    nlohmann::json board = dump();
    const auto& sent = board["hdmi_commands"];
    // Needed before the index below: size() is unsigned, so subtracting 2 from a shorter list
    // would wrap round to a huge number.
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[sent.size() - 2],
              (nlohmann::json{{"cmd", "0x00006800"}, {"name", "HDMI_IOC_START"}, {"result", -EFAULT}}));
    // The stop is sent even though the start was refused, and it must be the last command.
    EXPECT_EQ(sent.back(), (nlohmann::json{{"cmd", "0x00006801"}, {"name", "HDMI_IOC_STOP"}, {"result", 0}}));
    EXPECT_THAT(board["open_devices"], Not(::testing::Contains("/dev/hdmi")));
}

// Uses no fixture, since board() would put its own path in place of the dump target chosen here.
TEST(Orvexa3Dump, ADumpThatCannotBeWrittenFailsARunThatSucceededAndKeepsTheStatusOfOneThatFailed)
{
    // On Linux each write to /dev/full fails with ENOSPC, which gives a lost dump without filling
    // a disk.
    const std::map<std::string, std::string> full{{"HDMI_SIM_DUMP", "/dev/full"}};
    const std::string lost = "simulated board: cannot write the dump to /dev/full: No space left on device\n";
    test::Process process(ORVEXA3_PATH, {"hdmi", "4"}, full);
    ASSERT_TRUE(process.wait_for_output(audio_report(I2S_PORT) + "\n", 20s));
    process.signal(SIGINT);
    auto stopped = process.finish();
    // The run itself went well, so the lost dump decides the status. In the second run the wrong
    // mode word has already set 255, and that must not be replaced by 2.
    EXPECT_EQ(stopped.exit_status, 2);
    EXPECT_THAT(stopped.out, EndsWith("sighandler\n"));
    EXPECT_EQ(stopped.err, lost);

    auto failed = test::run_process(ORVEXA3_PATH, {"hd", "4"}, full);
    EXPECT_EQ(failed.exit_status, 255);
    EXPECT_EQ(failed.err, lost);
}

TEST_F(Orvexa3, AnUnreadableEdidLeavesTheRunGoingWithTheFallbackMode)
{
    auto result = run_until_interrupted({"hdmi", "auto"}, audio_report(I2S_PORT) + "\n",
                                        {{"HDMI_SIM_FAULTS", "ddc-fail-block=0"}});
    EXPECT_EQ(result.exit_status, 0);
    // With block 0 unreadable there is no mode to detect, yet the program prints the same line
    // with 640x480P and carries on instead of ending with an error.
    EXPECT_THAT(result.out, HasSubstr("\n<> Auto Detected:   640x480P 60Hz [ 4:3]\n"));
    EXPECT_THAT(result.out, HasSubstr(video_report(HDMI, v640x480p_60Hz, HDMI_PIXEL_RATIO_4_3)));
}

}  // namespace
