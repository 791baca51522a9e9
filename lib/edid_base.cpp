// The base block (E-EDID 1.3) and the 18-byte descriptors.
#include <cstring>
#include <new>

#include "edid_decode.h"

namespace {

constexpr uint8_t EDID_HEADER[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
constexpr size_t EDID_DESCRIPTORS_START = 54;
constexpr size_t EDID_DESCRIPTOR_SIZE = 18;
constexpr size_t EDID_EXTENSION_COUNT = 126;

}  // namespace

void parse_timingdescriptor(const uint8_t* d, EDIDDetailedTiming& timing, [[maybe_unused]] int32_t print)
{
    // A zero pixel clock marks a descriptor that holds something other than a timing; the record
    // keeps the zeros its array was created with.
    if (d[0] == 0 && d[1] == 0)
        return;
    timing.pixelClock = d[0] + 256u * d[1];
    // The high nibble of d[4] extends the active count, the low one the blanking: 0x80, 0x18, 0x71
    // in d[2] to d[4] give 7 * 256 + 128 = 1920 and 1 * 256 + 24 = 280.
    timing.hActive = (d[4] >> 4) * 256u + d[2];
    timing.hBlank = (d[4] & 0x0Fu) * 256u + d[3];
    timing.vActive = (d[7] >> 4) * 256u + d[5];
    timing.vBlank = (d[7] & 0x0Fu) * 256u + d[6];
    // d[11] holds the top two bits of four fields. The vertical pair shares d[10], so 0x45 there
    // with d[11] = 0 gives offset 4 and width 5.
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
    timing.hSyncPositive = (d[17] >> 1) & 1u;
    timing.vSyncPositive = (d[17] >> 2) & 1u;
    timing.stereoInterleave = d[17] & 1u;
}

// Returns the extension count, even when the allocation failed and timings is null.
int32_t parse_edid2(uint8_t* copy, const uint8_t* block, EDIDDetailedTiming*& timings, int32_t print)
{
    memcpy(copy, block, EDID_BLOCK_SIZE);
    delete[] timings;
    timings = new (std::nothrow) EDIDDetailedTiming[EDID_BASE_DESCRIPTORS]{};

    [[maybe_unused]] const bool header_ok = memcmp(copy, EDID_HEADER, sizeof EDID_HEADER) == 0;

    if (timings != nullptr)
        for (size_t k = 0; k < EDID_BASE_DESCRIPTORS; ++k)
            parse_timingdescriptor(copy + EDID_DESCRIPTORS_START + EDID_DESCRIPTOR_SIZE * k, timings[k], print);
    return copy[EDID_EXTENSION_COUNT];
}
