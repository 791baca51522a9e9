// The sink's EDID as a file: binary or hex text, and a clear refusal of
// anything else.
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "lib/edid/edid_file.h"
#include "sim/board.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The second argument is the name that starts the parser's messages, which is why the refusals
// expected below begin with "edid: ".
Bytes parse(const std::string& content) { return edid_file::parse_edid_bytes(content, "edid"); }

TEST(EdidFile, HexTextIsTheLinesOfHexPairsWithOrWithoutBlanks)
{
    // Two of the text lines hold digits and still give no bytes: "Block 1 follows" and "16 bytes a
    // line", which even starts with a hex pair. The other four give 4 + 4 + 2 + 2 = 12 bytes.
    EXPECT_EQ(parse("EDID of a sink:\n"
                    "00 ff FF ff\n"
                    "\t\t0001A0b1\n"
                    "Block 1 follows\n"
                    "  7f 80 \r\n"
                    "16 bytes a line, 8 blocks at most\n"
                    "0x12 0x34\n"),
              (Bytes{0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x01, 0xA0, 0xB1, 0x7F, 0x80, 0x12, 0x34}));
}

// Each form, with the lines around the bytes that its tool prints.
TEST(EdidFile, EveryPastedFormGivesTheSameBytes)
{
    // The last bytes tell the bases apart: 0x80 0x0A is "128, 10" in the decimal form, and that 10
    // read as hex would be 0x10.
    const Bytes expected{0x00, 0xFF, 0xFF, 0x7F, 0x80, 0x0A};
    // Several forms carry numbers that are not part of the EDID, such as "range: (0, 1)", "0x8b"
    // in a code comment or "16 20 24 32". One of them taken as a byte makes the comparison fail.
    const std::pair<const char*, std::string> forms[] = {
        {"the dump of orvexa3 and edidinfo", "0x00 0xFF 0xFF 0x7F\n0x80 0x0A\n  Manufacturer ID       :KXM\n"},
        {"hex separated by commas", "00, ff, ff, 7f,\n80, 0a\n"},
        {"a list in code", "const unsigned char edid[] = {\n\t0x00, 0xff, 0xff, 0x7f,\n\t0x80, 0x0a,\n"
                           "\t/* Block 1 has a checksum error (should be 0x8b). */\n};\n"},
        {"decimal separated by commas", "[0, 255, 255, 127, 128, 10]\n"},
        {"xrandr --props", "HDMI-1 connected primary 1920x1080+0+0 (normal left inverted right x axis y axis)\n"
                           "\tEDID: \n\t\t00ffff7f\n\t\t800a\n"
                           "\tnon-desktop: 0 \n\t\trange: (0, 1)\n\tmax bpc: 12 \n\t\trange: (8, 12)\n"
                           "   1920x1080     60.00*+  50.00    59.94\n"},
        {"edid-decode", "edid-decode (hex):\n\n00 ff ff 7f\n80 0a\n\n----------------\n\n"
                        "Block 0, Base EDID:\n      Supported sample sizes (bits): 16 20 24 32\n"
                        "    Max channels: 2 8\n"},
        {"a heading in Latin-1", "Moniteur \xE9" "cran \xB0\n00 ff ff 7f 80 0a\n"},
    };
    for (const auto& [form, text] : forms) {
        // Caught inside the loop, so a refused form is reported under its label and the remaining
        // forms are still tried.
        try {
            EXPECT_EQ(parse(text), expected) << form;
        } catch (const edid_file::EdidFileError& error) {
            ADD_FAILURE() << form << ": " << error.what();
        }
    }
}

TEST(EdidFile, TheOutputOfXrandrWithTheEdidsOfTwoOutputsIsRefused)
{
    const std::string output = "HDMI-1 connected\n\tEDID: \n\t\t00ffffffffffff00\n"
                               "DP-1 connected\n\tEDID: \n\t\t00ffffffffffff00\n";
    try {
        parse(output);
        ADD_FAILURE() << "accepted";
    } catch (const edid_file::EdidFileError& error) {
        EXPECT_STREQ(error.what(), "edid: xrandr's output with the EDIDs of 2 outputs (lines 2, 5): keep the one of the "
                                   "display wanted");
    }
}

TEST(EdidFile, ABinaryFileIsTakenAsItIs)
{
    // Built with a length, since the content is mostly zero bytes. It does not start with the EDID
    // header, so a binary file is accepted here without one.
    std::string content(256, '\0');
    content[1] = '\xFF';
    content[200] = '\x7F';
    Bytes bytes = parse(content);
    ASSERT_EQ(bytes.size(), 256u);
    EXPECT_EQ(bytes[1], 0xFF);
    EXPECT_EQ(bytes[200], 0x7F);
}

TEST(EdidFile, AFileOfNeitherFormIsRefusedWithItsName)
{
    // The 100 bytes of 0xFF are not a whole number of 128-byte blocks; the same byte in whole
    // blocks is accepted in the test of the longest EDID.
    for (const std::string& content : {std::string("just words\nand more\n"), std::string(), std::string(100, '\xFF')}) {
        try {
            parse(content);
            ADD_FAILURE() << "accepted: " << testing::PrintToString(content);
        } catch (const edid_file::EdidFileError& error) {
            // rfind from position 0 can match only at the start, so this is a prefix test.
            EXPECT_EQ(std::string(error.what()).rfind("edid: ", 0), 0u) << error.what();
        }
    }
}

TEST(EdidFile, ALineThatBeginsAsHexBytesAndIsNotMadeOfThemIsRefusedByItsNumber)
{
    // Among these are a lone digit, a pair that is not hex, a trailing full stop, a value of three
    // digits and an unbroken run of 31 digits, which leaves half a byte over.
    for (const std::string bad : {"00 ff ff f", "0 ff ff ff", "00 zz ff ff", "00 ff ff ff.", "12 3", "0x00 0x1ff",
                                   "00ffffffffffff002f1480104523010"}) {
        try {
            // The bad line is the third, between good ones, so skipping it as plain text would
            // still give bytes. Its carriage return must not show in the message, which ends with
            // the line itself.
            parse("Block 0\n00 ff ff ff\n" + bad + "\r\n00 ff ff ff\n");
            ADD_FAILURE() << "accepted: " << bad;
        } catch (const edid_file::EdidFileError& error) {
            EXPECT_THAT(error.what(), ::testing::StartsWith("edid: line 3 is hex bytes with a malformed one"));
            EXPECT_THAT(error.what(), ::testing::EndsWith(": " + bad));
        }
    }
}

TEST(EdidFile, ADecimalByteAbove255IsRefusedByItsLine)
{
    EXPECT_THROW(
        try { parse("0, 255, 255, 255,\n255, 255, 256, 0\n"); } catch (const edid_file::EdidFileError& error) {
            // The message is checked here and the exception thrown again, because EXPECT_THROW has
            // to see it leave the statement.
            EXPECT_STREQ(error.what(), "edid: line 2 is decimal bytes with a malformed one, \"256\": 255, 255, 256, 0");
            throw;
        },
        edid_file::EdidFileError);
}

TEST(EdidFile, AnEdidHoldsAtMost256Blocks)
{
    // 256 * 128 = 32768 bytes, the last size accepted; the loop at the end adds one block in each
    // form.
    const size_t longest = 256 * 128;
    EXPECT_EQ(parse(std::string(longest, '\xFF')).size(), longest);
    std::string hex_block;
    for (int line = 0; line < 8; ++line)
        hex_block += "ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff\n";
    std::string hex_longest;
    // Eight lines of 16 bytes make a block of 128. The "Block n" headings add nothing, or the size
    // would exceed the limit.
    for (int block = 0; block < 256; ++block)
        hex_longest += "Block " + std::to_string(block) + "\n" + hex_block;
    EXPECT_EQ(parse(hex_longest).size(), longest);
    for (const std::string& content : {std::string(longest + 128, '\xFF'), hex_longest + hex_block}) {
        try {
            parse(content);
            ADD_FAILURE() << "accepted " << content.size() << " bytes";
        } catch (const edid_file::EdidFileError& error) {
            EXPECT_STREQ(error.what(), "edid: more than 256 blocks of 128 bytes, longer than any EDID");
        }
    }
}

TEST(EdidFile, AnEndlessFileIsReadNoFurtherThanAnEdidCanReach)
{
    try {
        // /dev/zero has no end, so this returns only if reading stops at a limit of its own.
        edid_file::load_edid_file("/dev/zero");
        ADD_FAILURE() << "accepted";
    } catch (const edid_file::EdidFileError& error) {
        EXPECT_STREQ(error.what(), "/dev/zero: more than 256 blocks of 128 bytes, longer than any EDID");
    }
}

TEST(EdidFile, APipeIsReadAsAFileIs)
{
    const std::string path = testing::TempDir() + "edid-pipe-" + std::to_string(getpid());
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // Opening a FIFO waits for the other end, so writer and reader need separate threads. The
    // temporary stream closes at the end of the statement, which gives the reader its end of file.
    std::thread writer([&] { std::ofstream(path) << "Block 0\n00 ff ff ff ff ff ff 00\n"; });
    Bytes bytes = edid_file::load_edid_file(path);
    writer.join();
    unlink(path.c_str());
    EXPECT_EQ(bytes, (Bytes{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}));
}

TEST(EdidFile, AFileThatCannotBeReadIsRefusedWithTheSystemsReason)
{
    const std::pair<std::string, std::string> cases[] = {
        {"/nonexistent/edid.bin", "cannot read the EDID file /nonexistent/edid.bin: No such file or directory"},
        {"/", "cannot read the EDID file /: Is a directory"},
        {"", "an empty path names no EDID file"},
    };
    for (const auto& [path, message] : cases) {
        try {
            edid_file::load_edid_file(path);
            ADD_FAILURE() << "accepted " << path;
        } catch (const edid_file::EdidFileError& error) {
            EXPECT_EQ(error.what(), message);
        }
    }
}

TEST(EdidFile, ADashIsStandardInput)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Kept to give the test process its own standard input back afterwards.
    const int saved = dup(STDIN_FILENO);
    dup2(fds[0], STDIN_FILENO);
    close(fds[0]);
    const std::string text = "00 ff ff ff ff ff ff 00\n";
    ASSERT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    // With the last write end closed the reader meets the end of the input; left open, the load
    // would wait for more.
    close(fds[1]);
    Bytes bytes;
    // A throw is recorded instead of leaving the test, so standard input is restored below in
    // either case.
    EXPECT_NO_THROW(bytes = edid_file::load_edid_file("-"));
    dup2(saved, STDIN_FILENO);
    close(saved);
    EXPECT_EQ(bytes, (Bytes{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}));
}

TEST(EdidFileDeathTest, ABoardFromTheEnvironmentWithABadEdidEndsWithStatus2)
{
    const std::string path = testing::TempDir() + "not-an-edid-" + std::to_string(getpid()) + ".txt";
    std::ofstream(path) << "nothing here\n";
    // The second string of each pair becomes part of a regular expression, which lets [0-9]+ stand
    // for the process id in the file name.
    const std::pair<std::string, std::string> cases[] = {
        {path, "not-an-edid-[0-9]+.txt: neither a binary EDID nor hex text"},
        {"/dev/zero", "/dev/zero: more than 256 blocks"},
    };
    // EXPECT_EXIT runs its statement in a child process, so the variable set there does not reach
    // the other tests.
    for (const auto& [edid, message] : cases)
        EXPECT_EXIT(
            {
                setenv("HDMI_SIM_EDID", edid.c_str(), 1);
                sim::Board::current();
            },
            testing::ExitedWithCode(2), "simulated board: .*" + message);
    unlink(path.c_str());
}

}  // namespace
