// edidinfo run as a process on the sample sinks of data/edid and on files
// it cannot use.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "process_runner.h"

#ifndef EDIDINFO_PATH
#error "the build gives the path of edidinfo"
#endif
#ifndef EDID_SAMPLES_DIR
#error "the build gives the directory of the sample EDIDs"
#endif

namespace {

using testing::HasSubstr;
using testing::Not;

std::string scratch(const std::string& what)
{
    std::string path = testing::TempDir() + "edidinfo-" + what + "-XXXXXX";
    int fd = mkstemp(path.data());
    if (fd >= 0)
        close(fd);
    return path;
}

test::ProcessResult edidinfo(const std::string& arguments)
{
    std::istringstream words(arguments);
    std::vector<std::string> args;
    for (std::string word; words >> word;)
        args.push_back(word);
    return test::run_process(EDIDINFO_PATH, args, {});
}

std::string sample(const std::string& name) { return std::string(EDID_SAMPLES_DIR) + "/" + name; }

// The mode lines of --modes, in list order, as yes/no.
std::string mode_answers(const std::string& out)
{
    std::string answers;
    for (size_t at = 0; (at = out.find("\nmode ", at)) != std::string::npos; ++at) {
        size_t end = out.find('\n', at + 1);
        answers += out.compare(end - 3, 3, "yes") == 0 ? 'y' : 'n';
    }
    return answers;
}

TEST(Edidinfo, TheDefaultTelevisionIsReadAsA1080pHdmiSink)
{
    const test::ProcessResult run = edidinfo("--modes " + sample("hdmi-tv-1080p.hex"));
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_THAT(run.out, testing::StartsWith("0x00 0xFF 0xFF 0xFF 0xFF 0xFF 0xFF 0x00 "));
    EXPECT_THAT(run.out, HasSubstr("EDID Extension : CEA EDID Timing Extension...\n\tRevision = 3\n"));
    EXPECT_THAT(run.out, HasSubstr("\t\t16 1080p    16:9              1920x1080p @  60Hz [Native]\n"
                                   "\t\t04 720p     16:9               1280x720p @  60Hz \n"
                                   "\t\t31 1080p50  16:9              1920x1080p @  50Hz \n"
                                   "\t\t19 720p50   16:9               1280x720p @  50Hz \n"
                                   "\t\t03 480pH    16:9                720x480p @  60Hz \n"
                                   "\t\t18 576pH    16:9                720x576p @  50Hz \n"));
    EXPECT_THAT(run.out, HasSubstr("\tCEC Physical Address     :1.0.0.0\n"));
    EXPECT_THAT(run.out, HasSubstr("mode  0 1920x1080P 60Hz [16:9]: yes\n"));
    EXPECT_THAT(run.out, HasSubstr("mode  4  1280x720P 60Hz [16:9]: yes\n"));
    EXPECT_THAT(run.out, testing::EndsWith("mode 14   640x480P 60Hz [ 4:3]: yes\nhdmi: yes\ncec: 1.0.0.0\n"));
}

TEST(Edidinfo, TheDviMonitorHasABaseBlockOnlyAnd640x480)
{
    const test::ProcessResult run = edidinfo("--modes " + sample("dvi-monitor.hex"));
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("   1280x1024p at 60.020MHz\n"));
    EXPECT_THAT(run.out, Not(HasSubstr("EDID Extension")));
    EXPECT_EQ(mode_answers(run.out), "nnnnnnnnnnnnnny");
    EXPECT_THAT(run.out, testing::EndsWith("hdmi: no\ncec: none\n"));
}

TEST(Edidinfo, The720pTelevisionAcceptsItsVideoCodes)
{
    const test::ProcessResult run = edidinfo("--modes " + sample("hdmi-tv-720p.hex"));
    EXPECT_EQ(run.exit_status, 0) << run.err;
    // VIC 4, 19, 3, 2, 18, 17, 5, 20, 1, and the 1080i timing of the base block.
    EXPECT_EQ(mode_answers(run.out), "nnyyyyyynnyynny");
    EXPECT_THAT(run.out, testing::EndsWith("hdmi: yes\ncec: 2.0.0.0\n"));
}

TEST(Edidinfo, TheBlockMapSampleReportsBothExtensionsAfterTheMap)
{
    const test::ProcessResult run = edidinfo("--modes " + sample("block-map.hex"));
    EXPECT_EQ(run.exit_status, 0) << run.err;
    const size_t map = run.out.find("EDID Extension : Block Map...\nEDID Extension : CEA EDID Timing Extension...\n");
    ASSERT_NE(map, std::string::npos);
    EXPECT_NE(run.out.find("EDID Extension : CEA EDID Timing Extension...\n", map + 40), std::string::npos);
    EXPECT_THAT(run.out, testing::EndsWith("hdmi: yes\ncec: 3.0.0.0\n"));
}

TEST(Edidinfo, WithoutModesOnlyTheDumpsAndTheReportArePrinted)
{
    const test::ProcessResult run = edidinfo(sample("dvi-monitor.hex"));
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_THAT(run.out, Not(HasSubstr("mode ")));
    EXPECT_THAT(run.out, testing::EndsWith("Detailed Timing Descriptor #3\n    KXM0000001\n  \n"));
}

TEST(Edidinfo, AFileThatIsNoEdidGivesStatus1AndTheOthersAreStillReported)
{
    const std::string junk = scratch("junk");
    std::ofstream(junk) << "not an EDID\n";
    const std::string blank = scratch("blank");
    std::ofstream(blank, std::ios::binary) << std::string(128, '\xFF');
    const test::ProcessResult run = edidinfo(junk + " " + blank + " " + sample("dvi-monitor.hex"));
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_THAT(run.err, HasSubstr(junk + ": neither a binary EDID nor hex text"));
    EXPECT_THAT(run.err, HasSubstr(blank + ": the EDID could not be read"));
    EXPECT_THAT(run.out, HasSubstr("This Block is not EDID. It's Invalid..\n"));
    EXPECT_THAT(run.out, HasSubstr("==> " + sample("dvi-monitor.hex") + " <==\n0x00 0xFF"));
    EXPECT_THAT(run.out, HasSubstr("  Manufacturer ID       :KXM\n"));
    unlink(junk.c_str());
    unlink(blank.c_str());
}

TEST(Edidinfo, UsageErrorsGiveStatus2AndHelpPrintsTheUsage)
{
    EXPECT_EQ(edidinfo("").exit_status, 2);
    EXPECT_EQ(edidinfo("--no-such-option " + sample("dvi-monitor.hex")).exit_status, 2);
    const test::ProcessResult help = edidinfo("--help");
    EXPECT_EQ(help.exit_status, 0);
    EXPECT_THAT(help.out, HasSubstr("edidinfo"));
    EXPECT_THAT(help.out, HasSubstr("--modes"));
    EXPECT_THAT(help.out, HasSubstr("FILE"));
}

}  // namespace
