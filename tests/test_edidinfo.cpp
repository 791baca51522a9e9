// edidinfo run as a process on the sample sinks of data/edid and on files
// it cannot use.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "edid_builder.h"
#include "lib/edid/edid_file.h"
#include "process_runner.h"

#ifndef EDIDINFO_PATH
#error "the build gives the path of edidinfo"
#endif
#ifndef EDID_SAMPLES_DIR
#error "the build gives the directory of the sample EDIDs"
#endif
#ifndef SETPRIV_PATH
#error "the build gives the path of setpriv, or an empty one"
#endif

namespace {

using test::Bytes;
using test::data_block;
using test::dtd;
using test::EdidBuilder;
using testing::HasSubstr;
using testing::Not;

// mkstemp puts a unique name in place of the X's and creates the file, so an empty file already
// exists when this returns. The descriptor is closed at once because callers use the name alone;
// they also remove the file.
std::string scratch(const std::string& what)
{
    std::string path = testing::TempDir() + "edidinfo-" + what + "-XXXXXX";
    int fd = mkstemp(path.data());
    if (fd >= 0)
        close(fd);
    return path;
}

// Splits the arguments at white space, so it can pass neither an empty argument nor one containing
// a blank. Tests that need those, or an environment, call run_process themselves.
test::ProcessResult edidinfo(const std::string& arguments)
{
    std::istringstream words(arguments);
    std::vector<std::string> args;
    for (std::string word; words >> word;)
        args.push_back(word);
    return test::run_process(EDIDINFO_PATH, args, {});
}

std::string sample(const std::string& name) { return std::string(EDID_SAMPLES_DIR) + "/" + name; }

// Replaces whatever the file held, such as the empty file left by scratch. Binary mode keeps the
// bytes from being translated.
void write_file(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One character for each byte, zeros included, so the result compares directly with what read_file
// returns.
std::string bytes_text(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// What a command prints on standard output.
std::string output_of(const std::string& command)
{
    // A pipe that cannot be opened gives an empty string, and the command's exit status is not
    // passed on, so a caller judges by the text alone.
    std::string out;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    char chunk[4096];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;)
        out.append(chunk, n);
    pclose(pipe);
    return out;
}

// The mode lines of --modes, in list order, as yes/no.
std::string mode_answers(const std::string& out)
{
    // One letter for each mode line, so position n in the result is the nth mode listed. The
    // search wants a newline before "mode ", which keeps out the word inside a line. The last
    // three characters are "yes" or " no"; stepping by one afterwards leaves the newline that ends
    // this line to be found as the start of the next.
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
    // The formats come in this order in the report, the native one first. The lines without
    // [Native] still end in a blank after "Hz", which the comparison includes.
    EXPECT_THAT(run.out, HasSubstr("\t\t16 1080p    16:9              1920x1080p @  60Hz [Native]\n"
                                   "\t\t04 720p     16:9               1280x720p @  60Hz \n"
                                   "\t\t31 1080p50  16:9              1920x1080p @  50Hz \n"
                                   "\t\t19 720p50   16:9               1280x720p @  50Hz \n"
                                   "\t\t03 480pH    16:9                720x480p @  60Hz \n"
                                   "\t\t18 576pH    16:9                720x576p @  50Hz \n"));
    EXPECT_THAT(run.out, HasSubstr("\tCEC Physical Address     :1.0.0.0\n"));
    EXPECT_THAT(run.out, HasSubstr("mode  0 1920x1080P 60Hz [16:9]: yes\n"));
    EXPECT_THAT(run.out, HasSubstr("mode  4  1280x720P 60Hz [16:9]: yes\n"));
    // Mode 14 is the last of the list, and the hdmi and cec lines close the output.
    EXPECT_THAT(run.out, testing::EndsWith("mode 14   640x480P 60Hz [ 4:3]: yes\nhdmi: yes\ncec: 1.0.0.0\n"));
}

TEST(Edidinfo, TheDviMonitorHasABaseBlockOnlyAnd640x480)
{
    const test::ProcessResult run = edidinfo("--modes " + sample("dvi-monitor.hex"));
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("   1280x1024p at 60.020MHz\n"));
    EXPECT_THAT(run.out, Not(HasSubstr("EDID Extension")));
    // The list has 15 modes, 0 to 14, and the single y is the last one, 640x480.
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
    // The block map's heading line is 30 characters long, so the first CEA heading begins at map +
    // 30. Searching from map + 40 starts inside that heading, and a match must therefore be a
    // second extension.
    EXPECT_NE(run.out.find("EDID Extension : CEA EDID Timing Extension...\n", map + 40), std::string::npos);
    EXPECT_THAT(run.out, testing::EndsWith("hdmi: yes\ncec: 3.0.0.0\n"));
}

TEST(Edidinfo, WithoutModesOnlyTheDumpsAndTheReportArePrinted)
{
    const test::ProcessResult run = edidinfo(sample("dvi-monitor.hex"));
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_THAT(run.out, Not(HasSubstr("mode ")));
    // The report ends with its last descriptor, so neither mode answers nor the hdmi and cec lines
    // follow it.
    EXPECT_THAT(run.out, testing::EndsWith("Detailed Timing Descriptor #3\n    KXM0000001\n  \n"));
}

TEST(Edidinfo, AFileThatIsNoEdidGivesStatus1AndTheOthersAreStillReported)
{
    // The two bad files fail at different stages. The words are refused when the file is loaded;
    // the 128 bytes of 0xFF pass as a binary file of one block and fail only when read as an EDID,
    // which is why that one also leaves a line on standard output.
    const std::string junk = scratch("junk");
    std::ofstream(junk) << "not an EDID\n";
    const std::string blank = scratch("blank");
    std::ofstream(blank, std::ios::binary) << std::string(128, '\xFF');
    const test::ProcessResult run = edidinfo(junk + " " + blank + " " + sample("dvi-monitor.hex"));
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_THAT(run.err, HasSubstr(junk + ": neither a binary EDID nor hex text"));
    EXPECT_THAT(run.err, HasSubstr(blank + ": the EDID could not be read"));
    EXPECT_THAT(run.out, HasSubstr("This Block is not EDID. It's Invalid..\n"));
    // With several files named, a heading tells whose report follows. This one stands after both
    // failures, so they did not end the run.
    EXPECT_THAT(run.out, HasSubstr("==> " + sample("dvi-monitor.hex") + " <==\n0x00 0xFF"));
    EXPECT_THAT(run.out, HasSubstr("  Manufacturer ID       :KXM\n"));
    unlink(junk.c_str());
    unlink(blank.c_str());
}

// The real displays' EDIDs, binary, against the text forms people paste of
// them: edidinfo's own output, edid-decode's, and either on standard input.
TEST(Edidinfo, ItsOwnOutputAndEdidDecodesAreReadAsTheEdidItself)
{
    for (const char* name : {"cea-bad-checksum-18BD0CF23C69.bin", "multi-extension-no-block-map-B52BD6B11E22.bin",
                             "svd-beyond-18-8CFCD7A8FEE9.bin"}) {
        SCOPED_TRACE(name);
        // The report on the binary file is the reference for all the comparisons below. It starts
        // with a dump of the bytes, so equal reports also mean equal bytes.
        const std::string report = edidinfo(sample(name)).out;
        // Stops the test when the reference is not a real report, since two empty outputs would
        // compare equal.
        ASSERT_THAT(report, HasSubstr("0x00 0xFF 0xFF 0xFF 0xFF 0xFF 0xFF 0x00"));
        const std::string own = scratch("own");
        std::ofstream(own) << report;
        const std::string decoded = scratch("decoded");
        std::ofstream(decoded) << output_of("edid-decode " + sample(name));
        for (const std::string& text : {own, decoded}) {
            const test::ProcessResult run = edidinfo(text);
            EXPECT_EQ(run.out, report) << run.err;
            // edidinfo inherits the standard input of the test process, so the text file is put in
            // its place for one run. The copy in saved restores it before the next text is tried.
            const int saved = dup(STDIN_FILENO);
            const int in = open(text.c_str(), O_RDONLY);
            dup2(in, STDIN_FILENO);
            close(in);
            EXPECT_EQ(edidinfo("-").out, report);
            dup2(saved, STDIN_FILENO);
            close(saved);
        }
        unlink(own.c_str());
        unlink(decoded.c_str());
    }
}

TEST(Edidinfo, WhatIsNoWholeEdidGivesStatus1AndItsCause)
{
    const Bytes good = EdidBuilder().bytes();
    Bytes bad_sum = good;
    // Inverting every bit gives a value that surely differs from the right one. Byte 127 is the
    // checksum of the base block, so nothing else about this EDID is wrong, and good[127] is the
    // value the message must ask for.
    bad_sum[127] = static_cast<uint8_t>(good[127] ^ 0xFF);
    char sum_text[64];
    snprintf(sum_text, sizeof sum_text, "the checksum of the base block is 0x%02X; its bytes need 0x%02X",
             bad_sum[127], good[127]);
    EdidBuilder with_cea;
    with_cea.add_cea();
    const Bytes whole = with_cea.bytes();
    // The base block is whole and its checksum right, but it still counts one extension: (1 + 1) *
    // 128 = 256 bytes announced, 128 present.
    const Bytes cut(whole.begin(), whole.begin() + 128);
    // The 256 zero bytes make two whole blocks whose sums are zero, so neither length nor checksum
    // can be the cause and the header is what gets named.
    const std::pair<Bytes, std::string> cases[] = {
        {Bytes(256, 0x00), "not an EDID: it begins 00 00 00 00 00 00 00 00, not with the EDID header "
                           "00 FF FF FF FF FF FF 00"},
        {bad_sum, std::string("the EDID could not be read: ") + sum_text},
        {cut, "truncated: the base block announces 1 extension, 256 bytes, and there are 128"},
    };
    for (const auto& [bytes, cause] : cases) {
        const std::string file = scratch("whole");
        write_file(file, bytes);
        const test::ProcessResult run = edidinfo(file);
        EXPECT_EQ(run.exit_status, 1);
        // The whole error output is compared, so one bad file gives exactly one line.
        EXPECT_EQ(run.err, "edidinfo: " + file + ": " + cause + "\n");
        unlink(file.c_str());
    }
    const test::ProcessResult missing = edidinfo("/nonexistent/edid.bin");
    EXPECT_EQ(missing.exit_status, 1);
    EXPECT_EQ(missing.err, "edidinfo: cannot read the EDID file /nonexistent/edid.bin: No such file or directory\n");
    // Run directly, because edidinfo() above would drop the empty word and the program would see
    // no argument at all.
    const test::ProcessResult empty = test::run_process(EDIDINFO_PATH, {""}, {});
    EXPECT_EQ(empty.exit_status, 1);
    EXPECT_EQ(empty.err, "edidinfo: an empty path names no EDID file\n");
    EXPECT_EQ(empty.out, "");
}

TEST(Edidinfo, OutputWritesTheEdidAsReadInBinary)
{
    const std::string out = scratch("output");
    const test::ProcessResult run = edidinfo("--output " + out + " " + sample("block-map.hex"));
    EXPECT_EQ(run.exit_status, 0) << run.err;
    // The library's own reading of the hex sample gives the expected bytes: four blocks, 512
    // bytes.
    const Bytes expected = edid_file::load_edid_file(sample("block-map.hex"));
    EXPECT_EQ(read_file(out), bytes_text(expected));
    EXPECT_EQ(expected.size(), 4u * 128);
    // A sink whose EDID cannot be read leaves nothing written.
    unlink(out.c_str());
    // With the fault ddc-missing the file itself is good but the simulated sink cannot be read.
    // The output path was removed just before, so its absence afterwards shows that not even an
    // empty file was created.
    const test::ProcessResult failed =
        test::run_process(EDIDINFO_PATH, {"--output", out, sample("dvi-monitor.hex")}, {{"HDMI_SIM_FAULTS", "ddc-missing"}});
    EXPECT_EQ(failed.exit_status, 1);
    EXPECT_THAT(failed.err, HasSubstr("nothing written to " + out));
    EXPECT_FALSE(std::filesystem::exists(out));
    // One output cannot take two EDIDs, which is a usage error with status 2. An output path that
    // cannot be written is a failure of the run, with status 1.
    EXPECT_EQ(edidinfo("--output " + out + " " + sample("dvi-monitor.hex") + " " + sample("block-map.hex")).exit_status,
              2);
    EXPECT_EQ(edidinfo("--output /nonexistent/out.bin " + sample("dvi-monitor.hex")).exit_status, 1);
}

TEST(Edidinfo, CheckGivesEachNonConformityThenTheVerdict)
{
    EdidBuilder unmapped;  // E-EDID 1.3, two extensions, no block map
    unmapped.add_cea();
    unmapped.add_cea();
    EdidBuilder unknown;
    // The two unknown tags are judged differently: 0x70 is a known extension that is not decoded,
    // a warning, while 0x33 is an error. With the missing block map that makes 2 errors and 1
    // warning.
    unknown.add_block({0x33});
    unknown.add_block({0x70});
    EdidBuilder wrong_map;
    wrong_map.add_block({0xF0, 0x02, 0x02});  // maps blocks 2 and 3, and there is only block 2
    wrong_map.add_cea();
    // Each verdict is the complete output, so a finding too many fails the case as surely as one
    // missing.
    const std::pair<Bytes, std::string> cases[] = {
        {EdidBuilder().bytes(), "The EDID conforms.\n"},
        {unmapped.bytes(), "error: an E-EDID 1.3 with 2 extensions has a block map in block 1, not a CEA-861 "
                           "extension.\nThe EDID does not conform: 1 error.\n"},
        {unknown.bytes(), "error: block 1 has the tag 0x33, which is none of E-EDID's extensions.\n"
                          "warning: block 2 (DisplayID) is an extension the library does not decode.\n"
                          "error: an E-EDID 1.3 with 2 extensions has a block map in block 1, not a tag 0x33 "
                          "extension.\nThe EDID does not conform: 2 errors (1 warning).\n"},
        {wrong_map.bytes(), "error: the block map of block 1 gives block 3 the tag 0x02, not 0x00.\n"
                            "The EDID does not conform: 1 error.\n"},
    };
    for (const auto& [bytes, verdict] : cases) {
        const std::string file = scratch("check");
        write_file(file, bytes);
        const test::ProcessResult run = edidinfo("--check " + file);
        EXPECT_EQ(run.out, verdict);
        // The expected status follows from the expected text: 0 when the verdict is the first
        // line, 1 when an error line comes before it.
        EXPECT_EQ(run.exit_status, verdict.starts_with("The EDID conforms") ? 0 : 1);
        unlink(file.c_str());
    }
    // 1080p50 its only timing, at 148.5 MHz, against its 140 MHz and 56-75 Hz.
    test::Timing t1080p50 = test::timing_1080p60();
    // The longer blanking turns 60 Hz into 50 Hz at the same clock: 1920 + 720 = 2640 pixels a
    // line, times 1125 lines, times 50, is 148.5 MHz.
    t1080p50.hBlank = 720;
    t1080p50.hSyncOffset = 528;
    const std::string limits = scratch("limits");
    // The range descriptor allows 56 to 75 Hz, 30 to 80 kHz and 14 * 10 = 140 MHz. The timing's
    // line rate, 148.5 MHz / 2640 = 56.25 kHz, is inside, so just the clock and the field rate are
    // out.
    write_file(limits, EdidBuilder()
                           .descriptor(0, dtd(t1080p50))
                           .descriptor(1, test::display_descriptor(0xFD, {56, 75, 30, 80, 14, 0x00, 0x0A}))
                           .bytes());
    const test::ProcessResult contradicted = edidinfo("--check " + limits);
    EXPECT_EQ(contradicted.exit_status, 1);
    // The {2} asks for exactly two such lines before the verdict. Here a contradiction counts as
    // an error, while the sweep's output below lists the same one as a warning.
    EXPECT_THAT(contradicted.out, testing::MatchesRegex(
                                      "(error: The display's EDID contradicts itself: it lists VIC 31 as a detailed "
                                      "timing, whose [^\n]*\\.\n){2}The EDID does not conform: 2 errors\\.\n"));
    EXPECT_THAT(contradicted.out, HasSubstr("pixel clock of 148.5 MHz"));
    EXPECT_THAT(contradicted.out, HasSubstr("field rate of 50 Hz"));
    unlink(limits.c_str());

    const test::ProcessResult cea = edidinfo("--check " + sample("cea-bad-checksum-18BD0CF23C69.bin"));
    // A real display: its CEA checksum, and 50 Hz formats below its 55 Hz.
    EXPECT_THAT(cea.out, testing::StartsWith("error: the checksum of block 1 (CEA-861) is 0x00; its bytes need 0x8B.\n"));
    EXPECT_THAT(cea.out, HasSubstr("error: The display's EDID contradicts itself: it lists VIC 31, whose field rate of "
                                   "50 Hz is outside the display's range of 55 to 76 Hz.\n"));
    // The count takes in the checksum error and the contradictions together.
    EXPECT_THAT(cea.out, testing::EndsWith("The EDID does not conform: 4 errors.\n"));
    EXPECT_EQ(cea.exit_status, 1);
}

TEST(Edidinfo, TheBoardsDumpIsWrittenAndOneThatCannotBeGivesStatus2)
{
    const std::string dump = scratch("dump");
    const test::ProcessResult run =
        test::run_process(EDIDINFO_PATH, {sample("dvi-monitor.hex")}, {{"HDMI_SIM_DUMP", dump}});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    // scratch left an empty file, which does not parse as JSON, so this passes only if the program
    // really wrote its dump.
    EXPECT_EQ(nlohmann::json::parse(read_file(dump)).at("ddc").is_object(), true);
    unlink(dump.c_str());
    const test::ProcessResult lost =
        test::run_process(EDIDINFO_PATH, {sample("dvi-monitor.hex")}, {{"HDMI_SIM_DUMP", "/nonexistent/d.json"}});
    // The EDID is as readable as in the run before; status 2 comes from the dump alone.
    EXPECT_EQ(lost.exit_status, 2);
    EXPECT_THAT(lost.err, HasSubstr("cannot write the dump to /nonexistent/d.json"));
}

TEST(Edidinfo, UsageErrorsGiveStatus2AndHelpPrintsTheUsage)
{
    // No file at all is a usage error, whereas help asked for by name goes to standard output with
    // status 0.
    EXPECT_EQ(edidinfo("").exit_status, 2);
    EXPECT_EQ(edidinfo("--no-such-option " + sample("dvi-monitor.hex")).exit_status, 2);
    const test::ProcessResult help = edidinfo("--help");
    EXPECT_EQ(help.exit_status, 0);
    EXPECT_THAT(help.out, HasSubstr("edidinfo"));
    EXPECT_THAT(help.out, HasSubstr("--modes"));
    EXPECT_THAT(help.out, HasSubstr("FILE"));
}

// Each line must be a complete JSON value. parse throws on anything else, an empty line included,
// and the test calling this then fails.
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
    // The prefixes a- to e- fix the order in which a sweep of the folder reports the files. Tests
    // below rely on these exact names and on the total of six files.
    void SetUp() override
    {
        std::string path = testing::TempDir() + "edidinfo-sweep-XXXXXX";
        // mkdtemp puts the unique name into path itself, so folder_ is set from it afterwards. A
        // failed assertion here keeps the test body from running.
        ASSERT_NE(mkdtemp(path.data()), nullptr);
        folder_ = path;
        std::filesystem::copy_file(sample("hdmi-tv-1080p.hex"), folder_ / "a-tv.hex");
        std::filesystem::create_directory(folder_ / "b-more");
        // One whole block of 0xFF loads as a binary file but is no readable EDID, while notes.txt
        // beside it cannot be loaded at all. The sweep counts the first as unreadable and the
        // second as not swept.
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
        // add_cea returns the block's index, which the data blocks and the checksum change below
        // need to find it again.
        size_t cea = tmds.add_cea();
        // 0x10 is video code 16, 1080p at 60 Hz, whose 148.5 MHz is more than the vendor block
        // allows.
        tmds.add_data_block(cea, data_block(test::kVideoBlock, {0x10}));
        // The first three bytes are HDMI's identifier, low byte first, then the physical address
        // 1.0.0.0. The last byte counts in steps of 5 MHz: 20 * 5 = 100 MHz.
        tmds.add_data_block(cea, data_block(test::kVendorBlock, {0x03, 0x0C, 0x00, 0x10, 0x00, 0x00, 20}));
        const size_t displayid = tmds.add_block({0x70, 0x12, 0x00});
        // Both blocks have wrong checksums but are treated differently: the CEA extension is still
        // used, the DisplayID one is left out.
        write("d-tmds.bin", tmds.bad_checksum(cea).bad_checksum(displayid).bytes());
        // No timing at all: the fallback is none of the display's.
        write("e-bare.bin", EdidBuilder().bytes());
    }
    // Runs after a failed or skipped test as well, so the folder does not outlive it.
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // The name is relative to the folder, and a subfolder in it must exist already, since opening
    // a stream creates no directories.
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
    // A file that cannot be loaded and an unreadable EDID are results of the sweep, not failures
    // of it, so the status stays 0.
    EXPECT_EQ(run.exit_status, 0) << run.err;
    // The sums agree: 1 not swept, 4 read and 1 unreadable are the 6 files, and the 5 swept ones
    // are 2 HDMI and 3 DVI, with 2 + 1 + 2 modes. In the findings each number becomes # and the
    // block in brackets is dropped, so that the same finding on different displays counts as one
    // entry.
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
    // The file is given before the folder and its record comes first, although b-more sorts ahead
    // of d-tmds.bin: the order of the arguments is kept.
    const test::ProcessResult run = edidinfo("--sweep --json " + path("d-tmds.bin") + " " + path("b-more"));
    EXPECT_EQ(run.exit_status, 0) << run.err;
    const std::vector<nlohmann::json> lines = json_lines(run.out);
    // Three files and the summary, which is the last line.
    ASSERT_EQ(lines.size(), 4u);
    const std::string noAudio =
        "The display declares no audio, neither short audio descriptors nor basic audio, but audio is sent.";
    // The whole object is compared. The checksum findings carry a "detail" and no "severity", the
    // findings about the signal the other way round; the test of the service's choice relies on
    // that difference.
    EXPECT_EQ(lines[0], nlohmann::json::parse(R"({"path": ")" + path("d-tmds.bin") + R"(", "readable": true,
        "hdmi": true, "mode": 0, "mode_name": "1920x1080P 60Hz [16:9]", "findings": [
        {"text": "CEA extension checksum wrong, used", "detail": "block 1"},
        {"text": "extension checksum wrong, left out", "detail": "block 2"},
        {"text": ")" + noAudio + R"(", "severity": "error"},
        {"text": "The TMDS clock of 148.5 MHz is above the display's maximum of 100 MHz.", "severity": "error"}]})"));
    EXPECT_EQ(lines[1]["path"], path("b-more/blank.bin"));
    EXPECT_EQ(lines[1]["readable"], false);
    // An unreadable EDID still gives a record with a findings list, an empty one, while a file not
    // swept has an "error" instead.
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
    // The panel's 108 MHz over 1280 + 408 = 1688 pixels is a line rate of about 64 kHz, and its
    // range both starts and ends at 99 kHz. Its own timing is therefore outside it, and so is the
    // fallback 640x480 with about 31.5 kHz.
    const test::ProcessResult run = edidinfo("--sweep --choose service --json " + path("a-tv.hex") + " " +
                                             path("d-tmds.bin") + " " + path("f-panel.bin"));
    EXPECT_EQ(run.exit_status, 0) << run.err;
    const std::vector<nlohmann::json> lines = json_lines(run.out);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0]["mode_name"], "1920x1080P 60Hz [16:9]");
    EXPECT_EQ(lines[0]["findings"], nlohmann::json::array());
    // 1080p is above its 100 MHz, and it declares nothing else; no audio either.
    EXPECT_EQ(lines[1]["mode_name"], "640x480P 60Hz [ 4:3]");
    // The sink is still driven as HDMI: the 100 MHz limit lowers the mode, not the kind of signal.
    EXPECT_EQ(lines[1]["hdmi"], true);
    // The wrong checksums are still listed, but they have no severity. The errors about clock and
    // audio that the other choice gives for this file must be gone.
    for (const auto& finding : lines[1]["findings"])
        EXPECT_FALSE(finding.contains("severity")) << finding;
    EXPECT_EQ(lines[2]["mode_name"], "off");
    EXPECT_EQ(lines[2]["findings"][0]["text"], "nothing fits, the output stays off");
    EXPECT_EQ(lines[3]["summary"]["choice"], "service");
    // An output left off is counted among the modes under the name "off".
    EXPECT_EQ(lines[3]["summary"]["modes"]["off"], 1);
}

TEST_F(Sweep, AnyNumberOfWorkersGivesTheSameOutput)
{
    // Workers may finish in any order, so equal text shows that the records are put back in the
    // order of the files before they are printed.
    const std::string one = edidinfo("--sweep --jobs 1 " + folder_.string()).out;
    EXPECT_EQ(edidinfo("--sweep --jobs 4 " + folder_.string()).out, one);
    // Guards the comparison above against two runs that failed alike.
    EXPECT_THAT(one, HasSubstr("  files                                               6\n"));
}

TEST_F(Sweep, AMissingPathGivesStatus1AndTheRestIsSwept)
{
    const test::ProcessResult run = edidinfo("--sweep " + path("no-such") + " " + path("e-bare.bin"));
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_THAT(run.err, HasSubstr(path("no-such") + ": no such file or folder"));
    // The missing path leaves no record on standard output; it is named on standard error and in
    // the status.
    EXPECT_THAT(run.out, testing::StartsWith(path("e-bare.bin") + ": read, DVI"));
    EXPECT_EQ(edidinfo("--json " + path("e-bare.bin")).exit_status, 2);  // --json needs --sweep
}

// edidinfo as a user without root's right to read every folder; as that
// user itself when the suite is not root.
test::ProcessResult edidinfo_as_nobody(const std::vector<std::string>& args)
{
    if (geteuid() != 0)
        return test::run_process(EDIDINFO_PATH, args, {});
    // Extra groups are cleared along with user and group, since one of root's groups could still
    // open a file to the process. As root this needs a setpriv path that is not empty, which the
    // caller checks first.
    std::vector<std::string> all = {"--reuid=nobody", "--regid=nogroup", "--clear-groups", EDIDINFO_PATH};
    all.insert(all.end(), args.begin(), args.end());
    return test::run_process(SETPRIV_PATH, all, {});
}

TEST_F(Sweep, AFolderOrFileThatCannotBeReadIsNamedAndTheRestIsSwept)
{
    std::filesystem::create_directory(folder_ / "b-more/locked");
    std::filesystem::copy_file(sample("dvi-monitor.hex"), folder_ / "b-more/locked/hidden.hex");
    std::filesystem::copy_file(sample("dvi-monitor.hex"), folder_ / "b-more/secret.hex");
    std::filesystem::copy_file(sample("dvi-monitor.hex"), folder_ / "f-last.hex");
    // mkdtemp creates the folder for its owner alone, so nobody could not even enter it. The modes
    // are set outright here and below, whatever the umask of the test run.
    chmod(folder_.c_str(), 0755);
    chmod(path("b-more").c_str(), 0755);
    // Readable by its owner alone, so hidden.hex inside can be neither listed nor counted.
    chmod(path("b-more/locked").c_str(), 0700);
    for (const char* name : {"a-tv.hex", "b-more/blank.bin", "b-more/notes.txt", "b-more/secret.hex", "c-limits.bin",
                             "d-tmds.bin", "e-bare.bin", "f-last.hex"})
        chmod(path(name).c_str(), 0644);
    // Has to come after the loop, which has just made this file readable for everyone.
    chmod(path("b-more/secret.hex").c_str(), 0600);
    // The refusal can be tested only when edidinfo runs as a user whom mode 0600 shuts out.
    if (geteuid() != 0 && access(path("b-more/secret.hex").c_str(), R_OK) == 0)
        GTEST_SKIP() << "this user reads files whatever their mode";
    if (geteuid() == 0 && std::string(SETPRIV_PATH).empty())
        GTEST_SKIP() << "root reads every folder, and there is no setpriv here to run edidinfo as nobody";

    const test::ProcessResult run = edidinfo_as_nobody({"--sweep", "--jobs", "2", folder_.string()});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_THAT(run.err, HasSubstr("edidinfo: " + path("b-more/locked") + ": cannot read the folder: Permission denied\n"));
    EXPECT_THAT(run.err, HasSubstr("edidinfo: " + path("b-more/secret.hex") + ": cannot read the file: Permission denied\n"));
    EXPECT_THAT(run.out, HasSubstr(path("e-bare.bin") + ": read, DVI"));
    EXPECT_THAT(run.out, HasSubstr(path("f-last.hex") + ": read, DVI"));
    // Seven of the nine files: secret.hex and the one in the locked folder are reported as errors
    // and left out of the count.
    EXPECT_THAT(run.out, HasSubstr("  files                                               7\n"));
}

TEST_F(Sweep, OnlyRegularFilesAreSweptAndOthersAreNamed)
{
    // Nothing writes to these FIFOs, so opening one to read would wait without end. One is named
    // as an argument and one lies in a folder, as both ways must skip it.
    ASSERT_EQ(mkfifo(path("b-more/pipe").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(path("given-pipe").c_str(), 0600), 0);
    test::Process run(EDIDINFO_PATH, {"--sweep", path("given-pipe"), "/dev/null", path("b-more")}, {});
    // The time limit turns a sweep stuck on a FIFO into a failed assertion instead of a hanging
    // test.
    ASSERT_TRUE(run.wait_for_end(std::chrono::seconds(20)));
    const test::ProcessResult result = run.finish();
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_THAT(result.err, HasSubstr("edidinfo: " + path("given-pipe") + ": not a regular file, skipped\n"));
    EXPECT_THAT(result.err, HasSubstr("edidinfo: /dev/null: not a regular file, skipped\n"));
    EXPECT_THAT(result.err, HasSubstr("edidinfo: " + path("b-more/pipe") + ": not a regular file, skipped\n"));
    EXPECT_THAT(result.out, testing::StartsWith(path("b-more/blank.bin") + ": unreadable"));
    // Just blank.bin and notes.txt of b-more count; what is skipped does not enter the total.
    EXPECT_THAT(result.out, HasSubstr("  files                                               2\n"));
}

TEST_F(Sweep, SigintStopsItWithWholeRecordsAndTheSummaryOfThemAndStatus130)
{
    // Enough links to one display that the sweep is still running when SIGINT comes.
    std::filesystem::create_directory(folder_ / "many");
    // The links lead to a regular file and are swept as one each, which gives 20000 records
    // without 20000 copies.
    for (int i = 0; i < 20000; ++i)
        std::filesystem::create_symlink(folder_ / "a-tv.hex", folder_ / "many" / (std::to_string(i) + ".hex"));
    test::Process run(EDIDINFO_PATH, {"--sweep", "--json", "--jobs", "2", path("many")}, {});
    // Waiting for the first newline ensures that one record is out before the signal, so the
    // program has started its sweep and there is something to sum up.
    ASSERT_TRUE(run.wait_for_output("\n", std::chrono::seconds(20)));
    run.signal(SIGINT);
    ASSERT_TRUE(run.wait_for_end(std::chrono::seconds(20)));
    const test::ProcessResult result = run.finish();
    // 128 plus 2, the number of SIGINT, as a shell reports a program ended by it.
    EXPECT_EQ(result.exit_status, 130) << result.err;
    std::vector<nlohmann::json> records;
    std::istringstream out(result.out);
    for (std::string line; std::getline(out, line);)
        records.push_back(nlohmann::json::parse(line));  // a record cut short does not parse
    // At least one file's record and the summary after it.
    ASSERT_GE(records.size(), 2u);
    const nlohmann::json summary = records.back()["summary"];
    // The summary counts the records really printed, not the files found, so all but the last line
    // must match it.
    EXPECT_EQ(summary["files"], records.size() - 1);
    // Fewer than all the files shows that the signal cut the sweep short; equal numbers would mean
    // it had finished first.
    EXPECT_LT(records.size() - 1, 20000u);
    EXPECT_EQ(records[records.size() - 2]["readable"], true);
    EXPECT_THAT(result.err, HasSubstr("edidinfo: interrupted: " + std::to_string(records.size() - 1) + " of 20000 files swept\n"));
}

TEST_F(Sweep, TheBoardsFaultsApplyAndADumpOrNoCableIsRefused)
{
    // The file is a good television EDID, but the fault on the simulated board makes it
    // unreadable, and the record shows the DVI fallback. That is again a result, with status 0.
    const test::ProcessResult faulty =
        test::run_process(EDIDINFO_PATH, {"--sweep", path("a-tv.hex")}, {{"HDMI_SIM_FAULTS", "ddc-missing"}});
    EXPECT_EQ(faulty.exit_status, 0) << faulty.err;
    EXPECT_THAT(faulty.out, testing::StartsWith(path("a-tv.hex") + ": unreadable, DVI, 640x480P 60Hz [ 4:3]"));
    // Either variable is refused before a single record is printed, so standard output stays empty
    // and the dump's path is never written.
    for (const auto& [name, value] : {std::pair{"HDMI_SIM_DUMP", "/tmp/never.json"}, std::pair{"HDMI_SIM_CABLE", "0"}}) {
        const test::ProcessResult refused = test::run_process(EDIDINFO_PATH, {"--sweep", path("a-tv.hex")}, {{name, value}});
        EXPECT_EQ(refused.exit_status, 2) << name;
        EXPECT_THAT(refused.err, HasSubstr("do not apply")) << name;
        EXPECT_EQ(refused.out, "") << name;
    }
}

}  // namespace
