// The DDC bus access: reference-counted open and close, the three
// transfers and their messages, and the simulated bus behind them.
#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>

#include <gtest/gtest.h>

#include "lib/edid/i2c_ddc.h"
#include "lib/edid/libddc.h"
#include "lib/sys.h"
#include "output_capture.h"
#include "sim/user_copy.h"
#include "sink_fixture.h"

namespace {

using test::Bytes;
using test::OutputCapture;

// These three are bus addresses in 8-bit form, with the read/write bit as bit 0, as the library
// calls take them. The i2c-dev tests further down use the 7-bit form of the same slaves: 0x60 >> 1
// = 0x30 and 0xA0 >> 1 = 0x50.
constexpr uint8_t kSegmentPointer = 0x60;
constexpr uint8_t kEdidMemory = 0xA0;
constexpr uint8_t kNobody = 0x74;  // no slave answers at 7-bit 0x3A

// Four blocks whose bytes tell where they sit: block n, byte i holds n * 0x40 + i / 2.
Bytes numbered_blocks()
{
    // Four blocks times 0x40 values fill the byte range exactly, from 0x00 to 0xFF, so a value
    // names one pair of neighbouring bytes. Block 2, byte 4 holds 2 * 0x40 + 4 / 2 = 0x82.
    Bytes memory(4 * 128);
    for (size_t i = 0; i < memory.size(); ++i)
        memory[i] = static_cast<uint8_t>((i / 128) * 0x40 + (i % 128) / 2);
    return memory;
}

// Boots with two full segments of data: blocks 0 and 1 are segment 0, blocks 2 and 3 are segment
// 1. The bus starts closed, so a test that transfers through the library must call DDCOpen first.
class Ddc : public test::SinkTest {
protected:
    void SetUp() override { boot(numbered_blocks()); }
};

TEST_F(Ddc, NestedOpensShareOneDescriptorUntilTheLastClose)
{
    uint8_t block[128];
    OutputCapture capture;
    EXPECT_EQ(DDCOpen(), 1);
    EXPECT_EQ(DDCOpen(), 1);
    EXPECT_EQ(DDCClose(), 1);
    // One of the two references is left here, so the descriptor has to be open still.
    EXPECT_EQ(EDDCRead(kSegmentPointer, 0, kEdidMemory, 0, 128, block), 1);
    EXPECT_EQ(DDCClose(), 1);
    EXPECT_EQ(EDDCRead(kSegmentPointer, 0, kEdidMemory, 0, 128, block), 0);
    // A single message shows that the nested opens, both closes and the first read printed
    // nothing.
    EXPECT_EQ(capture.finish().out, "[EDDCRead]I2C_DDC is not available!!!!\n\n");
    EXPECT_EQ(reads().size(), 1u);
}

// A close without an open still returns 1; only the message tells it from a real one.
TEST_F(Ddc, CloseWithNothingOpenIsHarmless)
{
    OutputCapture capture;
    EXPECT_EQ(DDCClose(), 1);
    EXPECT_EQ(capture.finish().out, "[DDCClose]I2C_DDC is not available!!!!\n\n");
}

TEST_F(Ddc, TransfersOnAClosedBusSayItIsNotAvailableAndLeaveTheBusAlone)
{
    uint8_t buffer[4] = {};
    OutputCapture capture;
    EXPECT_EQ(DDCRead(kEdidMemory, 0, 4, buffer), 0);
    EXPECT_EQ(EDDCRead(kSegmentPointer, 0, kEdidMemory, 0, 4, buffer), 0);
    EXPECT_EQ(DDCWrite(kEdidMemory, 0, 4, buffer), 0);
    EXPECT_EQ(capture.finish().out,
              "[DDCRead]I2C_DDC is not available!!!!\n\n"
              "[EDDCRead]I2C_DDC is not available!!!!\n\n"
              "[DDCWrite]I2C_DDC is not available!!!!\n\n");
    EXPECT_TRUE(reads().empty());
}

// A segment spans 256 bytes, so the block read is segment * 2 + offset / 128: segment 1 with
// offset 128 gives block 3.
TEST_F(Ddc, EddcReadTakesTheSegmentAndOffsetItWasGiven)
{
    const Bytes memory = numbered_blocks();
    struct Case {
        uint8_t segment, offset;
        size_t block;
    };
    ASSERT_EQ(DDCOpen(), 1);
    for (Case c : {Case{0, 0, 0}, Case{0, 128, 1}, Case{1, 0, 2}, Case{1, 128, 3}}) {
        // Cleared in each round, so bytes left from the previous block cannot satisfy the
        // comparison.
        uint8_t block[128] = {};
        EXPECT_EQ(EDDCRead(kSegmentPointer, c.segment, kEdidMemory, c.offset, 128, block), 1);
        EXPECT_EQ(Bytes(block, block + 128), Bytes(memory.begin() + 128 * c.block, memory.begin() + 128 * (c.block + 1)))
            << "block " << c.block;
    }
    // The log holds one {segment, offset, length} entry per call; the segment and offset writes
    // that precede the data add no entries.
    EXPECT_EQ(reads(), (std::vector<sim::DdcRead>{{0, 0, 128}, {0, 128, 128}, {1, 0, 128}, {1, 128, 128}}));
    DDCClose();
}

// A read runs on from its offset: at the end of a segment it goes on from
// the segment's start, past the sink's data it reads FF.
TEST_F(Ddc, AReadWrapsInsideItsSegmentAndReadsFFPastTheData)
{
    const Bytes memory = numbered_blocks();
    // Boots again with three blocks, which leaves the upper half of segment 1 without data.
    boot(Bytes(memory.begin(), memory.begin() + 3 * 128));
    struct Case {
        uint8_t segment, offset;
        Bytes bytes;
    };
    ASSERT_EQ(DDCOpen(), 1);
    // Case 1 reads the last two bytes of block 1, 0x40 + 63 = 0x7F, then wraps to offset 0. Case 2
    // leaves block 2 after 0xBF and runs into the absent block 3. Case 3 starts on the last,
    // absent byte of segment 1 and wraps to block 2, not to block 0.
    for (const Case& c : {Case{0, 0xFE, {0x7F, 0x7F, 0x00, 0x00}}, Case{1, 0x7E, {0xBF, 0xBF, 0xFF, 0xFF}},
                          Case{1, 0xFF, {0xFF, 0x80, 0x80, 0x81}}}) {
        uint8_t bytes[4] = {};
        EXPECT_EQ(EDDCRead(kSegmentPointer, c.segment, kEdidMemory, c.offset, 4, bytes), 1);
        // The braces widen the uint8_t values to int, which would otherwise be streamed as
        // characters.
        EXPECT_EQ(Bytes(bytes, bytes + 4), c.bytes) << "segment " << int{c.segment} << ", offset " << int{c.offset};
    }
    // Longer than the segment: round it and on again.
    uint8_t longer[300] = {};
    // From 0x10 there are 240 bytes to the end of the segment, so the remaining 60 come from
    // offset 0 onwards.
    EXPECT_EQ(EDDCRead(kSegmentPointer, 0, kEdidMemory, 0x10, 300, longer), 1);
    Bytes expected;
    for (size_t i = 0; i < 300; ++i)
        expected.push_back(memory[(0x10 + i) % 256]);
    EXPECT_EQ(Bytes(longer, longer + 300), expected);
    DDCClose();
}

// DDCRead has no segment argument. Offset 130 is block 1, byte 2, so the bytes are 0x40 + 1 twice,
// then 0x40 + 2.
TEST_F(Ddc, DdcReadReadsSegmentZeroFromTheOffset)
{
    ASSERT_EQ(DDCOpen(), 1);
    uint8_t bytes[3] = {};
    EXPECT_EQ(DDCRead(kEdidMemory, 130, 3, bytes), 1);
    EXPECT_EQ(Bytes(bytes, bytes + 3), (Bytes{0x41, 0x41, 0x42}));
    DDCClose();
}

// Unlike Ddc it boots nothing itself: the fault is an argument of boot(), so each test passes its
// own.
class DdcFaults : public test::SinkTest {};

TEST_F(DdcFaults, ARefusedSegmentPointerFailsTheReadThoughTheLaterStepsRun)
{
    boot(numbered_blocks(), "ddc-segment-nak");
    ASSERT_EQ(DDCOpen(), 1);
    uint8_t block[128] = {};
    OutputCapture capture;
    // Segment 1 is asked for so that the fallback to segment 0 shows up in the log below.
    EXPECT_EQ(EDDCRead(kSegmentPointer, 1, kEdidMemory, 0, 128, block), 0);
    EXPECT_EQ(capture.finish().out, "write failed!!!\n");
    // The data read still went out, from segment 0 as no segment was taken.
    EXPECT_EQ(reads(), (std::vector<sim::DdcRead>{{0, 0, 128}}));
    EXPECT_EQ(block[0], 0x00);
    DDCClose();
}

// The count goes 1, 2 over the two opens and 1, 0 over the first two closes. The close that
// reaches zero has no open device to close and returns 0, yet the count is spent, so the third
// close finds nothing open.
TEST_F(DdcFaults, AFailedOpenCountsAReferenceAndItsLastCloseFails)
{
    boot(numbered_blocks(), "ddc-missing");
    uint8_t block[128];
    OutputCapture capture;
    EXPECT_EQ(DDCOpen(), 0);
    EXPECT_EQ(DDCOpen(), 1);  // only counted, the device is not tried again
    // A reference alone does not permit a transfer; the device must have opened too.
    EXPECT_EQ(EDDCRead(kSegmentPointer, 0, kEdidMemory, 0, 128, block), 0);
    EXPECT_EQ(DDCClose(), 1);
    EXPECT_EQ(DDCClose(), 0);
    EXPECT_EQ(DDCClose(), 1);  // the module is closed again
    EXPECT_EQ(capture.finish().out,
              "Cannot open I2C_DDC : /dev/i2c-ddc \n\n"
              "[EDDCRead]I2C_DDC is not available!!!!\n\n"
              "Cannot close I2C_DDC : /dev/i2c-ddc \n\n"
              "[DDCClose]I2C_DDC is not available!!!!\n\n");
}

TEST_F(DdcFaults, TheReadOfAFailingBlockIsNotAcknowledged)
{
    // Block 3 is segment 1, offset 128. The read of block 2 just before it shows that the rest of
    // the segment still answers.
    boot(numbered_blocks(), "ddc-fail-block=3");
    ASSERT_EQ(DDCOpen(), 1);
    uint8_t block[128];
    EXPECT_EQ(EDDCRead(kSegmentPointer, 1, kEdidMemory, 0, 128, block), 1);
    OutputCapture capture;
    EXPECT_EQ(EDDCRead(kSegmentPointer, 1, kEdidMemory, 128, 128, block), 0);
    EXPECT_EQ(capture.finish().out, "read failed!!!\n");
    DDCClose();
}

TEST_F(Ddc, ADdcReadFromAnAbsentSlaveStillWritesAndReadsAndReportsEachFailure)
{
    ASSERT_EQ(DDCOpen(), 1);
    uint8_t bytes[2];
    OutputCapture capture;
    EXPECT_EQ(DDCRead(kNobody, 0, 2, bytes), 0);
    const test::Output output = capture.finish();
    EXPECT_EQ(output.out, "");
    // One line for the offset write and one for the data read: the failed write does not end the
    // call early. These go to stderr, while the library's other messages checked here go to
    // stdout.
    EXPECT_EQ(output.err, "ddc error:: No such device or address\nddc error:: No such device or address\n");
    DDCClose();
}

TEST_F(Ddc, DdcWriteSendsTheOffsetAndPayloadInOneTransfer)
{
    ASSERT_EQ(DDCOpen(), 1);
    const uint8_t payload[3] = {1, 2, 3};
    OutputCapture capture;
    // With length 0 the payload pointer may be null, and the offset goes out alone.
    EXPECT_EQ(DDCWrite(kEdidMemory, 0x10, 0, nullptr), 1);
    EXPECT_EQ(DDCWrite(kEdidMemory, 0x10, 3, payload), 1);
    EXPECT_EQ(DDCWrite(kNobody, 0x10, 3, payload), 0);
    // The count in the message is the payload length without the offset byte, and -1 is the result
    // of the failed write.
    EXPECT_EQ(capture.finish().out, "fail to write 3 bytes, only write -1 bytes\n");
    DDCClose();
}

// ---- the simulated bus, through i2c-dev calls ----

class DdcBus : public Ddc {
protected:
    void SetUp() override
    {
        // The board has to be booted before its device node can be opened.
        Ddc::SetUp();
        fd_ = sys::open("/dev/i2c-ddc", O_RDWR);
        ASSERT_GE(fd_, 0);
    }
    void TearDown() override { sys::close(fd_); }

    // Leaves the descriptor addressed to 0x30, so the caller must select 0x50 before read_at().
    // The ASSERTs return from this helper only, not from the test that calls it.
    void write_segment(uint8_t segment)
    {
        ASSERT_EQ(sys::ioctl(fd_, I2C_SLAVE, uintptr_t{0x30}), 0);
        ASSERT_EQ(sys::write(fd_, &segment, 1), 1);
    }
    // Needs 0x50 selected already. It uses EXPECT because ASSERT cannot be used in a function that
    // returns a value; after a failed read the result is 0.
    uint8_t read_at(uint8_t offset)
    {
        uint8_t value = 0;
        EXPECT_EQ(sys::write(fd_, &offset, 1), 1);
        EXPECT_EQ(sys::read(fd_, &value, 1), 1);
        return value;
    }

    int fd_ = -1;
};

TEST_F(DdcBus, ThePlatformRequestsKeepTheSegmentAndAPlainSelectionResetsIt)
{
    write_segment(1);
    ASSERT_EQ(sys::ioctl(fd_, I2C_DDC_SELECT, uintptr_t{0x50}), 0);
    ASSERT_EQ(sys::ioctl(fd_, I2C_DDC_SELECT_DATA, uintptr_t{0x50}), 0);
    EXPECT_EQ(read_at(4), 0x82);  // block 2, byte 4

    // The segment is written again because the read above used it up.
    write_segment(1);
    ASSERT_EQ(sys::ioctl(fd_, I2C_SLAVE, uintptr_t{0x50}), 0);
    EXPECT_EQ(read_at(4), 0x02);  // block 0, byte 4
}

TEST_F(DdcBus, TheSegmentLastsForOneReadAndTheOffsetAutoIncrements)
{
    write_segment(1);
    ASSERT_EQ(sys::ioctl(fd_, I2C_DDC_SELECT_DATA, uintptr_t{0x50}), 0);
    uint8_t offset = 0;
    uint8_t two[2];
    ASSERT_EQ(sys::write(fd_, &offset, 1), 1);
    ASSERT_EQ(sys::read(fd_, two, 2), 2);
    EXPECT_EQ(Bytes(two, two + 2), (Bytes{0x80, 0x80}));
    // Had segment 1 lasted, these two bytes would be 0x81.
    ASSERT_EQ(sys::read(fd_, two, 2), 2);  // on from offset 2, in segment 0 again
    EXPECT_EQ(Bytes(two, two + 2), (Bytes{0x01, 0x01}));
}

TEST_F(DdcBus, MemoryPastTheSinksDataReadsFF)
{
    // The four blocks fill segments 0 and 1, so all of segment 2 lies past the data.
    write_segment(2);
    ASSERT_EQ(sys::ioctl(fd_, I2C_DDC_SELECT_DATA, uintptr_t{0x50}), 0);
    EXPECT_EQ(read_at(0), 0xFF);
}

TEST_F(DdcBus, TheDumpListsEveryDataRead)
{
    write_segment(1);
    ASSERT_EQ(sys::ioctl(fd_, I2C_DDC_SELECT_DATA, uintptr_t{0x50}), 0);
    read_at(0x80);
    const nlohmann::json reads = board().dump()["ddc"]["reads"];
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0], (nlohmann::json{{"segment", 1}, {"offset", 128}, {"length", 1}}));
}

TEST_F(DdcBus, ABadBufferAnswersEfault)
{
    auto* unmapped = reinterpret_cast<uint8_t*>(sim::inaccessible_address());
    ASSERT_EQ(sys::ioctl(fd_, I2C_SLAVE, uintptr_t{0x50}), 0);
    // Cleared so that an errno left by an earlier call cannot pass the check.
    errno = 0;
    EXPECT_EQ(sys::write(fd_, unmapped, 1), -1);
    EXPECT_EQ(errno, EFAULT);
    errno = 0;
    EXPECT_EQ(sys::read(fd_, unmapped, 16), -1);
    EXPECT_EQ(errno, EFAULT);
    EXPECT_EQ(sys::read(fd_, nullptr, 1), -1);
    EXPECT_EQ(errno, EFAULT);
}

TEST_F(DdcBus, ACombinedTransferKeepsTheSegmentForItsReadAndEndsIt)
{
    uint8_t segment = 1, offset = 0x84, value = 0;
    // Each message carries its own slave address, so no selection is needed first. On success the
    // request returns the number of messages, 3.
    i2c_msg msgs[3] = {{0x30, 0, 1, &segment}, {0x50, 0, 1, &offset}, {0x50, I2C_M_RD, 1, &value}};
    i2c_rdwr_ioctl_data request{msgs, 3};
    ASSERT_EQ(sys::ioctl(fd_, I2C_RDWR, &request), 3);
    EXPECT_EQ(value, 0xC2);  // block 3, byte 4
    // This request keeps a pending segment, so the return to segment 0 can only come from the end
    // of the combined transfer.
    ASSERT_EQ(sys::ioctl(fd_, I2C_DDC_SELECT_DATA, uintptr_t{0x50}), 0);
    EXPECT_EQ(read_at(0x84), 0x42);  // block 1, byte 4: the stop reset the segment
}

}  // namespace
