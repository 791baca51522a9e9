// The board console, as a person at the simulated board uses it.
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include <gmock/gmock.h>

#include "driver_fixture.h"
#include "modules/hdmi/commands.h"
#include "process_runner.h"
#include "tools/board_console.h"
#include "tools/command_names.h"

using ::testing::HasSubstr;

namespace {

// What the console printed, with the descriptor number that its first
// command, an open, answered taken off: the number is the process's.
std::string after_open(const std::string& out)
{
    // When out has no newline, npos + 1 wraps to 0, first is empty and the check below fails.
    std::string first = out.substr(0, out.find('\n') + 1);
    EXPECT_THAT(first, ::testing::MatchesRegex("= [0-9]+\n"));
    return out.substr(first.size());
}

// The console is new for each call but the board is the caller's, so registers, cable and power
// stay as one script left them for the next.
std::string run_script(sim::Board& board, const std::string& script)
{
    std::ostringstream out;
    tools::BoardConsole console(board, out);
    std::istringstream in(script);
    for (std::string line; std::getline(in, line);)
        console.run(line);
    return out.str();
}

TEST(BoardConsole, IoctlShowsResultErrnoAndBytesReadBack)
{
    // The comment and the blank line of the script print nothing. An errno line comes before its
    // "= -1", and a failed command does not stop the following ones. The last two answers show the
    // same power state from both sides: the ioctl with 0 turns it off through the driver, and "pm
    // status" reads it from the board.
    sim::Board board(test::test_config());
    EXPECT_EQ(after_open(run_script(board,
                         "open /dev/hdmi\n"
                         "# power state by name, then a near miss by number\n"
                         "\n"
                         "ioctl . HDMI_IOC_GET_POWERSTATUS out:4\n"
                         "ioctl . 0x40016800 u8:1\n"
                         "ioctl . HDMI_IOC_SET_POWERCONTROL bad\n"
                         "ioctl . HDMI_IOC_SET_POWERCONTROL u32:0\n"
                         "pm status\n")),
              "= 0\n"
              "out: 01 00 00 00\n"
              "errno: EINVAL (Invalid argument)\n"
              "= -1\n"
              "errno: EFAULT (Bad address)\n"
              "= -1\n"
              "= 0\n"
              "status: off\n"
              "= 0\n");
}

TEST(BoardConsole, EveryCommandGetsAtLeastTheArgumentItsNumberEncodesAndShowsWhatWasAskedFor)
{
    // Each command is sent twice with a one-byte argument, whatever size its number encodes: once
    // to be read back, once to be passed in. Commands that encode no argument are skipped.
    sim::Board board(test::test_config());
    std::string script = "open /dev/hdmi\n";
    size_t with_argument = 0;
    for (const auto& command : kHdmiCommands) {
        if (hdmi_ioc::size_of(command.number) == 0)
            continue;
        ++with_argument;
        script += "ioctl . " + std::string(command.name) + " out:1\n";
        script += "ioctl . " + std::string(command.name) + " u8:0\n";
    }
    std::string out = after_open(run_script(board, script));
    // The errno line is optional because the test does not care whether a command succeeds. What
    // it fixes is the shape: one answer per line sent, and one byte shown for "out:1" even where
    // the encoded argument is larger, after a failure as well.
    const std::string answer = "(errno: [A-Z]+ \\([A-Za-z ]+\\)\n)?= -?[0-9]+\n";
    std::string expected;
    for (size_t i = 0; i < with_argument; ++i)
        expected += answer + "out: [0-9A-F][0-9A-F]\n" + answer;
    EXPECT_THAT(out, ::testing::MatchesRegex(expected));
}

TEST(BoardConsole, OnlyTheBoardsDeviceNodesOpen)
{
    // There are two kinds of refusal. The first two paths are turned down by the console, with an
    // error and no result line, though the second ends like a node's path. "/dev/null" has the
    // form of a device path, so the open is tried and the board answers that it has no such node.
    sim::Board board(test::test_config());
    EXPECT_EQ(run_script(board,
                         "open /etc/passwd\n"
                         "open ../dev/hdmi\n"
                         "open /dev/null\n"),
              "error: not a board device: /etc/passwd\n"
              "error: not a board device: ../dev/hdmi\n"
              "errno: ENOENT (No such file or directory)\n"
              "= -1\n");
}

TEST(BoardConsole, TheI2cAndFramebufferCommandsGoByName)
{
    // The dot stands for the descriptor opened last, so each group of ioctls goes to the node
    // opened just above it. "val:" passes the number itself as the argument, where "u32:" passes
    // the address of one.
    sim::Board board(test::test_config());
    std::string out = run_script(board,
                                 "open /dev/i2c-3\n"
                                 "ioctl . I2C_SLAVE val:0x38\n"
                                 "ioctl . I2C_SLAVE_FORCE val:0x38\n"
                                 "ioctl . I2C_RDWR bad\n"
                                 "open /dev/i2c-ddc\n"
                                 "ioctl . I2C_DDC_SELECT val:0x50\n"
                                 "ioctl . I2C_DDC_SELECT_DATA val:0x50\n"
                                 "open /dev/fb0\n"
                                 "ioctl . FBIOGET_VSCREENINFO out:8\n");
    // The eight bytes are two little-endian 32-bit fields: 00 04 00 00 is 0x400, or 1024, and 58
    // 02 00 00 is 0x258, or 600.
    EXPECT_THAT(out, ::testing::MatchesRegex("= [0-9]+\n= 0\n= 0\nerrno: EFAULT \\(Bad address\\)\n= -1\n"
                                             "= [0-9]+\n= 0\n= 0\n"
                                             "= [0-9]+\n= 0\nout: 00 04 00 00 58 02 00 00\n"));  // 1024x600
}

TEST(BoardConsole, HelpNamesEveryCommandTheConsoleTakes)
{
    // The help is split at white space and compared by whole words, so a mention of
    // I2C_SLAVE_FORCE does not count as one of I2C_SLAVE.
    std::istringstream help(tools::BoardConsole::help());
    const std::set<std::string> words{std::istream_iterator<std::string>(help), std::istream_iterator<std::string>()};
    for (const auto& command : kHdmiCommands)
        EXPECT_TRUE(words.count(command.name)) << command.name;
    for (const auto& command : tools::kDeviceCommands)
        EXPECT_TRUE(words.count(command.name)) << command.name;
}

// The console's own standard input, output and error, and any descriptor it
// did not open on the board or has closed since, are out of its reach.
TEST(BoardConsole, DescriptorsAreOnlyThoseTheConsoleOpenedOnTheBoard)
{
    sim::Board board(test::test_config());
    std::ostringstream out;
    tools::BoardConsole console(board, out);
    console.run("open /dev/hpd");
    // The answer is "= N" and a newline: for "= 12\n", 5 characters long, the 2 characters from
    // index 2 are "12".
    const std::string fd = out.str().substr(2, out.str().size() - 3);
    // The same number is read before and after its close, so the second read shows that the
    // console forgets a descriptor it has closed. The last line then finds nothing for the dot to
    // stand for.
    std::istringstream script("read " + fd + " 4\nclose " + fd + "\nread " + fd + " 4\nclose .\n");
    console.run_lines(script);
    // Skips the answer to the open: "= ", the number and a newline are three characters more than
    // the number.
    EXPECT_EQ(out.str().substr(fd.size() + 3),
              "= 4\nout: 01 00 00 00\n= 0\n"
              "error: not a descriptor the console opened: " + fd + "\n"
              "error: no descriptor is open\n");
}

TEST(BoardConsole, BoardSideAccessAndTheKernelLog)
{
    // The board boots with its power off, and the register accesses answer all the same. The word
    // 0x12345678 reads back as bytes 78 56 34 12, lowest first, so the 8-bit read at the same
    // address gives 0x78. The first "log" prints the load banner.
    sim::Board board(test::test_config(false));
    std::string out = run_script(board,
                                 "mmio w32 0xF0400110 0x12345678\n"
                                 "mmio r32 0xF0400110\n"
                                 "mmio r8 0xF0400110\n"
                                 "log\n"
                                 "log\n"
                                 "rmmod\n"
                                 "open /dev/hdmi\n");
    EXPECT_THAT(out, HasSubstr("= 0\n0x12345678\n= 0\nout: 78 56 34 12\n0x78\n= 0\nout: 78\n<6>HDMI Driver ver. 1.2.1"));
    // The parenthesis ends the banner. The three zeros after it are the first "log", the second
    // one, which has no new lines to show, and "rmmod"; with the driver unloaded its node is gone
    // and the open fails.
    EXPECT_THAT(out, HasSubstr(")\n= 0\n= 0\n= 0\nerrno: ENOENT (No such file or directory)\n= -1\n"));
}

TEST(BoardConsole, SpdifInterruptRunsTheHandlerOnceTheReceiverIsSetUp)
{
    sim::Board board(test::test_config());
    // Without this the script's first "log" would print the banner among the expected answers.
    board.take_new_log();  // the load banner
    // The same interrupt is raised before and after the receiver is set up. "irq" answers 0 while
    // no handler runs and 1 once it does. The first "log" proves that the early interrupt left no
    // message, the second shows the handler's own. The status is one byte, so 0x100 is refused as
    // out of range.
    EXPECT_EQ(after_open(run_script(board,
                                    "open /dev/hdmi\n"
                                    "irq spdif 0x0A\n"
                                    "ioctl . AUDIO_IOC_SET_SPDIFCODING u32:0\n"
                                    "ioctl . AUDIO_IOC_SET_INPUTPORT u32:1\n"
                                    "log\n"
                                    "irq spdif 0x0A\n"
                                    "log\n"
                                    "irq spdif 0x100\n")),
              "= 0\n"  // the receiver's interrupt is not enabled yet
              "= 0\n"
              "= 0\n"
              "= 0\n"
              "= 1\n"
              "<6><HDMISPDIF:LPCM> Succeed! Audio Start\n"
              "= 0\n"
              "error: not a number in range: 0x100\n");
}

TEST(BoardConsole, CablePlugsAndUnplugsTheSinkBehindDevHpd)
{
    // The node answers the cable's state as a 32-bit number, lowest byte first, so the read asks
    // for 4 bytes and the change shows in the first of them.
    sim::Board board(test::test_config());
    EXPECT_EQ(after_open(run_script(board,
                                    "open /dev/hpd\n"
                                    "cable 0\n"
                                    "read . 4\n"
                                    "cable 1\n"
                                    "read . 4\n"
                                    "cable 2\n")),
              "= 0\n"
              "= 4\n"
              "out: 00 00 00 00\n"
              "= 0\n"
              "= 4\n"
              "out: 01 00 00 00\n"
              "error: usage: cable 0|1\n");
}

TEST(BoardConsole, MalformedCommandsSayWhyAndTheConsoleGoesOn)
{
    // This script opens nothing, so both the dot and the number 1234 fail for want of a
    // descriptor.
    sim::Board board(test::test_config());
    EXPECT_EQ(run_script(board,
                         "frobnicate\n"
                         "ioctl . HDMI_IOC_START\n"
                         "dump /nonexistent/dump.json\n"
                         "read 1234 1\n"),
              "error: unknown command: frobnicate\n"
              "error: no descriptor is open\n"
              "error: cannot write the dump to /nonexistent/dump.json: No such file or directory\n"
              "error: not a descriptor the console opened: 1234\n");
    // With a descriptor open, the errors come from the words themselves: a name, a number, hex
    // digits, an access width and a missing argument. -1 is refused, not wrapped to 4294967295. A
    // line that could not be parsed prints no "= " line. The closing read gets an answer, with no
    // bytes to show, so the descriptor has outlived the five errors before it.
    EXPECT_EQ(after_open(run_script(board,
                         "open /dev/hdmi\n"
                         "ioctl . NO_SUCH_COMMAND\n"
                         "ioctl . HDMI_IOC_GET_POWERSTATUS u32:-1\n"
                         "write . 0g\n"
                         "mmio r16 0x0\n"
                         "pm\n"
                         "read . 2\n")),
              "error: unknown command name: NO_SUCH_COMMAND\n"
              "error: not a number in range: -1\n"
              "error: not hex: 0g\n"
              "error: usage: mmio r8|r32 ADDR | mmio w8|w32 ADDR V\n"
              "error: usage: pm on|off|status\n"
              "= 0\n"
              "out:\n");
}

std::string script_file(const std::string& name)
{
    std::ifstream file(BOARD_SCRIPTS_DIR "/" + name);
    std::string script((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A file that is missing or cannot be read gives an empty string, so the failure is reported
    // here with the file's name and not later as an odd answer from the board.
    EXPECT_FALSE(script.empty()) << name;
    return script;
}

TEST(BoardConsole, SinkShowsWhatTheDisplayReceivesAndWhatIsWrongWithIt)
{
    // One board goes through three states: untouched, brought up by the script, and then with one
    // InfoFrame byte changed. In the last, the registers still hold the 1080p timing while VIC 4
    // announces 720p, so the finding gives the value found and, in brackets, the one the VIC calls
    // for: 1920 (1280).
    sim::Board board(test::test_config());
    // Never programmed: no timing, and no numbers wrapped below zero.
    std::string off = run_script(board, "sink\n");
    EXPECT_THAT(off, ::testing::StartsWith("signal    off (output disabled): output off, audio off"));
    EXPECT_THAT(off, HasSubstr("\ntiming    not programmed, pixel clock unknown\nvideo "));
    // An unsigned 32-bit difference that fell below zero would print a number just under
    // 4294967296, which begins with these digits.
    EXPECT_THAT(off, ::testing::Not(HasSubstr("4294967")));
    EXPECT_THAT(off, ::testing::EndsWith("\nerror: The output is disabled: the display receives no signal.\n= 0\n"));

    // The script brings 1080p60 up by hand, the PHY over its bus first.
    std::string up = run_script(board, script_file("hdmi-1080p60.txt"));
    EXPECT_THAT(up, HasSubstr("\nsignal    HDMI: output on, audio on, blue screen off, AV mute off\n"
                              "timing    1920x1080p at 60 Hz, pixel clock 148.5 MHz"));
    EXPECT_THAT(up, ::testing::EndsWith("\nno findings\n= 0\n"));

    // The VIC byte of the AVI InfoFrame poked to 720p.
    EXPECT_THAT(run_script(board, "mmio w8 0xF025532C 4\nsink\n"),
                HasSubstr("\nerror: The timing is not the CEA-861 timing of VIC 4: H active 1920 (1280)"));
}

// A running output the display no longer receives: the cable pulled, or the
// transmitter powered down under it. Plugged again, the link is whole.
TEST(BoardConsole, SinkSaysWhyTheDisplayReceivesNoSignal)
{
    sim::Board board(test::test_config());
    run_script(board, script_file("hdmi-1080p60.txt"));
    // Pulling the cable leaves the output enabled, so the report says "output on" beside a signal
    // that is off; the cause is in the brackets.
    std::string unplugged = run_script(board, "cable 0\nsink\n");
    EXPECT_THAT(unplugged, HasSubstr("= 0\nsignal    off (no cable): output on, audio off"));
    EXPECT_THAT(unplugged, ::testing::EndsWith("\nerror: No cable is connected: the display receives no signal.\n= 0\n"));
    // Plugging in again is enough: the bring-up script is not run a second time. It also leaves
    // the missing power as the one cause for the next report.
    EXPECT_THAT(run_script(board, "cable 1\nsink\n"), ::testing::EndsWith("\nno findings\n= 0\n"));

    std::string powered_down = run_script(board, "pm off\nsink\n");
    EXPECT_THAT(powered_down, HasSubstr("\nsignal    off (powered down): output off"));
    EXPECT_THAT(powered_down,
                ::testing::EndsWith("\nerror: The transmitter is powered down: the display receives no signal.\n= 0\n"));
}

TEST(BoardConsoleProgram, RefusesAnUnknownFaultWithStatus2)
{
    auto result = test::run_process(HDMI_BOARD_PATH, {}, {{"HDMI_SIM_FAULTS", "no-such-fault"}});
    // Status 2 means that the run itself could not be carried out, as opposed to 1 for a script
    // with a failed line. Nothing was printed, so no command ran.
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_THAT(result.err, HasSubstr("unknown fault 'no-such-fault'"));
    EXPECT_EQ(result.out, "");
}

TEST(BoardConsoleProgram, ExitsWith1WhenALineFailedToParseOrRun)
{
    // The process id in the name keeps test processes running at the same time from sharing a
    // file.
    const std::string script = ::testing::TempDir() + "console-script-" + std::to_string(getpid());
    // In the second case the failing line comes first and later ones run, so one failure is
    // remembered to the end of the script. The others fail in different ways: a value that cannot
    // be parsed, and a path the console refuses.
    const std::pair<std::string, int> cases[] = {
        {"open /dev/hdmi\nioctl . HDMI_IOC_SET_POWERCONTROL bad\nread . 1\n", 0},  // errno answers are results
        {"frobnicate\nopen /dev/hdmi\nioctl . HDMI_IOC_START\n", 1},
        {"open /dev/hdmi\nioctl . HDMI_IOC_START u32:x\n", 1},
        {"open /etc/passwd\n", 1},
    };
    for (const auto& [lines, status] : cases) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the child opens it, and opening it again empties it of the case before.
        std::ofstream(script) << lines;
        EXPECT_EQ(test::run_process(HDMI_BOARD_PATH, {script}, {}).exit_status, status) << lines;
    }
    unlink(script.c_str());
}

// A script in a file of the test's own.
class ConsoleScript {
public:
    // The path depends on the process id alone, so two of these alive at once in one process would
    // write the same file, and the first destroyed would remove it for both.
    explicit ConsoleScript(const std::string& lines)
        : path_(::testing::TempDir() + "console-script-" + std::to_string(getpid()))
    {
        std::ofstream(path_) << lines;
    }
    ~ConsoleScript() { unlink(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

TEST(BoardConsoleProgram, HostDescriptorsAreOutOfReach)
{
    // These numbers belong to the console's process and not to the board. A write that got through
    // would put its bytes into the captured output or error. The "log" at the end prints after
    // "close 1", which shows that standard output is still open.
    ConsoleScript script("write 1 48690a\nwrite 2 48690a\nread 0 1\nclose 1\nioctl 0 0x5401\nioctl 3 0x5401\nlog\n");
    auto result = test::run_process(HDMI_BOARD_PATH, {script.path()}, {});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_THAT(result.out, ::testing::MatchesRegex("error: not a descriptor the console opened: 1\n"
                                                    "error: not a descriptor the console opened: 2\n"
                                                    "error: not a descriptor the console opened: 0\n"
                                                    "error: not a descriptor the console opened: 1\n"
                                                    "error: not a descriptor the console opened: 0\n"
                                                    "error: not a descriptor the console opened: 3\n"
                                                    "<6>HDMI Driver.*= 0\n"));
    EXPECT_EQ(result.err, "");
}

TEST(BoardConsoleProgram, VerboseEchoesEachCommandBeforeItsAnswer)
{
    // Comments and blank lines are not echoed. The echo keeps a line's own indentation: two
    // leading spaces after "> " give the three seen below. A line that fails is echoed as well,
    // before its error.
    ConsoleScript script("# a comment\n\nopen /dev/hdmi\n  ioctl . HDMI_IOC_GET_POWERSTATUS out:4\nfrobnicate\n");
    auto result = test::run_process(HDMI_BOARD_PATH, {"-v", script.path()}, {});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_THAT(result.out, ::testing::MatchesRegex("> open /dev/hdmi\n= [0-9]+\n"
                                                    ">   ioctl . HDMI_IOC_GET_POWERSTATUS out:4\n= 0\nout: 01 00 00 00\n"
                                                    "> frobnicate\nerror: unknown command: frobnicate\n"));
}

// A line is held whole only up to a bound: one longer fails, named by its
// number, and the lines after it run (input with no line end, as /dev/zero,
// takes no more memory than that).
TEST(BoardConsoleProgram, ALineLongerThan64KiBFailsByItsNumberAndTheConsoleGoesOn)
{
    ConsoleScript script("log\n" + std::string(65536, ' ') + "\n" + "# " + std::string(65536, 'x') + "\ninsmod\n" +
                         std::string(3 * 65536, '\0') + "\nrmmod\n");
    auto result = test::run_process(HDMI_BOARD_PATH, {script.path()}, {});
    EXPECT_EQ(result.exit_status, 1);
    // -17 is -EEXIST: "insmod" ran, and found the driver already loaded. "rmmod" gives the last "=
    // 0".
    EXPECT_THAT(result.out, ::testing::MatchesRegex("<6>HDMI Driver[^\n]*\n(<[0-9]>[^\n]*\n)*= 0\n"
                                                    "error: line 3 is longer than 65536 bytes\n"
                                                    "= -17\n"
                                                    "error: line 5 is longer than 65536 bytes\n"
                                                    "= 0\n"));
}

TEST(BoardConsoleProgram, ADumpThatCannotBeWrittenAtExitEndsWithStatus2)
{
    const std::string script = ::testing::TempDir() + "empty-script-" + std::to_string(getpid());
    // Creates an empty file. With parentheses in place of the braces this would declare a second
    // variable named script and not compile.
    std::ofstream{script};
    // The script has no line that could fail, so the status comes from the dump alone. "/dev/full"
    // can be opened and fails when written to, while a directory and a path in a missing directory
    // fail at the opening, so both steps are covered.
    const std::pair<std::string, std::string> cases[] = {
        {"/dev/full", "No space left on device"},
        {::testing::TempDir(), "Is a directory"},
        {"/nonexistent/dump.json", "No such file or directory"},
    };
    for (const auto& [path, reason] : cases) {
        auto result = test::run_process(HDMI_BOARD_PATH, {script}, {{"HDMI_SIM_DUMP", path}});
        EXPECT_EQ(result.exit_status, 2) << path;
        EXPECT_EQ(result.err, "simulated board: cannot write the dump to " + path + ": " + reason + "\n");
    }
    unlink(script.c_str());
}

TEST(BoardConsoleProgram, RefusesAScriptThatDoesNotExistWithStatus2)
{
    // The message must name the path, and nothing may reach standard output, as with the unknown
    // fault above.
    auto result = test::run_process(HDMI_BOARD_PATH, {"/nonexistent/script"}, {});
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_THAT(result.err, HasSubstr("/nonexistent/script"));
    EXPECT_EQ(result.out, "");
}

}  // namespace
