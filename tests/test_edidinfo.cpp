// edidinfo run as a process on the sample sinks of data/edid and on files
// it cannot use.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "edid_builder.h"
#include "process_runner.h"

#ifndef EDIDINFO_PATH
#error "the build gives the path of edidinfo"
#endif
#ifndef EDID_SAMPLES_DIR
#error "the build gives the directory of the sample EDIDs"
#endif

namespace {

using test::Bytes;
using test::data_block;
using test::dtd;
using test::EdidBuilder;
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

// A folder of EDIDs, one of each kind the sweep tells apart.
class Sweep : public testing::Test {
protected:
    void SetUp() override
    {
        std::string path = testing::TempDir() + "edidinfo-sweep-XXXXXX";
        ASSERT_NE(mkdtemp(path.data()), nullptr);
        folder_ = path;
        std::filesystem::copy_file(sample("hdmi-tv-1080p.hex"), folder_ / "a-tv.hex");
        std::filesystem::create_directory(folder_ / "b-more");
        write("b-more/blank.bin", Bytes(128, 0xFF));
        std::ofstream(folder_ / "b-more/notes.txt") << "not an EDID\n";

        // 1080p50 its only timing, at 148.5 MHz: above its 140 MHz and its 56-75 Hz.
        test::Timing t1080p50 = test::timing_1080p60();
        t1080p50.hBlank = 720;
        write("c-limits.bin", EdidBuilder()
                                  .descriptor(0, dtd(t1080p50))
                                  .descriptor(1, test::display_descriptor(0xFD, {56, 75, 30, 80, 14, 0x00, 0x0A}))
                                  .bytes());
        // An HDMI VSDB of 100 MHz at most, its CEA extension's checksum wrong, and
        // a DisplayID extension whose checksum is wrong too.
        EdidBuilder tmds;
        size_t cea = tmds.add_cea();
        tmds.add_data_block(cea, data_block(test::kVideoBlock, {0x10}));
        tmds.add_data_block(cea, data_block(test::kVendorBlock, {0x03, 0x0C, 0x00, 0x10, 0x00, 0x00, 20}));
        const size_t displayid = tmds.add_block({0x70, 0x12, 0x00});
        write("d-tmds.bin", tmds.bad_checksum(cea).bad_checksum(displayid).bytes());
        // No timing at all: the fallback is none of the display's.
        write("e-bare.bin", EdidBuilder().bytes());
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    void write(const std::string& name, const Bytes& bytes)
    {
        std::ofstream(folder_ / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::string path(const std::string& name) const { return (folder_ / name).string(); }

    std::filesystem::path folder_;
};

TEST_F(Sweep, EachEdidIsOneLineInNameOrderThenTheSummary)
{
    const test::ProcessResult run = edidinfo("--sweep " + folder_.string());
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out,
              path("a-tv.hex") + ": read, HDMI, 1920x1080P 60Hz [16:9]\n" +
              path("b-more/blank.bin") + ": unreadable, DVI, 640x480P 60Hz [ 4:3]\n" +
              path("b-more/notes.txt") + ": not swept: neither a binary EDID nor hex text (no line of hex byte pairs)\n" +
              path("c-limits.bin") + ": read, DVI, 1920x1080P 50Hz [16:9]"
                                     "; pixel clock above the range limit (148.50 MHz > 140 MHz)"
                                     "; field rate outside the vertical range (50.00 Hz, range 56-75 Hz)\n" +
              path("d-tmds.bin") + ": read, HDMI, 1920x1080P 60Hz [16:9]"
                                   "; CEA extension checksum wrong, used (block 1)"
                                   "; extension checksum wrong, left out (block 2)"
                                   "; pixel clock above the maximum TMDS clock (148.50 MHz > 100 MHz)\n" +
              path("e-bare.bin") + ": read, DVI, 640x480P 60Hz [ 4:3]; mode not among the display's timings\n"
              "summary\n"
              "  files                                               6\n"
              "  not swept                                           1\n"
              "  read                                                4\n"
              "  unreadable                                          1\n"
              "  HDMI                                                2\n"
              "  DVI                                                 3\n"
              "mode\n"
              "  1920x1080P 60Hz [16:9]                              2\n"
              "  1920x1080P 50Hz [16:9]                              1\n"
              "  640x480P 60Hz [ 4:3]                                2\n"
              "finding\n"
              "  CEA extension checksum wrong, used                  1\n"
              "  extension checksum wrong, left out                  1\n"
              "  field rate outside the vertical range               1\n"
              "  mode not among the display's timings                1\n"
              "  pixel clock above the maximum TMDS clock            1\n"
              "  pixel clock above the range limit                   1\n");
}

TEST_F(Sweep, JsonGivesTheSameLinesAndSummaryAsObjects)
{
    const test::ProcessResult run = edidinfo("--sweep --json " + path("c-limits.bin") + " " + path("b-more"));
    EXPECT_EQ(run.exit_status, 0) << run.err;
    std::vector<nlohmann::json> lines;
    std::istringstream out(run.out);
    for (std::string line; std::getline(out, line);)
        lines.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], nlohmann::json::parse(R"({"path": ")" + path("c-limits.bin") + R"(", "readable": true,
        "hdmi": false, "mode": 1, "mode_name": "1920x1080P 50Hz [16:9]", "findings": [
        {"text": "pixel clock above the range limit", "detail": "148.50 MHz > 140 MHz"},
        {"text": "field rate outside the vertical range", "detail": "50.00 Hz, range 56-75 Hz"}]})"));
    EXPECT_EQ(lines[1]["path"], path("b-more/blank.bin"));
    EXPECT_EQ(lines[1]["readable"], false);
    EXPECT_EQ(lines[2]["error"], "neither a binary EDID nor hex text (no line of hex byte pairs)");
    EXPECT_EQ(lines[3], nlohmann::json::parse(R"({"summary": {"files": 3, "not_swept": 1, "read": 1,
        "unreadable": 1, "hdmi": 0, "dvi": 2, "modes": {"1920x1080P 50Hz [16:9]": 1, "640x480P 60Hz [ 4:3]": 1},
        "findings": {"pixel clock above the range limit": 1, "field rate outside the vertical range": 1}}})"));
}

TEST_F(Sweep, AnyNumberOfWorkersGivesTheSameOutput)
{
    const std::string one = edidinfo("--sweep --jobs 1 " + folder_.string()).out;
    EXPECT_EQ(edidinfo("--sweep --jobs 4 " + folder_.string()).out, one);
    EXPECT_THAT(one, HasSubstr("  files                                               6\n"));
}

TEST_F(Sweep, AMissingPathGivesStatus1AndTheRestIsSwept)
{
    const test::ProcessResult run = edidinfo("--sweep " + path("no-such") + " " + path("e-bare.bin"));
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_THAT(run.err, HasSubstr(path("no-such") + ": no such file or folder"));
    EXPECT_THAT(run.out, testing::StartsWith(path("e-bare.bin") + ": read, DVI"));
    EXPECT_EQ(edidinfo("--json " + path("e-bare.bin")).exit_status, 2);  // --json needs --sweep
}

}  // namespace
