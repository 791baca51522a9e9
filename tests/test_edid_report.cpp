// The EDID report: the base block, its descriptors and the CEA extensions,
// each text as the report prints it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "lib/edid/libedid.h"
#include "output_capture.h"
#include "sink_fixture.h"

namespace {

using test::Bytes;
using test::data_block;
using test::display_descriptor;
using test::dtd;
using test::EdidBuilder;
using testing::HasSubstr;
using testing::Not;

class EdidReport : public test::SinkTest {
protected:
    // The report alone: the blocks are read (and dumped) before it.
    std::string report(const Bytes& edid)
    {
        // The sink is opened anew for each report, so a test may call this several times with
        // different EDIDs.
        open_sink(edid);
        {
            // The braces end this capture, with the dump of the blocks in it, before the next one
            // starts. EDIDInfo then works from the filled cache and prints the report alone.
            test::OutputCapture quiet;
            // EXPECT rather than ASSERT, because ASSERT returns without a value and this function
            // has to return a string.
            EXPECT_EQ(EDIDRead(), 1);
        }
        test::OutputCapture capture;
        EXPECT_EQ(EDIDInfo(), 1);
        return capture.finish().out;
    }

    // The report of one CEA extension holding these data blocks.
    std::string extension_report(std::initializer_list<Bytes> blocks, uint8_t flags = 0)
    {
        EdidBuilder edid;
        // The flags go into byte 3 of the extension's header, which holds underscan, basic audio,
        // the YCbCr formats and the number of native formats.
        size_t cea = edid.add_cea(3, flags);
        for (const Bytes& block : blocks)
            edid.add_data_block(cea, block);
        return report(edid.bytes());
    }
};

TEST_F(EdidReport, AWrongHeaderPrintsTheBlockAsTextUpToItsFirstZero)
{
    // The fifth byte is the zero that ends the text, so the report goes straight on with the
    // manufacturer.
    EXPECT_THAT(report(EdidBuilder().set(0, 0, {'E', 'D', 'I', 'D', 0}).bytes()),
                HasSubstr("This isn't EDID Block: EDID\n  Manufacturer ID"));
    // Only byte 1 is wrong here. Byte 0 is still the zero of a valid header, so the text after the
    // colon is empty.
    EXPECT_THAT(report(EdidBuilder().set(0, 1, {0xFE}).bytes()), HasSubstr("This isn't EDID Block: \n"));
    EXPECT_THAT(report(EdidBuilder().bytes()), Not(HasSubstr("This isn't EDID Block")));
}

TEST_F(EdidReport, TheHeaderTextNeverRunsPastTheBlock)
{
    // No zero byte in block 0; block 1 follows it in the cache.
    EdidBuilder edid;
    // This fills bytes 0 to 125. Byte 126 is the number of extensions, which becomes 1 below, and
    // byte 127 is the checksum.
    edid.set(0, 0, Bytes(126, 'B'));
    edid.add_cea();
    const Bytes bytes = edid.bytes();
    // The text is all 128 bytes of the block: 126 letters, the extension count and the checksum.
    // Reading further would put bytes of block 1 before the newline.
    const std::string expected = "This isn't EDID Block: " + std::string(126, 'B') + '\x01' +
                                 static_cast<char>(bytes[127]) + "\n";
    // A checksum of zero would end the text by itself and the test would prove nothing. Here 126
    // times 0x42 plus 1 leaves 125 modulo 256, so the checksum is 131.
    ASSERT_NE(bytes[127], 0);
    EXPECT_THAT(report(bytes), HasSubstr(expected));
}

TEST_F(EdidReport, BaseBlockFieldsPrintAsTheStandardCodesThem)
{
    // The manufacturer packs three letters into five bits each, high byte first: 0x04 0x43 is 1,
    // 2, 3 or ABC. Product and serial number are low byte first. The year counts from 1990, so 18
    // is 2008, and gamma is (120 + 100) / 100 = 2.20. In 0xA0 the top bit is standby and bit 5 is
    // active off; suspend, bit 6, is clear and not listed.
    const std::string out = report(EdidBuilder()
                                       .set(0, 8, {0x04, 0x43, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 10, 18, 1, 3})
                                       .set(0, 21, {52, 29, 120, 0xA0})
                                       .set(0, 25, {0xC0, 0x00, 0xA3})
                                       .set(0, 35, {0x21, 0x00, 0x80, 0xD1, 0xC0})
                                       .bytes());
    EXPECT_THAT(out, HasSubstr("  Manufacturer ID       :ABC\n"
                               "  Product ID            :0x1234\n"
                               "  32bit Serial Num      :0x12345678\n"
                               "  Year of Manufacture   :2008\n"
                               "  Week of Manufacture   :10\n"
                               "  EDID Version.Revision :1.3\n"
                               "Video Input Signal Type :Digital\n"
                               "  DFP 1.x Compatible    :NO\n"
                               "Image Size[HxV]       :52cm x 29cm\n"
                               "Power Management supports:Standby  ActiveOff/LowPower\n"
                               "Display Gamma        :2.20\n"
                               "Display Type         :Monochrome\n"
                               "Standard Color Space : NO\n"));
    // Red x has ten bits, the upper eight in byte 27 and the lower two at the top of byte 25: 0xA3
    // * 4 + 3 = 655, and 655 / 1024 is 0.640.
    EXPECT_THAT(out, HasSubstr("Red   Chromacity     :Rx 0.640 - Ry 0.000\n"));
    // 0x21 sets bits 5 and 0, and the report lists the lower bit first. The standard timing 0xD1
    // 0xC0 gives (209 + 31) * 8 = 1920 pixels; the top two bits of the second byte choose 16:9,
    // hence 1080 lines, and the low six add 0 to 60 Hz.
    EXPECT_THAT(out, HasSubstr("Established Timing\n"
                               "  800x600@60Hz\n"
                               "  640x480@60Hz\n"
                               "Manufacturer's Reserved Timing\n"
                               "  1152x768@75Hz(Mac II, Apple\n"
                               "Standard Timing Identification\n"
                               "  1920x1080@60Hz\n"
                               "Detailed Timing Descriptor #0\n"));
}

TEST_F(EdidReport, AnAnalogInputPrintsItsSyncFlags)
{
    // 0x4B is 0100 1011. The clear top bit means analog, the next two give level 2, and the last
    // five are setup, separate sync, composite sync, sync on green and serration, in the order
    // printed.
    EXPECT_THAT(report(EdidBuilder().set(0, 20, {0x4B}).bytes()),
                HasSubstr("Video Input Signal Type:Analog\n"
                          "  Video Level         :2\n"
                          "  Blank-to-Black setup:NO\n"
                          "  Separate Sync       :YES\n"
                          "  Composite Sync      :NO\n"
                          "  Sync on Green       :YES\n"
                          "  Serration VSync     :YES\n"));
}

TEST_F(EdidReport, AnInterlacedTimingPrintsFrameLinesAndTheFieldRate)
{
    // An interlaced descriptor codes the lines of one field, so the report doubles them: 540
    // active lines print as 1080 and a total of 562 as 1124. The rate stays that of the field,
    // 74.25 MHz / (2200 * 562) = 60.053; the half line of a real 1080i field has no place in the
    // descriptor.
    EXPECT_THAT(report(EdidBuilder().descriptor(0, dtd(test::timing_1080i60())).bytes()),
                HasSubstr("Detailed Timing Descriptor #0\n"
                          "   1920x1080i at 60.053MHz\n"
                          "   Label             : 1920x1080\n"
                          "   PixelClk          : 74.250Mhz\n"
                          "   HActive           : 1920\n"
                          "   HStart Sync Pulse : 2008\n"
                          "   HEnd Sync Pulse   : 2052\n"
                          "   HEnd Blanking intv: 2200\n"
                          "   VActive           : 1080\n"
                          "   VStart Sync Pulse : 1084\n"
                          "   VEnd Sync Pulse   : 1094\n"
                          "   VEnd Blanking intv: 1124\n"
                          "   HSync+, VSync+\n"
                          "Detailed Timing Descriptor #1\n"));
}

TEST_F(EdidReport, DescriptorTextsEndAtTheirZeroOrTheirLastByte)
{
    // A descriptor has 13 bytes for text. This one has no zero, so its own newline and the seven
    // blanks after it are printed as they are, followed by the newline of the report.
    const Bytes name = {'K', 'X', '-', 'T', 'V', '\n', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    // All 13 bytes are letters, so only the length can stop the print.
    const Bytes full = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M'};
    const std::string out = report(EdidBuilder()
                                       .descriptor(0, display_descriptor(0xFC, name))
                                       .descriptor(1, display_descriptor(0xFF, full))
                                       .descriptor(2, dtd(test::timing_720p60()))
                                       .descriptor(3, display_descriptor(0xFE, {'h', 'i', 0, 'x'}))
                                       .bytes());
    // The timing in slot 2 stands between text descriptors, which shows that the kind is decided
    // anew for each slot.
    EXPECT_THAT(out, HasSubstr("Detailed Timing Descriptor #0\n    KX-TV\n       \n"
                               "Detailed Timing Descriptor #1\n    ABCDEFGHIJKLM\n"
                               "Detailed Timing Descriptor #2\n   1280x720p"));
    EXPECT_THAT(out, HasSubstr("Detailed Timing Descriptor #3\n    hi\n"));
}

TEST_F(EdidReport, RangeLimitsComeFromTheSecondaryFormulaWhenOneIsGiven)
{
    // The order is lowest and highest vertical rate, lowest and highest horizontal rate, then the
    // clock in steps of 10 MHz: 15 prints as 150. The next two bytes print as one number, high
    // byte first, so 0x00 0x0A is 0xA.
    const Bytes plain = {24, 75, 15, 80, 15, 0x00, 0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20};
    // The 0x02 selects the secondary formula, and the ranges then come from the last five bytes
    // instead of the first: 0x11 to 0x22 is 17 to 34, 0x33 to 0x44 is 51 to 68, and 5 is 50 MHz.
    const Bytes secondary = {24, 75, 15, 80, 15, 0x02, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44, 0x05};
    const std::string out = report(EdidBuilder()
                                       .descriptor(0, display_descriptor(0xFD, plain))
                                       .descriptor(1, display_descriptor(0xFD, secondary))
                                       .bytes());
    EXPECT_THAT(out, HasSubstr("Detailed Timing Descriptor #0\n"
                               "    Horizontal Range    : 15 - 80 KHz\n"
                               "    Vertical   Range    : 24 - 75 KHz\n"
                               "    Pixel Clock         :      150 MHz\n"
                               "    Secondary GTF Toggle: 0xA\n"
                               "Detailed Timing Descriptor #1\n"
                               "    Horizontal Range    : 51 - 68 KHz\n"
                               "    Vertical   Range    : 17 - 34 KHz\n"
                               "    Pixel Clock         :      50 MHz\n"
                               "    Secondary GTF Toggle: 0x200\n"));
}

TEST_F(EdidReport, OtherDisplayDescriptorsPrintTheirOwnLines)
{
    // Six standard timings of two bytes each. 0x81 0x80 is (129 + 31) * 8 = 1280 at 5:4, hence
    // 1024 lines. The pair 0x01 0x01, which the standard uses for an empty entry, is worked out
    // like the rest: (1 + 31) * 8 = 256 at 16:10, and 1 + 60 = 61 Hz.
    const Bytes timings = {0xD1, 0xC0, 0x01, 0x01, 0x81, 0x80, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01};
    // In the second point 0x0B holds the two low bits of x and of y, here 2 and 3, so x is 80 * 4
    // + 2 = 322 and y is 84 * 4 + 3 = 339. A gamma byte of 120 is 2.200.
    const Bytes white = {1, 0, 80, 84, 120, 1, 0x0B, 0x50, 0x54};
    const std::string out = report(EdidBuilder()
                                       .descriptor(0, display_descriptor(0xFA, timings))
                                       .descriptor(1, display_descriptor(0xFB, white))
                                       .descriptor(2, display_descriptor(0xF8, {}))
                                       .descriptor(3, display_descriptor(0x10, {}))
                                       .bytes());
    // Matching the end also shows that descriptor 3, of tag 0x10, prints its heading and nothing
    // more, and that no extension text follows.
    EXPECT_THAT(out, testing::EndsWith("Detailed Timing Descriptor #0\n"
                               "  1920x1080@60Hz\n  256x160@61Hz\n  1280x1024@60Hz\n"
                               "  256x160@61Hz\n  256x160@61Hz\n  256x160@61Hz\n"
                               "Detailed Timing Descriptor #1\n"
                               "  White point index #0 White X  : 80\n"
                               "  White point index #0 White Y  : 84\n"
                               "  White point index #0 Gamma    : 2.200\n"
                               "  White point index #1 White X  : 322\n"
                               "  White point index #1 White Y  : 339\n"
                               "Detailed Timing Descriptor #2\n"
                               "  Defined by Manufacture...\n"
                               "Detailed Timing Descriptor #3\n"));
}

TEST_F(EdidReport, ABlockMapPrintsOnlyItsTagLine)
{
    Bytes map(128, 0);
    map[0] = 0xF0;
    // Byte 1 of a map names the tag of block 2, and 0x02 is that of the CEA extension added next.
    // The report shows none of it: the CEA line follows the map's line directly.
    map[1] = 0x02;
    EdidBuilder edid;
    edid.add_block(map);
    edid.add_cea(3, 0x00);
    EXPECT_THAT(report(edid.bytes()),
                HasSubstr("EDID Extension : Block Map...\nEDID Extension : CEA EDID Timing Extension...\n"));
}

TEST_F(EdidReport, AnExtensionWithoutDataBlocksPrintsItsHeaderOnly)
{
    EdidBuilder edid;
    // 0xA2 is 1010 0010: underscan yes, basic audio no, 4:4:4 yes, 4:2:2 no, and 2 native formats
    // in the low four bits. The timing added here does not appear in the expected text, because
    // without data blocks the report of the extension ends at its header.
    edid.add_dtd(edid.add_cea(3, 0xA2), dtd(test::timing_720p60()));
    const std::string out = report(edid.bytes());
    EXPECT_THAT(out, testing::EndsWith("EDID Extension : CEA EDID Timing Extension...\n"
                                       "\tRevision = 3\n"
                                       "\tNo non-DTD data is present..\n"
                                       "\tDTV underscan....\t    Supported\n"
                                       "\tBasicAudio.......\tNot Supported\n"
                                       "\tYCbCr 4:4:4......\t    Supported\n"
                                       "\tYCbCr 4:2:2......\tNot Supported\n"
                                       "\tNative Format....\t  2 Supported\n"));
}

TEST_F(EdidReport, AnExtensionOfAnotherTagIsOneLineWithItsBlockNumberAndTag)
{
    EdidBuilder edid;
    edid.add_data_block(edid.add_cea(), data_block(test::kVideoBlock, {0x10}));
    // Byte 5 on could pass for a CEA video block, since 0x45 is tag 2 with length 5. The single
    // line expected for this extension shows that its contents are not parsed.
    edid.add_block({0x70, 0x12, 0x79, 0x00, 0x00, 0x45, 0x04, 0x02});
    edid.add_block({0x40, 0x03, 0x00});
    const std::string out = report(edid.bytes());
    // Blocks are numbered from the base block as 0, so the CEA extension is 1 and the other two
    // are 2 and 3.
    EXPECT_THAT(out, testing::EndsWith("\t\t16 1080p    16:9              1920x1080p @  60Hz \n"
                                       "[Extension Detailed Timing Descriptor Block Parse]\n"
                                       "  Detailed Timing #0\n  Detailed Timing #1\n  Detailed Timing #2\n"
                                       "  Detailed Timing #3\n  Detailed Timing #4\n  Detailed Timing #5\n"
                                       "EDID Extension : Tag is unknown so far... block 2, tag 0x70\n"
                                       "EDID Extension : Tag is unknown so far... block 3, tag 0x40\n"));
}

TEST_F(EdidReport, VideoDescriptorsPrintTheirLabelsAndTheNativeMark)
{
    // 0x90 is the native bit plus VIC 16, and only that line gets the mark. 0x40, which is 64, and
    // 0 have no entry in the report's table of formats; they still take a line each, so the lines
    // agree with the length of 5.
    EXPECT_THAT(extension_report({data_block(test::kVideoBlock, {0x90, 0x04, 0x03, 0x40, 0x00})}),
                HasSubstr("Data Block Collection Parse..\n"
                          "\tBlock Type.... [VIDEO Data Block]\n"
                          "\tBlock Length.. 5\n"
                          "\tTiming Supported..\n"
                          "\t\t16 1080p    16:9              1920x1080p @  60Hz [Native]\n"
                          "\t\t04 720p     16:9               1280x720p @  60Hz \n"
                          "\t\t03 480pH    16:9                720x480p @  60Hz \n"
                          "\t\tReseved\n"
                          "\t\tReseved\n"));
}

TEST_F(EdidReport, AVideoBlockPrintsEveryDescriptorItCarries)
{
    // 31 is the longest payload that the five length bits of a block header can state.
    const std::string out = extension_report({data_block(test::kVideoBlock, Bytes(31, 0x04))});
    EXPECT_THAT(out, HasSubstr("\tBlock Length.. 31\n"));
    size_t lines = 0;
    // Stepping one past each hit makes the next search find the following line instead of the same
    // one again.
    for (size_t at = 0; (at = out.find("\t\t04 720p", at)) != std::string::npos; ++at)
        ++lines;
    EXPECT_EQ(lines, 31u);
}

TEST_F(EdidReport, TheVendorBlockPrintsItsOuiAddressFlagsAndLatencies)
{
    // 0xB9 sets AI, 36 bits, 30 bits, 4:4:4 and dual link and leaves 48 bits clear. The clock
    // counts in 5 MHz, so 0x2D is 45 * 5 = 225. 0xC0 announces both pairs of latencies. A latency
    // is (value - 1) * 2 ms, so 21 is 40 ms and 1 is 0 ms, while 0 means unknown and 255 means
    // that there is no such output.
    const std::string out = extension_report(
        {data_block(test::kVendorBlock, {0x03, 0x0C, 0x00, 0x10, 0x00, 0xB9, 0x2D, 0xC0, 21, 255, 0, 1})});
    EXPECT_THAT(out, HasSubstr("\tBlock Type.... [Vendor Specific Data Block]\n"
                               "\tBlock Length.. 12\n"
                               "\tIEEE Registration Number : 0x 0 C 3\n"
                               "\tCEC Physical Address     :1.0.0.0\n"
                               "\tDVI Duallink Operation   : YES\n"
                               "\tYCbCr 4:4:4 Support      : YES\n"
                               "\t30bpp Support            : YES\n"
                               "\t36bpp Support            : YES\n"
                               "\t48bpp Support            : NO\n"
                               "\tAI(ACP/ISRC) Support     : YES\n"
                               "\tMaxinum TMDS Clock       : 225Mhz\n"
                               "\tLatency Field Present    : YES\n"
                               "\tILatency Field Present   : YES\n"
                               "\tVideo Latency : 40ms\n"
                               "\tAudio Latency : no audio supported\n"
                               "\tIVideo Latency : invalid or unknown\n"
                               "\tIAudio Latency : 0ms\n"));
}

TEST_F(EdidReport, ALatencyOf255SaysThereIsNoVideo)
{
    const std::string out =
        extension_report({data_block(test::kVendorBlock, {0x03, 0x0C, 0x00, 0x20, 0x00, 0x00, 0x00, 0x80, 255, 11})});
    EXPECT_THAT(out, HasSubstr("\tLatency Field Present    : YES\n"
                               "\tILatency Field Present   : NO\n"
                               "\tVideo Latency : no video supported\n"
                               "\tAudio Latency : 20ms\n"
                               "[Extension Detailed Timing Descriptor Block Parse]\n"));
}

TEST_F(EdidReport, TheFirstAudioDescriptorPrintsFormatChannelsRatesAndSizes)
{
    // The block holds two descriptors, LPCM and AC-3. The expected text goes from the LPCM sizes
    // straight to the next section, so the second one is not printed.
    EXPECT_THAT(extension_report({data_block(test::kAudioBlock, {0x09, 0x07, 0x07, 0x11, 0x03, 0x50})}),
                HasSubstr("\tBlock Type.... [AUDIO Data Block]\n"
                          "\tBlock Length.. 6\n"
                          "\tAudio Format Code : 1 = Linear Pulse Code Modulation (LPCM)\n"
                          "\tChannel           : 2 Channel\n"
                          "\tSampling Freq     :\n"
                          "\t\t32kHz Supported\n"
                          "\t\t44kHz Supported\n"
                          "\t\t48kHz Supported\n"
                          "\tBit Rate          :\n"
                          "\t\t16Bit Supported\n"
                          "\t\t20Bit Supported\n"
                          "\t\t24Bit Supported\n"
                          "[Extension"));
    // The third byte depends on the format: for LPCM it is a set of sample sizes, for AC-3 the
    // highest bit rate in units of 8 kHz, so 80 prints as 640. 0x15 is format 2 with 5 + 1 = 6
    // channels.
    EXPECT_THAT(extension_report({data_block(test::kAudioBlock, {0x15, 0x40, 80})}),
                HasSubstr("\tAudio Format Code : 2 = AC-3\n"
                          "\tChannel           : 6 Channel\n"
                          "\tSampling Freq     :\n"
                          "\t\t192kHz Supported\n"
                          "\tBit Rate          :\n"
                          "\t\t640khz\n"));
}

TEST_F(EdidReport, SpeakerAllocationPrintsEachPairOrNoDataForReservedBits)
{
    // 0x4F sets bits 0 to 3 and 6, one for each speaker or pair in the printed order. Bits 4 and 5
    // are clear and print NO.
    EXPECT_THAT(extension_report({data_block(test::kSpeakerBlock, {0x4F, 0x00, 0x00})}),
                HasSubstr("\tBlock Type.... [Speaker Allocation Data Block]\n"
                          "\tBlock Length.. 3\n"
                          "\t\tFront Left/Right Present : YES\n"
                          "\t\tLFE Present : YES\n"
                          "\t\tFront Center Present : YES\n"
                          "\t\tRear Left/Right Present : YES\n"
                          "\t\tRear Center Present : NO\n"
                          "\t\tFront Left/Right Center Present : NO\n"
                          "\t\tRear Left/Right Center Present : YES\n"));
    // A bit in the third byte is reserved and replaces the whole list by one line. The length of
    // the block is still honoured, so the video block after it is found.
    EXPECT_THAT(extension_report({data_block(test::kSpeakerBlock, {0x4F, 0x00, 0x02}),
                                  data_block(test::kVideoBlock, {0x04})}),
                HasSubstr("\tBlock Length.. 3\n\t\tNo Data Block...\n\tBlock Type.... [VIDEO Data Block]\n"));
}

TEST_F(EdidReport, OtherDataBlocksPrintNothing)
{
    // Neither the extended tag nor tag 0 gets even a type or length line, so the two section
    // headings stand next to each other.
    EXPECT_THAT(extension_report({data_block(test::kExtendedBlock, {0x05, 0x03, 0x01}), data_block(0, {1, 2})}),
                HasSubstr("Data Block Collection Parse..\n[Extension Detailed Timing Descriptor Block Parse]\n"));
}

TEST_F(EdidReport, EveryCountedSlotIsReportedPaddingIncluded)
{
    EdidBuilder edid;
    size_t cea = edid.add_cea();
    edid.add_data_block(cea, data_block(test::kVideoBlock, {0x04}));
    edid.add_dtd(cea, dtd(test::timing_720p60()));
    const std::string out = report(edid.bytes());
    // Collection ends at 6: slots at 6, 24, 42, 60, 78, 96.
    EXPECT_THAT(out, HasSubstr("[Extension Detailed Timing Descriptor Block Parse]\n  Detailed Timing #0\n   1280x720p"));
    // A slot takes 18 bytes. The sixth ends at 96 + 18 = 114, and a seventh would end at 132,
    // beyond the 128 bytes of the block. The five slots of padding print their heading only.
    EXPECT_THAT(out, testing::EndsWith("   HSync+, VSync+\n  Detailed Timing #1\n  Detailed Timing #2\n"
                                       "  Detailed Timing #3\n  Detailed Timing #4\n  Detailed Timing #5\n"));
}

TEST_F(EdidReport, AnUnreadableSinkHasNoReport)
{
    // This test cannot use report(), which expects a successful read first. EDIDInfo finds no
    // cached blocks here and does the read itself.
    open_sink(EdidBuilder().bytes(), "ddc-fail-block=0");
    test::OutputCapture capture;
    EXPECT_EQ(EDIDInfo(), 0);
    // The whole output is compared and not a part of it, so any line of a report after the failed
    // read would fail the test.
    EXPECT_EQ(capture.finish().out, "read failed!!!\n[ReadEDIDBlock] Fail to Read 0th EDID Block\n"
                                    "[EDIDRead] Error\n[EDID_parsing]EDID Read Fail!!!\n");
}

}  // namespace
