// The PHY's register images and their writes over "/dev/i2c-3".
#include <linux/i2c-dev.h>

#include <gmock/gmock.h>

#include "case_name.h"
#include "lib/hdmi/libiic.h"
#include "lib/hdmi/libphy.h"
#include "library_fixture.h"

using sim::PhyBus;
using test::bytes_of;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Drives the PHY set-up call and the I2C functions beneath it, and checks them from two sides: the
// text they print and the transfers a simulated PHY bus records. PhyConfig is the base fixture.
// Its subclasses add a fault chosen at construction, a table of register images, or just a name
// for the raw bus tests. A test captures the printed text, then compares results, recorded writes
// and registers. The bus is shared state: a successful PHYConfig opens and closes it itself, so
// tests of IICRead and IICWrite must call IICOpen first unless the closed bus is the point.
const std::string RULE = "------------------------------------------------\n";

// Images of the PHY's data sheet, registers 0x01 to 0x28.
const std::string IMAGE_7425_24 =
    "85 88 00 A0 2C 07 00 06 D8 C2 A4 06 D8 5B 22 84 03 82 55 E0 00 18 03 A3 52 38 40 88 7C 09 13 06 00 54 B9 54 4A 02 00 80";

class PhyConfig : public test::LibraryTest {
protected:
    using LibraryTest::LibraryTest;

    std::vector<uint8_t> registers() const
    {
        // The cast is needed because phy() is called here from a const method. The bytes are
        // copied into a vector so that they compare directly with what bytes_of gives.
        auto values = const_cast<PhyConfig*>(this)->phy().registers();
        return {values.begin(), values.end()};
    }

    // IICClose on a closed bus says so; on an open one it closes silently.
    bool bus_left_open()
    {
        // Asking closes the bus, so a second call would answer false whatever the first one found.
        // Make this the last check of a test.
        return stdout_of([] { IICClose(); }).empty();
    }
};

TEST_F(PhyConfig, ClearsRegister28ThenWritesTheImageAndDumpsBothWrites)
{
    int result = 0;
    std::string out = stdout_of([&] { result = PHYConfig(7425, HDMI_CD_24); });

    EXPECT_EQ(result, 1);
    // A row label counts from the start of the buffer, not from the register offset: row 0x08 of
    // the second dump starts at register 0x01 + 0x08 = 0x09. Forty bytes at eight a row make the
    // five rows 0x00 to 0x20.
    EXPECT_EQ(out, RULE +
                       "IICWrite(addr=0x70, offset=0x28, size=1, buffer)\n"
                       "\n"
                       "0x00 : 0x00 \n" +
                       RULE + RULE +
                       "IICWrite(addr=0x70, offset=0x01, size=40, buffer)\n"
                       "\n"
                       "0x00 : 0x85 0x88 0x00 0xa0 0x2c 0x07 0x00 0x06 \n"
                       "0x08 : 0xd8 0xc2 0xa4 0x06 0xd8 0x5b 0x22 0x84 \n"
                       "0x10 : 0x03 0x82 0x55 0xe0 0x00 0x18 0x03 0xa3 \n"
                       "0x18 : 0x52 0x38 0x40 0x88 0x7c 0x09 0x13 0x06 \n"
                       "0x20 : 0x00 0x54 0xb9 0x54 0x4a 0x02 0x00 0x80 \n" +
                       RULE);
    // The order matters as well as the content. Register 0x28 is zeroed first, and the image ends
    // on that same register, so its last byte, 0x80, is what stays there.
    EXPECT_THAT(phy().writes(), ElementsAre(PhyBus::Transfer{0x28, {0x00}},
                                            PhyBus::Transfer{0x01, bytes_of(IMAGE_7425_24)}));
    EXPECT_TRUE(phy().ready());
    EXPECT_FALSE(bus_left_open());
}

struct ImageCase {
    const char* name;
    uint32_t pixelClock;
    ColorDepth depth;
    std::string image;
};

void PrintTo(const ImageCase& c, std::ostream* os) { *os << c.pixelClock << " at depth " << c.depth; }

class PhyImages : public PhyConfig, public ::testing::WithParamInterface<ImageCase> {};

TEST_P(PhyImages, EachClockAndDepthLoadsItsOwnImage)
{
    const ImageCase& c = GetParam();
    int result = 0;
    stdout_of([&] { result = PHYConfig(c.pixelClock, c.depth); });
    EXPECT_EQ(result, 1);
    // The whole register range is compared, so a byte shifted by one register or left at its
    // earlier value fails the row.
    EXPECT_EQ(registers(), bytes_of(c.image));
}

// Two clocks for each of the three depths. The names hold only letters and digits, because gtest
// takes nothing beyond those and the underscore in a case name.
INSTANTIATE_TEST_SUITE_P(
    Rows, PhyImages,
    ::testing::Values(
        ImageCase{"Clock2520At24Bits", 2520, HDMI_CD_24,
                  "85 88 20 50 00 0C 00 06 D8 C2 A4 46 08 0A BB 84 03 82 55 E0 00 0C 03 23 38 38 40 88 7C 09 13 06 00 54 24 96 6D 02 00 80"},
        ImageCase{"Clock2702At30Bits", 2702, HDMI_CD_30,
                  "85 88 00 A0 34 07 0D 0B D8 C2 A4 56 28 4D E3 84 03 82 55 E0 00 1C 04 23 4B 38 40 88 7C 09 13 06 00 54 FE 95 51 02 00 80"},
        ImageCase{"Clock14850At36Bits", 14850, HDMI_CD_36,
                  "85 88 00 A0 2C 07 00 02 D8 C2 A4 16 D8 5B 22 84 03 82 55 E0 00 10 02 23 3E 38 40 88 7C 09 13 06 00 54 5C 14 63 02 00 80"},
        ImageCase{"Clock10810At24Bits", 10810, HDMI_CD_24,
                  "85 88 00 A0 34 07 0D 03 D8 C2 A4 46 28 4D E3 84 03 82 55 E0 00 14 03 23 3C 38 40 88 7C 09 13 06 00 54 7F 14 66 02 00 80"},
        ImageCase{"Clock7200At30Bits", 7200, HDMI_CD_30,
                  "85 88 00 A0 30 0B 00 02 D8 C2 A4 16 D8 5B 82 84 03 82 55 E0 00 04 01 23 32 38 40 88 7C 09 13 06 00 54 BF D4 7A 02 00 80"},
        ImageCase{"Clock16200At36Bits", 16200, HDMI_CD_36,
                  "85 88 00 10 00 06 00 00 D8 C2 A4 16 D8 5B F2 83 03 82 55 E0 00 10 02 A3 43 38 40 88 7C 09 13 06 00 54 54 D4 5A 02 00 80"}),
    test::CaseName());

TEST_F(PhyConfig, AClockOrDepthWithoutAnImageIsRefusedSilentlyWithoutTouchingTheBus)
{
    struct Case {
        uint32_t pixelClock;
        // A plain int, so that the table can hold depths such as 3 and -1 that are not among the
        // listed depths.
        int depth;
    };
    // One wrong value at a time: 2520 and 7425 have images at 24 bits, so only the depth can
    // refuse them here, while 2521 misses a listed clock by one.
    for (Case c : {Case{2520, 3}, Case{2521, HDMI_CD_24}, Case{0, HDMI_CD_24}, Case{7425, -1}}) {
        // Starts at the opposite of the expected value, so a 0 afterwards must come from the call.
        int result = 1;
        std::string out = stdout_of([&] { result = PHYConfig(c.pixelClock, static_cast<ColorDepth>(c.depth)); });
        EXPECT_EQ(result, 0) << c.pixelClock << " " << c.depth;
        EXPECT_EQ(out, "") << c.pixelClock << " " << c.depth;
    }
    EXPECT_TRUE(phy().writes().empty());
    EXPECT_FALSE(bus_left_open());
}

class ShortWrite : public PhyConfig {
protected:
    // The 20 caps the bytes that one write to the bus takes. Clearing register 0x28 needs only
    // two, offset and value, so that write still passes whole and the image is the first to be
    // cut.
    ShortWrite() : PhyConfig(with_fault("phy-short-write", 20)) {}
};

TEST_F(ShortWrite, AnImageCutShortFailsWithItsCountsAndLeavesTheBusOpen)
{
    int result = 1;
    std::string out = stdout_of([&] { result = PHYConfig(7425, HDMI_CD_24); });

    EXPECT_EQ(result, 0);
    // The dump comes before the transfer, so its last row shows even though those bytes never
    // reached the PHY. The 40 counts the image alone, without its offset byte.
    EXPECT_THAT(out, HasSubstr("0x20 : 0x00 0x54 0xb9 0x54 0x4a 0x02 0x00 0x80 \n" + RULE +
                               "fail to write 40 bytes, only write 20 bytes\n"));
    auto writes = phy().writes();
    // Guards the index below: without a second transfer, writes[1] would read past the end.
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[1].data.size(), 19u);  // the offset byte was one of the 20
    EXPECT_FALSE(phy().ready());
    EXPECT_TRUE(bus_left_open());
}

class MissingBus : public PhyConfig {
protected:
    MissingBus() : PhyConfig(with_fault("i2c3-missing")) {}
};

TEST_F(MissingBus, PhyConfigSaysTheBusCannotBeOpened)
{
    int result = 1;
    std::string out = stdout_of([&] { result = PHYConfig(7425, HDMI_CD_24); });
    EXPECT_EQ(result, 0);
    // The exact match also shows that PHYConfig gives up before IICWrite, which would have dumped
    // its bytes first.
    EXPECT_EQ(out, "Cannot open I2C_IIC : /dev/i2c-3 \n\n");
    EXPECT_TRUE(phy().writes().empty());
}

class Iic : public PhyConfig {};

TEST_F(Iic, AWriteWhileClosedStillDumpsThenSaysTheBusIsNotAvailable)
{
    const uint8_t byte = 0x5A;
    int result = 1;
    std::string out = stdout_of([&] { result = IICWrite(0x70, 0x10, 1, &byte); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(out, RULE + "IICWrite(addr=0x70, offset=0x10, size=1, buffer)\n\n0x00 : 0x5a \n" + RULE +
                       "I2C_IIC is not available!!!\n\n");
}

TEST_F(Iic, AnEmptyWriteDumpsNoBytesAndSendsTheOffsetAlone)
{
    int result = 0;
    std::string out = stdout_of([&] {
        IICOpen();
        // A null buffer goes with size 0, so the dump and the transfer must both manage without
        // reading it.
        result = IICWrite(0x70, 0x05, 0, nullptr);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(out, RULE + "IICWrite(addr=0x70, offset=0x05, size=0, buffer)\n\n" + RULE);
    EXPECT_THAT(phy().writes(), ElementsAre(PhyBus::Transfer{0x05, {}}));
}

TEST_F(Iic, AWriteToAnAbsentSlaveIsNotAcknowledged)
{
    const uint8_t byte = 0;
    int result = 1;
    std::string out = stdout_of([&] {
        IICOpen();
        result = IICWrite(0x72, 0x28, 1, &byte);
    });
    EXPECT_EQ(result, 0);
    // The -1 is the failed write's return value printed as a count. The PHY answers at 0x70, so
    // nothing takes the bytes sent to 0x72.
    EXPECT_THAT(out, HasSubstr(RULE + "fail to write 1 bytes, only write -1 bytes\n"));
    EXPECT_TRUE(phy().writes().empty());
}

TEST_F(Iic, AReadReturnsTheRegistersAsOneCombinedTransaction)
{
    // Fills the registers with a known image. PHYConfig closes the bus when it succeeds, hence the
    // IICOpen before the read.
    stdout_of([] { PHYConfig(7425, HDMI_CD_24); });
    uint8_t buffer[4] = {};
    int result = 0;
    stdout_of([&] {
        IICOpen();
        result = IICRead(0x70, 0x0C, sizeof buffer, buffer);
    });
    // The count is of messages, not bytes: one writes the offset and one reads the data.
    EXPECT_EQ(result, 2);
    EXPECT_THAT(buffer, ElementsAre(0x06, 0xD8, 0x5B, 0x22));  // registers 0x0C to 0x0F
}

TEST_F(Iic, AFailedReadReportsTheSystemError)
{
    uint8_t buffer[1] = {};
    int result = 1;
    std::string err;
    stdout_of([&] {
        IICOpen();
        // The two captures are nested because the error goes to stderr while the other messages of
        // these functions go to stdout.
        err = stderr_of([&] { result = IICRead(0x72, 0x01, 1, buffer); });
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(err, "iic error:: " + std::string(strerror(ENXIO)) + "\n");
}

TEST_F(Iic, ReadAndCloseOnAClosedBusSayItIsNotAvailable)
{
    uint8_t buffer[1] = {};
    int read = 1, closed = 0;
    std::string out = stdout_of([&] {
        read = IICRead(0x70, 0x01, 1, buffer);
        closed = IICClose();
    });
    EXPECT_EQ(read, 0);
    // Closing a closed bus counts as success although it prints a message, while reading from one
    // fails with 0. The two messages differ by one exclamation mark.
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(out, "I2C_IIC is not available!!!\n\nI2C_IIC is not available!!!!\n\n");
}

}  // namespace
