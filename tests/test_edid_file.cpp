// The sink's EDID as a file: binary or hex text, and a clear refusal of
// anything else.
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "sim/board.h"
#include "sim/edid_file.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The name given here comes back as the start of each refusal message, which is why the tests
// below expect "edid: " in front.
Bytes parse(const std::string& content) { return sim::parse_edid_bytes(content, "edid"); }

TEST(EdidFile, HexTextIsTheLinesOfHexPairsWithOrWithoutBlanks)
{
    // Ten bytes come from three lines, 4 + 4 + 2. The line "16 bytes a line" begins with a hex
    // pair and still counts as words, as does the 0x form.
    EXPECT_EQ(parse("EDID of a sink:\n"
                    "00 ff FF ff\n"
                    "\t\t0001A0b1\n"
                    "Block 1 follows\n"
                    "  7f 80 \r\n"
                    "16 bytes a line, 8 blocks at most\n"
                    "0x12 0x34\n"),
              (Bytes{0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x01, 0xA0, 0xB1, 0x7F, 0x80}));
}

TEST(EdidFile, ABinaryFileIsTakenAsItIs)
{
    // The explicit length keeps the zero bytes in the string; a plain literal would end at the
    // first one.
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
    for (const std::string& content : {std::string("just words\nand more\n"), std::string(), std::string(100, '\xFF')}) {
        try {
            parse(content);
            ADD_FAILURE() << "accepted: " << testing::PrintToString(content);
        } catch (const sim::ConfigError& error) {
            // Searching backwards from position 0 can only match at the very start, so this is a
            // test for the prefix.
            EXPECT_EQ(std::string(error.what()).rfind("edid: ", 0), 0u) << error.what();
        }
    }
}

TEST(EdidFile, ALineThatBeginsAsHexBytesAndIsNotMadeOfThemIsRefusedByItsNumber)
{
    // The last case has 31 digits without blanks, so its final byte is half missing.
    for (const std::string bad : {"00 ff ff f", "0 ff ff ff", "00 zz ff ff", "00 ff ff ff,", "12 3",
                                   "00ffffffffffff002f1480104523010"}) {
        try {
            // The bad line is the third, between two good ones, so skipping it silently would
            // yield eight bytes instead of the refusal. Its carriage return must not show up in
            // the message.
            parse("Block 0\n00 ff ff ff\n" + bad + "\r\n00 ff ff ff\n");
            ADD_FAILURE() << "accepted: " << bad;
        } catch (const sim::ConfigError& error) {
            EXPECT_THAT(error.what(), ::testing::StartsWith("edid: line 3 is hex bytes with a malformed one"));
            EXPECT_THAT(error.what(), ::testing::EndsWith(": " + bad));
        }
    }
}

TEST(EdidFile, AnEdidHoldsAtMost256Blocks)
{
    const size_t longest = 256 * 128;
    EXPECT_EQ(parse(std::string(longest, '\xFF')).size(), longest);
    std::string hex_block;
    // Eight lines of 16 bytes make one block of 128.
    for (int line = 0; line < 8; ++line)
        hex_block += "ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff\n";
    std::string hex_longest;
    for (int block = 0; block < 256; ++block)
        hex_longest += "Block " + std::to_string(block) + "\n" + hex_block;
    EXPECT_EQ(parse(hex_longest).size(), longest);
    // Both contents are one block over the limit, 257 blocks or 32896 bytes, and both forms must
    // give the same message.
    for (const std::string& content : {std::string(longest + 128, '\xFF'), hex_longest + hex_block}) {
        try {
            parse(content);
            ADD_FAILURE() << "accepted " << content.size() << " bytes";
        } catch (const sim::ConfigError& error) {
            EXPECT_STREQ(error.what(), "edid: more than 256 blocks of 128 bytes, longer than any EDID");
        }
    }
}

TEST(EdidFile, AnEndlessFileIsReadNoFurtherThanAnEdidCanReach)
{
    try {
        // This device never reports an end, so the reader has to stop by its own limit or the test
        // would hang.
        sim::load_edid_file("/dev/zero");
        ADD_FAILURE() << "accepted";
    } catch (const sim::ConfigError& error) {
        EXPECT_STREQ(error.what(), "/dev/zero: more than 256 blocks of 128 bytes, longer than any EDID");
    }
}

TEST(EdidFile, APipeIsReadAsAFileIs)
{
    const std::string path = testing::TempDir() + "edid-pipe-" + std::to_string(getpid());
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // Opening a FIFO for writing blocks until a reader opens it, so the writer needs its own
    // thread while this one loads.
    std::thread writer([&] { std::ofstream(path) << "Block 0\n00 ff ff ff ff ff ff 00\n"; });
    Bytes bytes = sim::load_edid_file(path);
    writer.join();
    unlink(path.c_str());
    EXPECT_EQ(bytes, (Bytes{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}));
}

TEST(EdidFile, AnUnreadableFileIsRefused)
{
    EXPECT_THROW(sim::load_edid_file("/nonexistent/edid.bin"), sim::ConfigError);
}

TEST(EdidFileDeathTest, ABoardFromTheEnvironmentWithABadEdidEndsWithStatus2)
{
    const std::string path = testing::TempDir() + "not-an-edid-" + std::to_string(getpid()) + ".txt";
    std::ofstream(path) << "nothing here\n";
    const std::pair<std::string, std::string> cases[] = {
        {path, "not-an-edid-[0-9]+.txt: neither a binary EDID nor hex text"},
        {"/dev/zero", "/dev/zero: more than 256 blocks"},
    };
    // EXPECT_EXIT runs the block in a child process, so neither the variable nor the board reaches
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
