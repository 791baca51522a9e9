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

std::vector<nlohmann::json> json_lines(const std::string& out)
{
    std::vector<nlohmann::json> lines;
    std::istringstream text(out);
    for (std::string line; std::getline(text, line);)
        lines.push_back(nlohmann::json::parse(line));
    return lines;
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
        t1080p50.hSyncOffset = 528;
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
                                     "; warning: The display's EDID contradicts itself: it lists VIC 31 as a detailed"
                                     " timing, whose pixel clock of 148.5 MHz is above the display's range limit of"
                                     " 140 MHz."
                                     "; warning: The display's EDID contradicts itself: it lists VIC 31 as a detailed"
                                     " timing, whose field rate of 50 Hz is outside the display's range of 56 to 75"
                                     " Hz.\n" +
              path("d-tmds.bin") + ": read, HDMI, 1920x1080P 60Hz [16:9]"
                                   "; CEA extension checksum wrong, used (block 1)"
                                   "; extension checksum wrong, left out (block 2)"
                                   "; error: The display declares no audio, neither short audio descriptors nor basic"
                                   " audio, but audio is sent."
                                   "; error: The TMDS clock of 148.5 MHz is above the display's maximum of 100 MHz.\n" +
              path("e-bare.bin") + ": read, DVI, 640x480P 60Hz [ 4:3]; mode not among the display's timings\n"
              "summary\n"
              "  choice                                       orvexa3 auto auto\n"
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
              "         1  CEA extension checksum wrong, used\n"
              "         1  error: The TMDS clock of # MHz is above the display's maximum of # MHz.\n"
              "         1  error: The display declares no audio, neither short audio descriptors nor basic audio,"
              " but audio is sent.\n"
              "         1  extension checksum wrong, left out\n"
              "         1  mode not among the display's timings\n"
              "         1  warning: The display's EDID contradicts itself: it lists VIC # as a detailed timing, whose"
              " field rate of # Hz is outside the display's range of # to # Hz.\n"
              "         1  warning: The display's EDID contradicts itself: it lists VIC # as a detailed timing, whose"
              " pixel clock of # MHz is above the display's range limit of # MHz.\n");
}

TEST_F(Sweep, JsonGivesTheSameLinesAndSummaryAsObjects)
{
    const test::ProcessResult run = edidinfo("--sweep --json " + path("d-tmds.bin") + " " + path("b-more"));
    EXPECT_EQ(run.exit_status, 0) << run.err;
    const std::vector<nlohmann::json> lines = json_lines(run.out);
    ASSERT_EQ(lines.size(), 4u);
    const std::string noAudio =
        "The display declares no audio, neither short audio descriptors nor basic audio, but audio is sent.";
    EXPECT_EQ(lines[0], nlohmann::json::parse(R"({"path": ")" + path("d-tmds.bin") + R"(", "readable": true,
        "hdmi": true, "mode": 0, "mode_name": "1920x1080P 60Hz [16:9]", "findings": [
        {"text": "CEA extension checksum wrong, used", "detail": "block 1"},
        {"text": "extension checksum wrong, left out", "detail": "block 2"},
        {"text": ")" + noAudio + R"(", "severity": "error"},
        {"text": "The TMDS clock of 148.5 MHz is above the display's maximum of 100 MHz.", "severity": "error"}]})"));
    EXPECT_EQ(lines[1]["path"], path("b-more/blank.bin"));
    EXPECT_EQ(lines[1]["readable"], false);
    EXPECT_EQ(lines[1]["findings"], nlohmann::json::array());
    EXPECT_EQ(lines[2]["error"], "neither a binary EDID nor hex text (no line of hex byte pairs)");
    EXPECT_EQ(lines[3], nlohmann::json::parse(R"({"summary": {"choice": "orvexa3 auto auto", "files": 3, "not_swept": 1, "read": 1,
        "unreadable": 1, "hdmi": 1, "dvi": 1, "modes": {"1920x1080P 60Hz [16:9]": 1, "640x480P 60Hz [ 4:3]": 1},
        "findings": {"CEA extension checksum wrong, used": 1, "extension checksum wrong, left out": 1,
                     "error: )" + noAudio + R"(": 1,
                     "error: The TMDS clock of # MHz is above the display's maximum of # MHz.": 1}}})"));
}

TEST_F(Sweep, TheServicesChoiceKeepsWithinWhatTheDisplayDeclares)
{
    // A panel whose range is one line rate, listing only its native 1280x1024: nothing fits.
    write("f-panel.bin", EdidBuilder()
                             .descriptor(0, dtd({10800, 1280, 408, 1024, 42, 48, 112, 1, 3, 376, 301, 0x1E}))
                             .descriptor(1, test::display_descriptor(0xFD, {60, 60, 99, 99, 0, 0x00, 0x0A}))
                             .bytes());
    const test::ProcessResult run = edidinfo("--sweep --choose service --json " + path("a-tv.hex") + " " +
                                             path("d-tmds.bin") + " " + path("f-panel.bin"));
    EXPECT_EQ(run.exit_status, 0) << run.err;
    const std::vector<nlohmann::json> lines = json_lines(run.out);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0]["mode_name"], "1920x1080P 60Hz [16:9]");
    EXPECT_EQ(lines[0]["findings"], nlohmann::json::array());
    // 1080p is above its 100 MHz, and it declares nothing else; no audio either.
    EXPECT_EQ(lines[1]["mode_name"], "640x480P 60Hz [ 4:3]");
    EXPECT_EQ(lines[1]["hdmi"], true);
    for (const auto& finding : lines[1]["findings"])
        EXPECT_FALSE(finding.contains("severity")) << finding;
    EXPECT_EQ(lines[2]["mode_name"], "off");
    EXPECT_EQ(lines[2]["findings"][0]["text"], "nothing fits, the output stays off");
    EXPECT_EQ(lines[3]["summary"]["choice"], "service");
    EXPECT_EQ(lines[3]["summary"]["modes"]["off"], 1);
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
