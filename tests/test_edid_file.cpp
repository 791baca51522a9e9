// The sink's EDID as a file: binary or hex text, and a clear refusal of
// anything else.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <unistd.h>

#include "sim/board.h"
#include "sim/edid_file.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes parse(const std::string& content) { return sim::parse_edid_bytes(content, "edid"); }

TEST(EdidFile, HexTextIsTheLinesOfHexPairsWithOrWithoutBlanks)
{
    EXPECT_EQ(parse("EDID of a sink:\n"
                    "00 ff FF ff\n"
                    "\t\t0001A0b1\n"
                    "Block 1 follows\n"
                    "  7f 80 \r\n"
                    "12 3\n"
                    "0x12 0x34\n"),
              (Bytes{0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x01, 0xA0, 0xB1, 0x7F, 0x80}));
}

TEST(EdidFile, ABinaryFileIsTakenAsItIs)
{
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
            EXPECT_EQ(std::string(error.what()).rfind("edid: ", 0), 0u) << error.what();
        }
    }
}

TEST(EdidFile, AnUnreadableFileIsRefused)
{
    EXPECT_THROW(sim::load_edid_file("/nonexistent/edid.bin"), sim::ConfigError);
}

TEST(EdidFileDeathTest, ABoardFromTheEnvironmentWithABadEdidEndsWithStatus2)
{
    const std::string path = testing::TempDir() + "not-an-edid-" + std::to_string(getpid()) + ".txt";
    std::ofstream(path) << "nothing here\n";
    EXPECT_EXIT(
        {
            setenv("HDMI_SIM_EDID", path.c_str(), 1);
            sim::Board::current();
        },
        testing::ExitedWithCode(2), "simulated board: .*not-an-edid-[0-9]+.txt: neither a binary EDID nor hex text");
    unlink(path.c_str());
}

}  // namespace
