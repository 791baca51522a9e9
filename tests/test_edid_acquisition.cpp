// EDID acquisition: block reads over E-DDC with their dumps, the extension
// rules, the cache and the records the quiet decode fills.
#include <gtest/gtest.h>

#include <cstring>

#include "lib/edid/edid_cache.h"
#include "lib/edid/libedid.h"
#include "output_capture.h"
#include "sink_fixture.h"

namespace {

using test::Bytes;
using test::data_block;
using test::dtd;
using test::EdidBuilder;
using test::OutputCapture;
using Reads = std::vector<sim::DdcRead>;

// Tests here lay out a sink's bytes, hand them to open_sink, run the library and compare what it
// returned and printed with the cache view and the list of bus reads. The library's state is
// global, since EDIDCache() takes no handle, so open_sink has to come before read(), and a check
// on the cache sees whatever the latest call left there.
class EdidAcquisition : public test::SinkTest {
protected:
    // EDIDRead with its output.
    std::pair<int32_t, std::string> read()
    {
        // The capture has to exist before EDIDRead runs, or the first dump would escape it. The
        // result is stored first because finish() must come after the call.
        OutputCapture capture;
        int32_t result = EDIDRead();
        return {result, capture.finish().out};
    }
};

// A block map naming `count` CEA extensions after it.
Bytes block_map(size_t count)
{
    // Byte i names the tag of block i + 1, because the map itself is block 1. A count of 127 would
    // still fit the vector but would land on the checksum byte.
    Bytes map(128, 0);
    map[0] = 0xF0;
    for (size_t i = 1; i <= count; ++i)
        map[i] = 0x02;
    return map;
}

TEST_F(EdidAcquisition, EachBlockIsDumpedInUpperCaseHexSixteenToALine)
{
    // Offset 8 is the first byte after the fixed header, so the two letters-bearing values end up
    // in the first dumped line and show the upper case and the zero padding.
    open_sink(EdidBuilder().set(0, 8, {0xAB, 0x0C}).bytes());
    auto [result, out] = read();
    EXPECT_EQ(result, 1);
    std::vector<std::string> lines;
    // Only text ended by a newline becomes a line, and the newline itself is cut off. A trailing
    // fragment without one would be dropped silently.
    for (size_t start = 0, end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(out.substr(start, end - start));
    // 128 bytes at 16 a line make 8 lines. This is an ASSERT because the checks below index into
    // the vector.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "0x00 0xFF 0xFF 0xFF 0xFF 0xFF 0xFF 0x00 0xAB 0x0C 0x00 0x00 0x00 0x00 0x00 0x00");
    EXPECT_EQ(lines[1], "0x00 0x00 0x01 0x03 0x80 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00");
}

TEST_F(EdidAcquisition, ABaseBlockAloneIsOneReadAndLeavesTheExtensionRecordsAlone)
{
    open_sink(EdidBuilder().descriptor(0, dtd(test::timing_1080p60())).bytes());
    EXPECT_EQ(read().first, 1);
    // A read is written as segment, offset and length, so this is the first 128 bytes of segment
    // 0.
    EXPECT_EQ(reads(), (Reads{{0, 0, 128}}));
    const EDIDCacheView cache = EDIDCache();
    EXPECT_EQ(cache.extensions, 0);
    EXPECT_EQ(cache.extensionTimings, nullptr);
    EXPECT_EQ(cache.cea->extHeader, (std::array<uint8_t, 4>{}));
    ASSERT_NE(cache.baseTimings, nullptr);
    // The pixel clock is kept in the descriptor's units of 10 kHz: 14850 is 148.5 MHz.
    EXPECT_EQ(cache.baseTimings[0].pixelClock, 14850u);
    EXPECT_EQ(cache.baseTimings[1].pixelClock, 0u);
    OutputCapture quiet;
    EXPECT_EQ(EDID_parsing(0), 1);
    EXPECT_EQ(quiet.finish().out, "");  // the cache answers, nothing is read or printed
}

TEST_F(EdidAcquisition, BlocksComeTwoToASegment)
{
    EdidBuilder edid;
    edid.add_block(block_map(3));
    edid.add_cea();
    edid.add_cea();
    open_sink(edid.bytes());
    EXPECT_EQ(read().first, 1);
    // Block n is at segment n / 2, offset (n % 2) * 128, so block 3 is read at segment 1, offset
    // 128.
    EXPECT_EQ(reads(), (Reads{{0, 0, 128}, {0, 128, 128}, {1, 0, 128}, {1, 128, 128}}));
    // The block map counts as an extension too: one map and two CEA blocks make 3.
    EXPECT_EQ(EDIDCache().extensions, 3);
}

TEST_F(EdidAcquisition, TwoExtensionsNeedNoBlockMap)
{
    EdidBuilder edid;
    edid.add_cea();
    edid.add_block({0x70, 0x12});  // DisplayID
    open_sink(edid.bytes());
    auto [result, out] = read();
    EXPECT_EQ(result, 1);
    // A dumped line is 16 values of 4 characters, 15 spaces and a newline, 80 in all. Three blocks
    // therefore give 3 * 8 * 80 = 1920 characters, and any message would make the output longer.
    EXPECT_EQ(out.size(), 3 * 8 * 80u);  // three dumps of 8 lines and nothing else
    EXPECT_EQ(EDIDCache().extensions, 2);
    EXPECT_EQ(EDIDCache().cea->extHeader[0], 0x02);  // the DisplayID block is not decoded
}

// Switches and extenders rewrite a CEA extension without fixing its sum: it
// is still used. Any other extension with a wrong sum is kept and left out.
TEST_F(EdidAcquisition, AnExtensionWithAWrongChecksumIsKeptAndDecodedOnlyWhenItIsCea)
{
    struct Case {
        Bytes block;
        uint8_t decoded_tag;
        std::string message;
    };
    // The first two blocks differ only in their tag, so a difference in the outcome can come from
    // nothing else. In both, 0x41 is a video block header (tag 2, length 1) with the single
    // descriptor 0x10, and the collection ends at byte 6.
    const Case cases[] = {
        {{0x02, 0x03, 0x06, 0x00, 0x41, 0x10}, 0x02, ""},
        {{0x70, 0x12, 0x06, 0x00, 0x41, 0x10}, 0x00, ""},
        {Bytes(128, 0xFF), 0x00, "This Block is not EDID. It's Invalid..\n"},  // fewer blocks than announced
    };
    for (const Case& c : cases) {
        EdidBuilder edid;
        edid.add_block(c.block);
        // The later cases expect tag 0 after the first one has left 0x02 in the record, so this
        // call has to start every round with cleared records.
        open_sink(edid.bad_checksum(1).bytes());
        auto [result, out] = read();
        EXPECT_EQ(result, 1) << testing::PrintToString(c.block);
        // The message follows the dumps of blocks 0 and 1. Should fewer than 1280 characters be
        // printed, substr throws instead of comparing.
        EXPECT_EQ(out.substr(2 * 8 * 80), c.message);
        EXPECT_EQ(EDIDCache().extensions, 1);
        EXPECT_EQ(EDIDCache().cea->extHeader[0], c.decoded_tag);
        EXPECT_EQ(EDIDCache().cea->videoBlock[1], c.decoded_tag ? 0x10 : 0x00);
    }
}

TEST_F(EdidAcquisition, ABlankEepromIsNotEdid)
{
    // 128 bytes of 0xFF add up to 32640, which is 128 modulo 256, so a blank block fails the
    // checksum as well as the header.
    open_sink(Bytes(128, 0xFF));
    auto [result, out] = read();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(out.substr(8 * 80), "This Block is not EDID. It's Invalid..\n[EDIDRead] Error\n");
}

TEST_F(EdidAcquisition, ABadChecksumFailsTheBlockWithoutItsOwnMessage)
{
    open_sink(EdidBuilder().bad_checksum(0).set(0, 127, {0x55}).bytes());
    auto [result, out] = read();
    EXPECT_EQ(result, 0);
    // The block is dumped before it is judged, so the error text starts after 8 lines even when
    // the read fails.
    EXPECT_EQ(out.substr(8 * 80), "[EDIDRead] Error\n");
}

TEST_F(EdidAcquisition, AGoodChecksumWithAWrongHeaderIsCachedAndDecoded)
{
    // Only the first two header bytes are changed. The read still succeeds, so a right checksum is
    // enough for the base block to be accepted.
    open_sink(EdidBuilder().set(0, 0, {0x12, 0x34}).descriptor(1, dtd(test::timing_720p60())).bytes());
    EXPECT_EQ(read().first, 1);
    EXPECT_EQ(EDIDCache().edid[0], 0x12);
    EXPECT_EQ(EDIDCache().baseTimings[1].hActive, 1280u);
}

TEST_F(EdidAcquisition, TheSinkIsReadOnceAndEachBlockDumpedOnce)
{
    EdidBuilder edid;
    edid.add_cea();
    open_sink(edid.bytes());
    auto first = read();
    auto second = read();
    EXPECT_EQ(first.second.size(), 2 * 8 * 80u);
    // The second call answers 1 from the cache and prints nothing. Together with the unchanged
    // count of two bus reads below, this shows that a filled cache stops both the reading and the
    // dumping.
    EXPECT_EQ(second, (std::pair<int32_t, std::string>{1, ""}));
    EXPECT_EQ(reads().size(), 2u);
}

TEST_F(EdidAcquisition, AFailingExtensionDiscardsTheCacheAndTheRecords)
{
    EdidBuilder edid;
    edid.descriptor(0, dtd(test::timing_1080p60()));
    edid.add_block(block_map(2));
    edid.add_cea();
    open_sink(edid.bytes(), "ddc-fail-block=1");
    auto [result, out] = read();
    EXPECT_EQ(result, 0);
    // Block 1 gets no dump because no bytes arrived. A failing extension also ends without the
    // "[EDIDRead] Error" line that a failing base block adds.
    EXPECT_EQ(out.substr(8 * 80), "read failed!!!\n[ReadEDIDBlock] Fail to Read 1th EDID Block\n");
    EXPECT_EQ(reads().size(), 2u);  // block 2 is not tried
    // Block 0 was read well, yet its data is gone too: the cache holds a complete EDID or nothing.
    EXPECT_EQ(EDIDCache().data, nullptr);
}

TEST_F(EdidAcquisition, ASinkRefusingTheSegmentPointerCannotBeRead)
{
    // Block 0 lies in segment 0, and the read fails all the same, so the segment pointer is
    // written even when it is 0 and its refusal is not ignored.
    open_sink(EdidBuilder().bytes(), "ddc-segment-nak");
    OutputCapture capture;
    EXPECT_EQ(EDID_parsing(0), 0);
    EXPECT_EQ(capture.finish().out,
              "write failed!!!\n[ReadEDIDBlock] Fail to Read 0th EDID Block\n[EDIDRead] Error\n"
              "[EDID_parsing]EDID Read Fail!!!\n");
}

TEST_F(EdidAcquisition, DetailedTimingFieldsComeFromTheirBitsOfTheDescriptor)
{
    // Every field has high bits of its own in d[4], d[7], d[11], d[14].
    const test::Timing timing{0x1234, 0x9AB, 0x5CD, 0x7EF, 0x321, 0x2F1, 0x1E2, 0x2D, 0x1C, 0x3A5, 0x4B6, 0xE7};
    // Descriptor 2 starts at 54 + 2 * 18 = 90, and its borders are bytes 15 and 16, here 105 and
    // 106. They are set directly because the timing above does not carry them.
    open_sink(EdidBuilder().descriptor(2, dtd(timing)).set(0, 54 + 36 + 15, {7, 9}).bytes());
    EXPECT_EQ(read().first, 1);
    const EDIDDetailedTiming& t = EDIDCache().baseTimings[2];
    EXPECT_EQ(t.pixelClock, 0x1234u);
    // The low byte 0xAB is in d[2] and the 9 in the upper half of d[4], whose lower half holds the
    // 5 of hBlank. Swapped halves would show up as 0x5AB and 0x9CD.
    EXPECT_EQ(t.hActive, 0x9ABu);
    EXPECT_EQ(t.hBlank, 0x5CDu);
    EXPECT_EQ(t.vActive, 0x7EFu);
    EXPECT_EQ(t.vBlank, 0x321u);
    EXPECT_EQ(t.hSyncOffset, 0x2F1u);
    EXPECT_EQ(t.hSyncWidth, 0x1E2u);
    EXPECT_EQ(t.vSyncOffset, 0x2Du);
    EXPECT_EQ(t.vSyncWidth, 0x1Cu);
    EXPECT_EQ(t.hImageSize, 0x3A5u);
    EXPECT_EQ(t.vImageSize, 0x4B6u);
    EXPECT_EQ(t.hBorder, 7u);
    EXPECT_EQ(t.vBorder, 9u);
    // d[17] = 0xE7: interlaced, stereo 3, sync type 0, vsync+, hsync+, interleave.
    EXPECT_EQ(t.interlaced, 1u);
    EXPECT_EQ(t.stereo, 3u);
    EXPECT_EQ(t.syncType, 0u);
    EXPECT_EQ(t.vSyncPositive, 1u);
    EXPECT_EQ(t.hSyncPositive, 1u);
    EXPECT_EQ(t.stereoInterleave, 1u);
}

TEST_F(EdidAcquisition, ADisplayDescriptorLeavesItsRecordZero)
{
    // A display descriptor begins with two zero bytes where a timing has its pixel clock, which is
    // how the two kinds are told apart.
    open_sink(EdidBuilder().descriptor(0, test::display_descriptor(0xFC, {'T', 'V', '\n'})).bytes());
    EXPECT_EQ(read().first, 1);
    EDIDDetailedTiming zero{};
    EXPECT_EQ(memcmp(&EDIDCache().baseTimings[0], &zero, sizeof zero), 0);
}

TEST_F(EdidAcquisition, TheExtensionKeepsItsHeaderAndDataBlocksAndCountsItsSlots)
{
    EdidBuilder edid;
    size_t cea = edid.add_cea(3, 0xF1);
    edid.add_data_block(cea, data_block(test::kVideoBlock, {0x90, 0x04, 0x03}));
    edid.add_data_block(cea, data_block(test::kAudioBlock, {0x09, 0x07, 0x07}));
    edid.add_data_block(cea, data_block(test::kSpeakerBlock, {0x4F, 0x00, 0x00}));
    edid.add_data_block(cea, data_block(test::kVendorBlock, {0x03, 0x0C, 0x00, 0x10, 0x00}));
    edid.add_dtd(cea, dtd(test::timing_1080i60()));
    open_sink(edid.bytes());
    EXPECT_EQ(read().first, 1);
    const EDIDCEARecord& cea_record = *EDIDCache().cea;
    // The collection ends at 4 + 4 + 4 + 4 + 6 = 22: slots at 22, 40, 58, 76, 94.
    EXPECT_EQ(cea_record.extHeader, (std::array<uint8_t, 4>{0x02, 0x03, 22, 0xF1}));
    // The count is of slots that fit, not of timings present: (109 - 22) / 18 + 1 = 5, though only
    // one DTD was added.
    EXPECT_EQ(cea_record.dtdCount, 5);
    // A data block header is the tag in the top three bits and the length in the low five: 2 << 5
    // | 3 = 0x43 here, and 3 << 5 | 5 = 0x65 for the vendor block.
    EXPECT_EQ(cea_record.videoBlock[0], 0x43);
    EXPECT_EQ(cea_record.videoBlock[3], 0x03);
    EXPECT_EQ(cea_record.audioBlock, (std::array<uint8_t, 4>{0x23, 0x09, 0x07, 0x07}));
    EXPECT_EQ(cea_record.speakerBlock, (std::array<uint8_t, 4>{0x83, 0x4F, 0x00, 0x00}));
    EXPECT_EQ(cea_record.vendorBlock[0], 0x65);
    EXPECT_EQ(cea_record.vendorBlock[4], 0x10);
    const EDIDDetailedTiming* slots = EDIDCache().extensionTimings;
    ASSERT_NE(slots, nullptr);
    // An interlaced timing gives the lines of one field, so 1080i appears as 540.
    EXPECT_EQ(slots[0].vActive, 540u);
    EXPECT_EQ(slots[0].interlaced, 1u);
    EXPECT_EQ(slots[1].pixelClock, 0u);
}

TEST_F(EdidAcquisition, LongBlocksKeepWhatTheirFieldsHoldAndShortOnesLeaveTheRest)
{
    Bytes vics(20);
    for (size_t i = 0; i < vics.size(); ++i)
        vics[i] = static_cast<uint8_t>(i + 1);
    Bytes vendor(15, 0xAA);
    EdidBuilder edid;
    size_t cea = edid.add_cea();
    edid.add_data_block(cea, data_block(test::kVideoBlock, vics));
    edid.add_data_block(cea, data_block(test::kVendorBlock, vendor));
    edid.add_data_block(cea, data_block(test::kVideoBlock, {0x55}));
    open_sink(edid.bytes());
    EXPECT_EQ(read().first, 1);
    const EDIDCEARecord& cea_record = *EDIDCache().cea;
    EXPECT_EQ(cea_record.videoBlock[0], 0x41);  // the later, shorter block
    EXPECT_EQ(cea_record.videoBlock[1], 0x55);
    EXPECT_EQ(cea_record.videoBlock[2], 2);   // left from the long block
    // The record holds the header and 18 descriptors, so 19 and 20 of the long block were cut off,
    // without stopping the walk from reaching the blocks after it.
    EXPECT_EQ(cea_record.videoBlock[18], 18);  // its last stored descriptor
    EXPECT_EQ(cea_record.vendorBlock[0], 0x6F);
    EXPECT_EQ(cea_record.vendorBlock[12], 0xAA);
    // The collection ends at 43, a header byte being added to each payload, so there are 66 / 18 +
    // 1 = 4 slots.
    EXPECT_EQ(cea_record.dtdCount, (109 - (4 + 21 + 16 + 2)) / 18 + 1);
}

TEST_F(EdidAcquisition, ASpeakerBlockWithReservedBitsBecomesTheEmptyFormAndTheWalkGoesOn)
{
    EdidBuilder edid;
    size_t cea = edid.add_cea();
    edid.add_data_block(cea, data_block(test::kSpeakerBlock, {0x4F, 0x01, 0x00}));
    edid.add_data_block(cea, data_block(test::kVideoBlock, {0x10}));
    open_sink(edid.bytes());
    EXPECT_EQ(read().first, 1);
    // The empty form is tag 4 with length 0, and the valid 0x4F is dropped with the rest.
    EXPECT_EQ(EDIDCache().cea->speakerBlock, (std::array<uint8_t, 4>{0x80, 0, 0, 0}));
    // The walk must advance by the length in the block, not by the 0 in the rewritten record.
    // Otherwise it would take 0x4F for the next header, a video block, and store 0x01 here.
    EXPECT_EQ(EDIDCache().cea->videoBlock[1], 0x10);
}

// The audio and speaker records are the header byte and the three bytes
// after it, whatever the block's length: a shorter block lends the bytes of
// the next, and a speaker record whose reserved bytes are not 0 is the
// empty form.
TEST_F(EdidAcquisition, AShortSpeakerOrAudioBlockTakesTheFollowingBytes)
{
    EdidBuilder edid;
    size_t cea = edid.add_cea();
    edid.add_data_block(cea, data_block(test::kSpeakerBlock, {}));
    edid.add_data_block(cea, data_block(test::kAudioBlock, {}));
    edid.add_data_block(cea, data_block(test::kVideoBlock, {0x10, 0x20, 0x30}));
    open_sink(edid.bytes());
    EXPECT_EQ(read().first, 1);
    // The collection is 0x80 0x20 0x43 0x10 0x20 0x30. The speaker record first takes 0x80 0x20
    // 0x43 0x10, whose last two bytes are reserved and not 0, so it becomes the empty form. The
    // audio record starts one byte later and has no such rule.
    EXPECT_EQ(EDIDCache().cea->speakerBlock, (std::array<uint8_t, 4>{0x80, 0, 0, 0}));
    EXPECT_EQ(EDIDCache().cea->audioBlock, (std::array<uint8_t, 4>{0x20, 0x43, 0x10, 0x20}));
}

TEST_F(EdidAcquisition, AnExtensionWithoutDataBlocksKeepsTheTimingsOfAnEarlierOne)
{
    EdidBuilder edid;
    edid.add_block(block_map(2));
    size_t first = edid.add_cea();
    edid.add_data_block(first, data_block(test::kVideoBlock, {0x10}));
    edid.add_dtd(first, dtd(test::timing_1080p60()));
    size_t second = edid.add_cea();
    edid.add_dtd(second, dtd(test::timing_720p60()));  // d = 4: DTDs only
    open_sink(edid.bytes());
    EXPECT_EQ(read().first, 1);
    // The header of the second extension replaces that of the first, which had 6 here.
    EXPECT_EQ(EDIDCache().cea->extHeader[2], 4);
    // Both extensions give 6, as (109 - 4) / 18 and (109 - 6) / 18 are both 5, so this value does
    // not tell which of them set it.
    EXPECT_EQ(EDIDCache().cea->dtdCount, 6);
    EXPECT_EQ(EDIDCache().extensionTimings[0].hActive, 1920u);
}

TEST_F(EdidAcquisition, ACollectionEndingAt110OrLaterLeavesNoSlots)
{
    EdidBuilder edid;
    size_t cea = edid.add_cea();
    // 31 is the longest payload five bits can state, so three such blocks take 96 bytes.
    for (int i = 0; i < 3; ++i)
        edid.add_data_block(cea, data_block(test::kVideoBlock, Bytes(31, 0x10)));
    edid.add_data_block(cea, data_block(test::kVideoBlock, Bytes(9, 0x10)));  // ends at 4 + 96 + 10 = 110
    open_sink(edid.bytes());
    EXPECT_EQ(read().first, 1);
    // A slot at 109 ends just before the checksum byte 127, while one at 110 would cover it. The
    // formula (109 - end) / 18 + 1 would still give 1 for 110, as -1 / 18 truncates to 0, so this
    // bound needs a case of its own.
    EXPECT_EQ(EDIDCache().cea->dtdCount, 0);
}

TEST_F(EdidAcquisition, OpenDropsTheCacheButKeepsTheRecordsAndResetDropsBoth)
{
    EdidBuilder edid;
    edid.descriptor(0, dtd(test::timing_1080p60()));
    size_t cea = edid.add_cea();
    edid.add_data_block(cea, data_block(test::kVideoBlock, {0x10}));
    open_sink(edid.bytes());
    EXPECT_EQ(read().first, 1);

    // The bus is already open, so this adds a second reference, which the close at the end of the
    // test gives back.
    EXPECT_EQ(EDIDOpen(), 1);
    EXPECT_EQ(EDIDCache().data, nullptr);
    // The decoded copy of the base block is kept apart from the raw data, so it survives while
    // data is already null. Byte 0x14 is 0x80 in the builder's base block, which tells a kept
    // record from a cleared one.
    EXPECT_EQ(EDIDCache().edid[0x14], 0x80);
    EXPECT_EQ(EDIDCache().cea->videoBlock[1], 0x10);
    EXPECT_NE(EDIDCache().baseTimings, nullptr);

    EDIDReset();
    const EDIDCacheView cache = EDIDCache();
    EXPECT_EQ(cache.data, nullptr);
    EXPECT_EQ(cache.edid[0x14], 0);
    EXPECT_EQ(cache.cea->videoBlock[1], 0);
    EXPECT_EQ(cache.baseTimings, nullptr);
    EXPECT_EQ(cache.extensionTimings, nullptr);
    OutputCapture quiet;
    EXPECT_EQ(EDIDClose(), 1);  // the second open's reference
}

TEST_F(EdidAcquisition, CloseResetsAndClosesTheBus)
{
    open_sink(EdidBuilder().bytes());
    EXPECT_EQ(read().first, 1);
    EXPECT_EQ(EDIDClose(), 1);
    EXPECT_EQ(EDIDCache().baseTimings, nullptr);
    auto [result, out] = read();
    EXPECT_EQ(result, 0);
    // With the bus closed there is no dump and no cached answer, so the failure text is the whole
    // output.
    EXPECT_EQ(out, "[EDDCRead]I2C_DDC is not available!!!!\n\n[ReadEDIDBlock] Fail to Read 0th EDID Block\n"
                   "[EDIDRead] Error\n");
    EXPECT_EQ(EDIDOpen(), 1);  // for the fixture's close
}

TEST_F(EdidAcquisition, ReadBlockAsksTheSinkWhileTheCacheIsEmptyAndCopiesFromItOnceFilled)
{
    EdidBuilder edid;
    size_t cea = edid.add_cea(3, 0x42);
    const Bytes bytes = edid.bytes();
    open_sink(bytes);
    uint8_t block[128] = {};
    {
        // The inner scope ends this capture before read() starts its own.
        OutputCapture quiet;
        EXPECT_EQ(EDIDReadBlock(1, block), 1);
    }
    EXPECT_EQ(reads(), (Reads{{0, 128, 128}}));
    EXPECT_EQ(EDIDCache().data, nullptr);  // not cached

    EXPECT_EQ(read().first, 1);
    // Without clearing, the bytes left by the first call would satisfy the comparison even if the
    // second copied nothing.
    memset(block, 0, sizeof block);
    EXPECT_EQ(EDIDReadBlock(static_cast<int32_t>(cea), block), 1);
    EXPECT_EQ(Bytes(block, block + 128), Bytes(bytes.begin() + 128, bytes.end()));
    // One read came from the direct call and two from EDIDRead. The second EDIDReadBlock adds
    // none.
    EXPECT_EQ(reads().size(), 3u);
}

// What the EDID path makes of the board's sink: the report, the answers and
// the reads on the bus, and the board's dump less the operations counted,
// which are the run's.
nlohmann::json read_sink(sim::Board& board)
{
    OutputCapture capture;
    nlohmann::json seen;
    EDIDOpen();
    seen["read"] = EDIDRead();
    seen["info"] = EDIDInfo();
    HDMIVideoParameter video{HDMI, v1920x1080p_60Hz, HDMI_CS_YCBCR444, HDMI_CD_30, HDMI_COLORIMETRY_EXTENDED_xvYCC601,
                             HDMI_PIXEL_RATIO_16_9};
    seen["video"] = EDIDVideoModeSupport(&video);
    HDMIAudioParameter audio{};
    audio.formatCode = LPCM_FORMAT;
    audio.channelNum = CH_2;
    audio.sampleFreq = SF_48KHZ;
    seen["audio"] = EDIDAudioModeSupport(&audio);
    int32_t address = -1;
    // Elements of a braced list are evaluated from left to right, so address is read after the
    // call has filled it. The -1 set before shows up if the call leaves it untouched.
    seen["cec"] = {EDIDGetCECPhysicalAddress(&address), address};
    EDIDClose();
    // Taken after the close, so that anything the close prints is part of the report.
    seen["report"] = capture.finish().out;
    seen["board"] = board.dump();
    seen["board"].erase("operations");
    return seen;
}

TEST_F(EdidAcquisition, ABoardWhoseSinkChangedAfterAReadIsWhatABootWithTheNewSinkGives)
{
    EdidBuilder builder;
    const size_t cea = builder.add_cea(3, 0x70);
    builder.add_data_block(cea, data_block(test::kAudioBlock, {0x09, 0x07, 0x07}))
        .add_data_block(cea, data_block(test::kVideoBlock, {0x90, 0x04}))
        .add_data_block(cea, data_block(test::kVendorBlock, {0x03, 0x0C, 0x00, 0x10, 0x00}))
        .add_dtd(cea, dtd(test::timing_1080p60()));
    const Bytes tv = builder.bytes();
    boot(tv);
    const nlohmann::json fresh = read_sink(board());

    // This sink has a 720p base timing and no extension, while the other has an extension and no
    // base timing, so records left over from either would show in the comparison.
    boot(EdidBuilder().descriptor(0, dtd(test::timing_720p60())).bytes());
    read_sink(board());
    board().change_sink(tv);
    // Equality covers the answers, the printed report and the board's dump at once, so a stale
    // cache or a read too few fails here.
    EXPECT_EQ(read_sink(board()), fresh);
}

}  // namespace
