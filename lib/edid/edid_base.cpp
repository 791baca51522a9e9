// The base block (E-EDID 1.3) and the 18-byte descriptors; with print set
// the decode also writes their report.
#include <cstdio>
#include <cstring>
#include <new>

#include "edid_decode.h"
#include "edid_labels.h"
#include "edid_records.h"

namespace {

constexpr uint8_t EDID_HEADER[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
// PrintBaseBlock compares this with the first byte of an identifier alone, so a pair 01 xx is
// skipped whatever its second byte holds.
constexpr uint8_t EDID_UNUSED_STANDARD_TIMING = 0x01;
// Display descriptor tags, d[3] (standard timings and range limits: edid_records.h).
constexpr uint8_t EDID_TAG_MANUFACTURER = 0xF8;
constexpr uint8_t EDID_TAG_UNDEFINED = 0xF9;
constexpr uint8_t EDID_TAG_COLOUR_POINT = 0xFB;
constexpr uint8_t EDID_TAG_NAME = 0xFC;
constexpr uint8_t EDID_TAG_TEXT = 0xFE;
constexpr uint8_t EDID_TAG_SERIAL = 0xFF;
constexpr size_t DESCRIPTOR_TEXT = 5;
// 5 + 13 = 18, so the text runs to the last byte of the descriptor and may fill it with no
// terminator.
constexpr size_t DESCRIPTOR_TEXT_LENGTH = 13;  // d[5..17]
// Range limits without a secondary timing formula.
constexpr unsigned RANGE_NO_SECONDARY_FORMULA = 0x000A;

// A two-byte standard timing identifier.
void PrintStandardTiming(const uint8_t* id)
{
    const EDIDStandardTiming t = DecodeStandardTiming(id);
    printf("  %dx%d@%dHz\n", static_cast<int>(t.hActive), static_cast<int>(t.vActive), static_cast<int>(t.rateHz));
}

// A 10-bit chromaticity coordinate: high byte and two low bits.
double Chromaticity(uint8_t high, uint8_t low_bits, unsigned shift)
{
    // The high byte supplies the upper eight of ten bits. With high = 163, low_bits = 0x80 and
    // shift = 6, this is (163 * 4 + 2) / 1024 = 0.639.
    return (high * 4 + ((low_bits >> shift) & 3)) / 1024.0;
}

void PrintDetailedTiming(const EDIDDetailedTiming& t)
{
    // Vertical values of an interlaced timing are per field.
    const int fields = t.interlaced ? 2 : 1;
    const int ha = static_cast<int>(t.hActive);
    const int va = static_cast<int>(t.vActive);
    // pixelClock counts units of 10 kHz, and the divisor is the whole raster with blanking: 14850
    // * 10000 / (2200 * 1125) = 60. An interlaced timing gives its field rate, as the vertical
    // values are not doubled here. The casts keep the division in floating point, so a raster of
    // zero does not trap.
    const double rate =
        t.pixelClock * 10000.0 / (static_cast<double>(t.hActive + t.hBlank) * static_cast<double>(t.vActive + t.vBlank));
    printf("   %dx%d%c at %3.3fMHz\n", ha, va * fields, t.interlaced ? 'i' : 'p', rate);
    printf("   Label             : %dx%d\n", ha, va * fields);
    printf("   PixelClk          : %3.3fMhz\n", t.pixelClock / 100.0);
    printf("   HActive           : %d\n", ha);
    // Sync and blanking are stored relative to the end of the active part; the report adds them up
    // into positions counted from the start of the line or frame.
    printf("   HStart Sync Pulse : %d\n", ha + static_cast<int>(t.hSyncOffset));
    printf("   HEnd Sync Pulse   : %d\n", ha + static_cast<int>(t.hSyncOffset + t.hSyncWidth));
    printf("   HEnd Blanking intv: %d\n", ha + static_cast<int>(t.hBlank));
    printf("   VActive           : %d\n", va * fields);
    printf("   VStart Sync Pulse : %d\n", (va + static_cast<int>(t.vSyncOffset)) * fields);
    printf("   VEnd Sync Pulse   : %d\n", (va + static_cast<int>(t.vSyncOffset + t.vSyncWidth)) * fields);
    printf("   VEnd Blanking intv: %d\n", (va + static_cast<int>(t.vBlank)) * fields);
    printf("   HSync%c, VSync%c\n", t.hSyncPositive ? '+' : '-', t.vSyncPositive ? '+' : '-');
}

void PrintRangeLimits(const uint8_t* d)
{
    const unsigned secondary = d[10] * 256u + d[11];
    // With a secondary formula the limits are those of its own bytes.
    const uint8_t* limits = secondary == RANGE_NO_SECONDARY_FORMULA ? d + 5 : d + 13;
    printf("    Horizontal Range    : %d - %d KHz\n", limits[2], limits[3]);
    printf("    Vertical   Range    : %d - %d KHz\n", limits[0], limits[1]);
    // The byte counts tens of MHz: 17 prints as 170.
    printf("    Pixel Clock         :      %d MHz\n", limits[4] * 10);
    printf("    Secondary GTF Toggle: 0x%X\n", secondary);
}

void PrintColourPoint(const uint8_t* d)
{
    if (d[5] == 1) {
        printf("  White point index #0 White X  : %d\n", d[7]);
        printf("  White point index #0 White Y  : %d\n", d[8]);
        printf("  White point index #0 Gamma    : %.3f\n", d[9] / 100.0 + 1);
    }
    if (d[10] == 1) {
        // A ten-bit value printed as an integer, not scaled to a fraction as in Chromaticity:
        // d[12] = 80 with d[11] = 0x09 gives 80 * 4 + 2 = 322.
        printf("  White point index #1 White X  : %d\n", d[12] * 4 + ((d[11] >> 2) & 3));
        printf("  White point index #1 White Y  : %d\n", d[13] * 4 + (d[11] & 3));
    }
}

void PrintDisplayDescriptor(const uint8_t* d)
{
    switch (d[3]) {
    case EDID_TAG_MANUFACTURER:
        printf("  Defined by Manufacture...\n");
        break;
    case EDID_TAG_UNDEFINED:
        printf("  Currently Undefined...\n");
        break;
    // Six two-byte identifiers fill d[5] to d[16], the last one starting at 5 + 2 * 5 = 15.
    case EDID_TAG_STANDARD_TIMINGS:
        // All six, an unused 01 01 included.
        for (size_t k = 0; k < 6; ++k)
            PrintStandardTiming(d + 5 + 2 * k);
        break;
    case EDID_TAG_COLOUR_POINT:
        PrintColourPoint(d);
        break;
    case EDID_TAG_RANGE_LIMITS:
        PrintRangeLimits(d);
        break;
    case EDID_TAG_NAME:
    case EDID_TAG_TEXT:
    case EDID_TAG_SERIAL: {
        const char* text = reinterpret_cast<const char*>(d + DESCRIPTOR_TEXT);
        // The bound is needed because the field may hold no NUL. Only a NUL ends the text early; a
        // newline or padding within the field is printed as it stands.
        printf("    %.*s\n", static_cast<int>(strnlen(text, DESCRIPTOR_TEXT_LENGTH)), text);
        break;
    }
    default:
        break;
    }
}

void PrintBaseBlock(const uint8_t* b)
{
    // A wrong header is only reported: the fields below are still printed from whatever the block
    // holds. The length bound keeps a block without a NUL from being read past its end.
    if (memcmp(b, EDID_HEADER, sizeof EDID_HEADER) != 0) {
        const char* text = reinterpret_cast<const char*>(b);
        printf("This isn't EDID Block: %.*s\n", static_cast<int>(strnlen(text, EDID_BLOCK_SIZE)), text);
    }
    // Big-endian, unlike the product ID and serial number below. Three five-bit letters follow,
    // with 1 standing for A: bytes 0x04 0x43 give 1, 2, 3, printed as ABC.
    const unsigned id = b[8] * 256u + b[9];
    printf("  Manufacturer ID       :%c%c%c\n", 0x40 + ((id >> 10) & 0x1F), 0x40 + ((id >> 5) & 0x1F),
           0x40 + (id & 0x1F));
    printf("  Product ID            :0x%X\n", b[10] + 256u * b[11]);
    // The top byte is cast before its shift, since 0x80 or more shifted by 24 would not fit a
    // signed int.
    printf("  32bit Serial Num      :0x%X\n", b[12] | b[13] << 8 | b[14] << 16 | static_cast<unsigned>(b[15]) << 24);
    printf("  Year of Manufacture   :%d\n", b[17] + 1990);
    printf("  Week of Manufacture   :%d\n", b[16]);
    printf("  EDID Version.Revision :%d.%d\n", b[18], b[19]);

    // Bit 7 decides how the other bits read: bit 0 is DFP compatibility on a digital input but
    // VSync serration on an analog one.
    const uint8_t input = b[20];
    if (Bit(input, 7)) {
        printf("Video Input Signal Type :Digital\n");
        printf("  DFP 1.x Compatible    :%s\n", YesNo(Bit(input, 0)));
    } else {
        printf("Video Input Signal Type:Analog\n");
        printf("  Video Level         :%d\n", (input >> 5) & 3);
        printf("  Blank-to-Black setup:%s\n", YesNo(Bit(input, 4)));
        printf("  Separate Sync       :%s\n", YesNo(Bit(input, 3)));
        printf("  Composite Sync      :%s\n", YesNo(Bit(input, 2)));
        printf("  Sync on Green       :%s\n", YesNo(Bit(input, 1)));
        printf("  Serration VSync     :%s\n", YesNo(Bit(input, 0)));
    }
    printf("Image Size[HxV]       :%dcm x %dcm\n", b[21], b[22]);

    const uint8_t features = b[24];
    printf("Power Management supports:%s %s %s\n", Bit(features, 7) ? "Standby" : "", Bit(features, 6) ? "Suspend" : "",
           Bit(features, 5) ? "ActiveOff/LowPower" : "");
    printf("Display Gamma        :%2.2f\n", b[23] / 100.0 + 1);
    static constexpr const char* display_types[] = {"Monochrome", "RGB Color", "Non RGB multicolor", "Undefined"};
    // The mask limits the index to 0..3, the four names of the table.
    printf("Display Type         :%s\n", display_types[(features >> 3) & 3]);
    printf("Standard Color Space : %s\n", YesNo(Bit(features, 2)));
    printf("Preferred Timing Mode: %s\n", YesNo(Bit(features, 1)));
    printf("Default GTF Supported: %s\n", YesNo(Bit(features, 0)));

    // b[25] packs the low bits of red and green and b[26] those of blue and white, two bits per
    // coordinate from the top down, hence the shifts 6, 4, 2, 0.
    printf("Red   Chromacity     :Rx %1.3f - Ry %1.3f\n", Chromaticity(b[27], b[25], 6), Chromaticity(b[28], b[25], 4));
    printf("Green Chromacity     :Gx %1.3f - Gy %1.3f\n", Chromaticity(b[29], b[25], 2), Chromaticity(b[30], b[25], 0));
    printf("Blue  Chromacity     :Bx %1.3f - By %1.3f\n", Chromaticity(b[31], b[26], 6), Chromaticity(b[32], b[26], 4));
    printf("White Chromacity     :Wx %1.3f - Wy %1.3f\n", Chromaticity(b[33], b[26], 2), Chromaticity(b[34], b[26], 0));

    printf("Established Timing\n");
    // Bit k selects pEstablishedTiming[k], so the table must keep this bit order: b[35] covers
    // entries 0 to 7, and bit 0 of b[36] is entry 8.
    const unsigned established = b[35] + 256u * b[36];
    for (size_t k = 0; k < pEstablishedTiming.size(); ++k)
        if ((established >> k) & 1u)
            printf("  %s\n", pEstablishedTiming[k]);
    if (b[37] != 0) {
        printf("Manufacturer's Reserved Timing\n");
        if (Bit(b[37], 7))
            printf("  1152x768@75Hz(Mac II, Apple\n");
    }
    printf("Standard Timing Identification\n");
    for (size_t k = 0; k < EDID_STANDARD_TIMING_COUNT; ++k) {
        const uint8_t* id = b + EDID_STANDARD_TIMINGS + 2 * k;
        if (id[0] != EDID_UNUSED_STANDARD_TIMING)
            PrintStandardTiming(id);
    }
}

}  // namespace

// Reads 18 bytes at d. A zero pixel clock marks a display descriptor, which is at most printed:
// timing is then left untouched, so the caller must initialise it beforehand.
void parse_timingdescriptor(const uint8_t* d, EDIDDetailedTiming& timing, int32_t print)
{
    if (d[0] == 0 && d[1] == 0) {
        if (print)
            PrintDisplayDescriptor(d);
        return;
    }
    timing.pixelClock = d[0] + 256u * d[1];
    // Each pair of 12-bit values shares a byte for its upper nibbles. With d[2] = 0x80, d[3] =
    // 0x18 and d[4] = 0x71, hActive is 7 * 256 + 128 = 1920 and hBlank is 256 + 24 = 280.
    timing.hActive = (d[4] >> 4) * 256u + d[2];
    timing.hBlank = (d[4] & 0x0Fu) * 256u + d[3];
    timing.vActive = (d[7] >> 4) * 256u + d[5];
    timing.vBlank = (d[7] & 0x0Fu) * 256u + d[6];
    // d[11] holds the top two bits of all four sync values. The horizontal ones have ten bits (up
    // to 1023), the vertical ones six (3 * 16 + 15 = 63), with their low nibbles sharing d[10].
    timing.hSyncOffset = (d[11] >> 6) * 256u + d[8];
    timing.hSyncWidth = ((d[11] >> 4) & 3u) * 256u + d[9];
    timing.vSyncOffset = ((d[11] >> 2) & 3u) * 16u + (d[10] >> 4);
    timing.vSyncWidth = (d[11] & 3u) * 16u + (d[10] & 0x0Fu);
    timing.hImageSize = (d[14] >> 4) * 256u + d[12];
    timing.vImageSize = (d[14] & 0x0Fu) * 256u + d[13];
    timing.hBorder = d[15];
    timing.vBorder = d[16];
    timing.interlaced = (d[17] >> 7) & 1u;
    timing.stereo = (d[17] >> 5) & 3u;
    timing.syncType = (d[17] >> 3) & 3u;
    // Both polarity bits are stored whatever syncType says, so a reader has to check syncType
    // before relying on them.
    timing.hSyncPositive = (d[17] >> 1) & 1u;
    timing.vSyncPositive = (d[17] >> 2) & 1u;
    timing.stereoInterleave = d[17] & 1u;
    if (print)
        PrintDetailedTiming(timing);
}

// Returns the extension count the block declares. copy needs room for EDID_BLOCK_SIZE bytes and
// must not overlap block, because of the memcpy.
int32_t parse_edid2(uint8_t* copy, const uint8_t* block, EDIDDetailedTiming*& timings, int32_t print)
{
    memcpy(copy, block, EDID_BLOCK_SIZE);
    // timings must be null or come from new[], as from an earlier call; pointers into the old
    // array dangle after this.
    delete[] timings;
    // Entries start value-initialised, and the slot of a display descriptor stays so, keeping
    // index k tied to descriptor k. The caller owns the array.
    timings = new (std::nothrow) EDIDDetailedTiming[EDID_BASE_DESCRIPTORS]{};
    if (print)
        PrintBaseBlock(copy);
    for (size_t k = 0; k < EDID_BASE_DESCRIPTORS; ++k) {
        // Takes the decoded values when the allocation failed, so that the report is still
        // complete; the caller then finds timings null, while the return value is unaffected.
        EDIDDetailedTiming unkept{};
        if (print)
            printf("Detailed Timing Descriptor #%d\n", static_cast<int>(k));
        parse_timingdescriptor(copy + EDID_DESCRIPTORS_START + EDID_DESCRIPTOR_SIZE * k,
                               timings != nullptr ? timings[k] : unkept, print);
    }
    return copy[EDID_EXTENSION_COUNT];
}
