/*
 * Collects timings from fixed places in the base block, then notes the extension blocks. The base
 * block gives 640x480 at 60 Hz from its established timings bit, then its eight standard timings,
 * then six more from each descriptor tagged for them. The list keeps that order, and a timing
 * declared twice appears twice. Input shorter than one block gives an empty result.
 */
#include "declarations.h"

#include <algorithm>
#include <numeric>
#include <optional>

#include "lib/edid/edid_records.h"

namespace edidinfo {
namespace {

constexpr size_t kBlock = EDID_BLOCK_SIZE;
constexpr size_t kRevision = 19;
constexpr size_t kEstablishedTimings1 = 35;
constexpr uint8_t kEstablished640x480at60 = 1 << 5;
constexpr size_t kStandardTimings = 38;
constexpr size_t kStandardTimingCount = 8;
constexpr size_t kDescriptors = 54;
constexpr size_t kDescriptorCount = 4;
constexpr uint8_t kTagStandardTimings = 0xFA;
constexpr size_t kDescriptorStandardTimings = 5;
constexpr size_t kDescriptorStandardTimingCount = 6;

// E-EDID 1.3: a standard timing pair, or nothing for an unused one.
std::optional<DeclaredTiming> StandardTiming(const uint8_t* id, uint8_t revision)
{
    if (id[0] == 0x00 || (id[0] == 0x01 && id[1] == 0x01))
        return std::nullopt;
    // For the pair D1 C0: (209 + 31) * 8 = 1920 pixels, the top bits 3 choose 16:9 and so 1080
    // lines, and the low six bits 0 give 60 Hz.
    const unsigned h = (id[0] + 31u) * 8u;
    unsigned v = 0;
    switch (id[1] >> 6) {
    // Code 0 meant a square picture before revision 3 and 16:10 from then on, so 1280 pixels give
    // 1280 or 800 lines.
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
    const uint8_t revision = base[kRevision];
    if (base[kEstablishedTimings1] & kEstablished640x480at60)
        out.timings.push_back({640, 480, false, 60.0});
    ReadStandardTimings(base + kStandardTimings, kStandardTimingCount, revision, out);
    for (size_t k = 0; k < kDescriptorCount; ++k) {
        const uint8_t* d = base + kDescriptors + EDID_DESCRIPTOR_SIZE * k;
        // A display descriptor: no pixel clock.
        if (d[0] == 0 && d[1] == 0 && d[3] == kTagStandardTimings)
            ReadStandardTimings(d + kDescriptorStandardTimings, kDescriptorStandardTimingCount, revision, out);
    }
}

}  // namespace

Declarations ReadDeclarations(const std::vector<uint8_t>& edid)
{
    Declarations out;
    if (edid.size() < kBlock)
        return out;
    ReadBaseBlock(edid.data(), out);
    // Cannot wrap below zero, as at least one whole block is there. A partial block at the end is
    // dropped: 300 bytes hold one extension.
    const size_t present = edid.size() / kBlock - 1;
    // The smaller of announced and present keeps the loop inside the bytes.
    const size_t extensions = std::min<size_t>(edid[EDID_EXTENSION_COUNT], present);
    for (size_t n = 1; n <= extensions; ++n) {
        const uint8_t* block = edid.data() + n * kBlock;
        // The uint8_t start value makes the sum wrap at 256, and a good block sums to 0. A bad one
        // is still listed, marked as such.
        const bool good = std::accumulate(block, block + kBlock, uint8_t{0}) == 0;
        out.extensions.push_back({static_cast<unsigned>(n), block[0], good});
    }
    return out;
}

}  // namespace edidinfo
