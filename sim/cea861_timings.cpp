/*
 * Holds one constant table of video timings and a lookup that turns a VIC into a pointer to its
 * row. The lookup does not search: it uses the VIC less one as the index, which is right only
 * while the rows stand in VIC order without gaps. A compile-time check over the table keeps that
 * rule, so a row in the wrong place stops the build. Nothing here changes at run time, so callers
 * on several threads need no lock.
 */
#include "cea861_timings.h"

#include <array>

namespace sim {
namespace {

// Many neighbouring rows differ only in aspect: VIC 2 and 3 have the same counts, polarities and
// clock, and one is 4:3, the other 16:9. Timing alone therefore cannot tell such a pair apart; the
// VIC is needed.
constexpr PictureAspect k4_3 = PictureAspect::aspect_4_3;
constexpr PictureAspect k16_9 = PictureAspect::aspect_16_9;

// Pixel repetition allowed by CEA-861-D for each format.
constexpr uint16_t kOnce = 0x001;             // none
// Bit 1 alone: code 1 is required and code 0, no repetition, is not allowed. In VIC 6 the 1440
// active clocks of a line therefore carry 720 different pixels, each sent twice.
constexpr uint16_t kTwice = 0x002;            // the 1440-pixel interlaced and 240/288-line formats
// Bits 0 and 1: a line of 1440 clocks holds 1440 pixels sent once or 720 sent twice.
constexpr uint16_t kOnceOrTwice = 0x003;      // 1440x480p, 1440x576p
// Bits 0, 1 and 3, for codes 0, 1 and 3. Bit 2 is clear because code 2 would send each pixel three
// times, which these formats do not allow.
constexpr uint16_t kOnceTwiceOrFour = 0x00B;  // 2880x480p, 2880x576p
// Bits 0 to 9, so codes 0 to 9 are all allowed: each pixel is sent from one to ten times.
constexpr uint16_t kOneToTen = 0x3FF;         // the 2880-pixel interlaced and 240/288-line formats

// VIC, H active, front, sync, back, V active (frame), front, sync, back,
// interlaced, H and V sync positive, pixel clock (kHz), aspect, repetition.
constexpr std::array<Cea861Timing, 59> kTimings = {{
    { 1,  640,  16,  96,  48,  480, 10, 2, 33, false, false, false,  25175, k4_3, kOnce},
    { 2,  720,  16,  62,  60,  480,  9, 6, 30, false, false, false,  27000, k4_3, kOnce},
    { 3,  720,  16,  62,  60,  480,  9, 6, 30, false, false, false,  27000, k16_9, kOnce},
    { 4, 1280, 110,  40, 220,  720,  5, 5, 20, false, true , true ,  74250, k16_9, kOnce},
    { 5, 1920,  88,  44, 148, 1080,  2, 5, 15, true , true , true ,  74250, k16_9, kOnce},
    { 6, 1440,  38, 124, 114,  480,  4, 3, 15, true , false, false,  27000, k4_3, kTwice},
    { 7, 1440,  38, 124, 114,  480,  4, 3, 15, true , false, false,  27000, k16_9, kTwice},
    { 8, 1440,  38, 124, 114,  240,  4, 3, 15, false, false, false,  27000, k4_3, kTwice},
    { 9, 1440,  38, 124, 114,  240,  4, 3, 15, false, false, false,  27000, k16_9, kTwice},
    {10, 2880,  76, 248, 228,  480,  4, 3, 15, true , false, false,  54000, k4_3, kOneToTen},
    {11, 2880,  76, 248, 228,  480,  4, 3, 15, true , false, false,  54000, k16_9, kOneToTen},
    {12, 2880,  76, 248, 228,  240,  4, 3, 15, false, false, false,  54000, k4_3, kOneToTen},
    {13, 2880,  76, 248, 228,  240,  4, 3, 15, false, false, false,  54000, k16_9, kOneToTen},
    {14, 1440,  32, 124, 120,  480,  9, 6, 30, false, false, false,  54000, k4_3, kOnceOrTwice},
    {15, 1440,  32, 124, 120,  480,  9, 6, 30, false, false, false,  54000, k16_9, kOnceOrTwice},
    {16, 1920,  88,  44, 148, 1080,  4, 5, 36, false, true , true , 148500, k16_9, kOnce},
    {17,  720,  12,  64,  68,  576,  5, 5, 39, false, false, false,  27000, k4_3, kOnce},
    {18,  720,  12,  64,  68,  576,  5, 5, 39, false, false, false,  27000, k16_9, kOnce},
    {19, 1280, 440,  40, 220,  720,  5, 5, 20, false, true , true ,  74250, k16_9, kOnce},
    {20, 1920, 528,  44, 148, 1080,  2, 5, 15, true , true , true ,  74250, k16_9, kOnce},
    {21, 1440,  24, 126, 138,  576,  2, 3, 19, true , false, false,  27000, k4_3, kTwice},
    {22, 1440,  24, 126, 138,  576,  2, 3, 19, true , false, false,  27000, k16_9, kTwice},
    {23, 1440,  24, 126, 138,  288,  2, 3, 19, false, false, false,  27000, k4_3, kTwice},
    {24, 1440,  24, 126, 138,  288,  2, 3, 19, false, false, false,  27000, k16_9, kTwice},
    {25, 2880,  48, 252, 276,  576,  2, 3, 19, true , false, false,  54000, k4_3, kOneToTen},
    {26, 2880,  48, 252, 276,  576,  2, 3, 19, true , false, false,  54000, k16_9, kOneToTen},
    {27, 2880,  48, 252, 276,  288,  2, 3, 19, false, false, false,  54000, k4_3, kOneToTen},
    {28, 2880,  48, 252, 276,  288,  2, 3, 19, false, false, false,  54000, k16_9, kOneToTen},
    {29, 1440,  24, 128, 136,  576,  5, 5, 39, false, false, false,  54000, k4_3, kOnceOrTwice},
    {30, 1440,  24, 128, 136,  576,  5, 5, 39, false, false, false,  54000, k16_9, kOnceOrTwice},
    {31, 1920, 528,  44, 148, 1080,  4, 5, 36, false, true , true , 148500, k16_9, kOnce},
    {32, 1920, 638,  44, 148, 1080,  4, 5, 36, false, true , true ,  74250, k16_9, kOnce},
    {33, 1920, 528,  44, 148, 1080,  4, 5, 36, false, true , true ,  74250, k16_9, kOnce},
    {34, 1920,  88,  44, 148, 1080,  4, 5, 36, false, true , true ,  74250, k16_9, kOnce},
    {35, 2880,  64, 248, 240,  480,  9, 6, 30, false, false, false, 108000, k4_3, kOnceTwiceOrFour},
    {36, 2880,  64, 248, 240,  480,  9, 6, 30, false, false, false, 108000, k16_9, kOnceTwiceOrFour},
    {37, 2880,  48, 256, 272,  576,  5, 5, 39, false, false, false, 108000, k4_3, kOnceTwiceOrFour},
    {38, 2880,  48, 256, 272,  576,  5, 5, 39, false, false, false, 108000, k16_9, kOnceTwiceOrFour},
    {39, 1920,  32, 168, 184, 1080, 23, 5, 57, true , true , false,  72000, k16_9, kOnce},
    {40, 1920, 528,  44, 148, 1080,  2, 5, 15, true , true , true , 148500, k16_9, kOnce},
    {41, 1280, 440,  40, 220,  720,  5, 5, 20, false, true , true , 148500, k16_9, kOnce},
    {42,  720,  12,  64,  68,  576,  5, 5, 39, false, false, false,  54000, k4_3, kOnce},
    {43,  720,  12,  64,  68,  576,  5, 5, 39, false, false, false,  54000, k16_9, kOnce},
    {44, 1440,  24, 126, 138,  576,  2, 3, 19, true , false, false,  54000, k4_3, kTwice},
    {45, 1440,  24, 126, 138,  576,  2, 3, 19, true , false, false,  54000, k16_9, kTwice},
    {46, 1920,  88,  44, 148, 1080,  2, 5, 15, true , true , true , 148500, k16_9, kOnce},
    {47, 1280, 110,  40, 220,  720,  5, 5, 20, false, true , true , 148500, k16_9, kOnce},
    {48,  720,  16,  62,  60,  480,  9, 6, 30, false, false, false,  54000, k4_3, kOnce},
    {49,  720,  16,  62,  60,  480,  9, 6, 30, false, false, false,  54000, k16_9, kOnce},
    {50, 1440,  38, 124, 114,  480,  4, 3, 15, true , false, false,  54000, k4_3, kTwice},
    {51, 1440,  38, 124, 114,  480,  4, 3, 15, true , false, false,  54000, k16_9, kTwice},
    {52,  720,  12,  64,  68,  576,  5, 5, 39, false, false, false, 108000, k4_3, kOnce},
    {53,  720,  12,  64,  68,  576,  5, 5, 39, false, false, false, 108000, k16_9, kOnce},
    {54, 1440,  24, 126, 138,  576,  2, 3, 19, true , false, false, 108000, k4_3, kTwice},
    {55, 1440,  24, 126, 138,  576,  2, 3, 19, true , false, false, 108000, k16_9, kTwice},
    {56,  720,  16,  62,  60,  480,  9, 6, 30, false, false, false, 108000, k4_3, kOnce},
    {57,  720,  16,  62,  60,  480,  9, 6, 30, false, false, false, 108000, k16_9, kOnce},
    {58, 1440,  38, 124, 114,  480,  4, 3, 15, true , false, false, 108000, k4_3, kTwice},
    {59, 1440,  38, 124, 114,  480,  4, 3, 15, true , false, false, 108000, k16_9, kTwice},
}};

// Row i has to hold VIC i + 1, from VIC 1 in row 0 to VIC 59 in row 58. This also catches a row
// that was dropped: the array keeps its size of 59, the last element is filled with zeros, and its
// VIC of 0 does not match 59.
constexpr bool numbered_in_order()
{
    for (unsigned i = 0; i < kTimings.size(); ++i)
        if (kTimings[i].vic != i + 1)
            return false;
    return true;
}
// Only the VIC column is checked. A wrong porch, clock or aspect in a row still compiles, so an
// edit to those values has to be compared with the standard by hand.
static_assert(numbered_in_order());

}  // namespace

// A row gives the frame rate as clock / (h_total * lines). VIC 4 has 1280 + 110 + 40 + 220 = 1650
// clocks a line and 720 + 30 = 750 lines, and 74250000 / (1650 * 750) is 60 Hz. For an interlaced
// row v_active covers both fields but v_blank() only one: VIC 5 has 540 active lines in a field
// and 22 blank lines counted for the first.
const Cea861Timing* cea861_timing(unsigned vic)
{
    // The test for 0 has to come before the subtraction below, since vic is unsigned and 0 - 1
    // would wrap to a huge index. The upper bound follows the size of the table.
    if (vic < 1 || vic > kTimings.size())
        return nullptr;
    // The row has static storage, so the pointer stays valid for the whole run and the caller must
    // not free it. VIC 16, for example, gives row 15.
    return &kTimings[vic - 1];
}

}  // namespace sim
