/*
 * Collects the timings and extension blocks that an EDID lists, working directly on its bytes.
 * ReadDeclarations checks the size, has ReadBaseBlock gather timings from the base block and its
 * descriptors, then notes the tag and checksum of the extensions. The helpers index without bounds
 * checks and rely on that first size test.
 */
#include "declarations.h"

#include <algorithm>
#include <numeric>
#include <optional>

#include "lib/edid/edid_records.h"

namespace edidinfo {
namespace {

constexpr size_t kDescriptorStandardTimings = 5;
constexpr size_t kDescriptorStandardTimingCount = 6;

// E-EDID 1.3: a standard timing pair, or nothing for an unused one.
std::optional<DeclaredTiming> StandardTiming(const uint8_t* id, uint8_t revision)
{
    if (id[0] == 0x00 || (id[0] == 0x01 && id[1] == 0x01))
        return std::nullopt;
    // The bytes D1 C0 give (209 + 31) * 8 = 1920 wide, ratio 3 (16:9) so 1080 high, and 0 + 60 =
    // 60 Hz.
    const unsigned h = (id[0] + 31u) * 8u;
    unsigned v = 0;
    switch (id[1] >> 6) {
    // Ratio code 0 means 16:10 from revision 3 on and 1:1 before it.
    case 0: v = revision >= 3 ? h * 10 / 16 : h; break;
    case 1: v = h * 3 / 4; break;
    case 2: v = h * 4 / 5; break;
    default: v = h * 9 / 16; break;
    }
    return DeclaredTiming{h, v, false, (id[1] & 0x3Fu) + 60.0};
}

void ReadStandardTimings(const uint8_t* ids, size_t count, uint8_t revision, Declarations& out)
{
    for (size_t k = 0; k < count; ++k)
        if (auto timing = StandardTiming(ids + 2 * k, revision))
            out.timings.push_back(*timing);
}

void ReadBaseBlock(const uint8_t* base, Declarations& out)
{
    const uint8_t revision = base[EDID_REVISION];
    if (base[EDID_ESTABLISHED_TIMINGS_1] & ESTABLISHED_640x480_60HZ)
        out.timings.push_back({640, 480, false, 60.0});
    ReadStandardTimings(base + EDID_STANDARD_TIMINGS, EDID_STANDARD_TIMING_COUNT, revision, out);
    for (size_t k = 0; k < EDID_BASE_DESCRIPTORS; ++k) {
        const uint8_t* d = base + EDID_DESCRIPTORS_START + EDID_DESCRIPTOR_SIZE * k;
        // A display descriptor: no pixel clock.
        if (d[0] == 0 && d[1] == 0 && d[3] == EDID_TAG_STANDARD_TIMINGS)
            ReadStandardTimings(d + kDescriptorStandardTimings, kDescriptorStandardTimingCount, revision, out);
    }
}

}  // namespace

Declarations ReadDeclarations(const std::vector<uint8_t>& edid)
{
    Declarations out;
    if (edid.size() < EDID_BLOCK_SIZE)
        return out;
    ReadBaseBlock(edid.data(), out);
    // Cannot wrap below zero, as at least one whole block is present; a partial block at the end
    // is not counted.
    const size_t present = edid.size() / EDID_BLOCK_SIZE - 1;
    const size_t extensions = std::min<size_t>(edid[EDID_EXTENSION_COUNT], present);
    for (size_t n = 1; n <= extensions; ++n) {
        const uint8_t* block = edid.data() + n * EDID_BLOCK_SIZE;
        // The uint8_t start value keeps the sum modulo 256. A block with a bad sum is still
        // listed, marked as such.
        const bool good = std::accumulate(block, block + EDID_BLOCK_SIZE, uint8_t{0}) == 0;
        out.extensions.push_back({static_cast<unsigned>(n), block[0], good});
    }
    return out;
}

}  // namespace edidinfo
