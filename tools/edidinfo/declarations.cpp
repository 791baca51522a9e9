#include "declarations.h"

#include <algorithm>
#include <numeric>

#include "lib/edid/edid_blocks.h"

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
constexpr uint8_t kTagRangeLimits = 0xFD;
constexpr uint8_t kHdmiOui[3] = {0x03, 0x0C, 0x00};
// CEA-861-D: the data block collection exists from revision 3 on.
constexpr uint8_t kDataBlocksRevision = 3;

// E-EDID 1.3: a standard timing pair, or nothing for an unused one.
std::optional<DeclaredTiming> StandardTiming(const uint8_t* id, uint8_t revision)
{
    if (id[0] == 0x00 || (id[0] == 0x01 && id[1] == 0x01))
        return std::nullopt;
    const unsigned h = (id[0] + 31u) * 8u;
    unsigned v = 0;
    switch (id[1] >> 6) {
    case 0: v = revision >= 3 ? h * 10 / 16 : h; break;
    case 1: v = h * 3 / 4; break;
    case 2: v = h * 4 / 5; break;
    default: v = h * 9 / 16; break;
    }
    return DeclaredTiming{h, v, false, (id[1] & 0x3Fu) + 60.0};
}

// An 18-byte detailed timing descriptor; the field rate of an interlaced one
// counts the lines of one field, as the descriptor gives them.
std::optional<DeclaredTiming> DetailedTiming(const uint8_t* d)
{
    const unsigned pixelClock = d[0] + 256u * d[1];  // 10 kHz
    if (pixelClock == 0)
        return std::nullopt;
    const unsigned hActive = (d[4] >> 4) * 256u + d[2];
    const unsigned hBlank = (d[4] & 0x0F) * 256u + d[3];
    const unsigned vActive = (d[7] >> 4) * 256u + d[5];
    const unsigned vBlank = (d[7] & 0x0F) * 256u + d[6];
    const unsigned total = (hActive + hBlank) * (vActive + vBlank);
    if (total == 0)
        return std::nullopt;
    return DeclaredTiming{hActive, vActive, (d[17] & 0x80) != 0, pixelClock * 10000.0 / total};
}

// E-EDID 1.4 adds 255 to a vertical limit when bits 1-0 of the
// descriptor's byte 4 say so: 10 the maximum, 11 both.
RangeLimits Range(const uint8_t* d, uint8_t revision)
{
    const uint8_t offsets = revision >= 4 ? d[4] : 0;
    const unsigned vMin = d[5] + ((offsets & 0x03) == 0x03 ? 255u : 0u);
    const unsigned vMax = d[6] + ((offsets & 0x02) != 0 ? 255u : 0u);
    return {vMin, vMax, d[9] * 10u};
}

void ReadBaseBlock(const uint8_t* base, Declarations& out)
{
    const uint8_t revision = base[kRevision];
    if (base[kEstablishedTimings1] & kEstablished640x480at60)
        out.timings.push_back({640, 480, false, 60.0});
    for (size_t k = 0; k < kStandardTimingCount; ++k)
        if (auto timing = StandardTiming(base + kStandardTimings + 2 * k, revision))
            out.timings.push_back(*timing);
    for (size_t k = 0; k < kDescriptorCount; ++k) {
        const uint8_t* d = base + kDescriptors + EDID_DESCRIPTOR_SIZE * k;
        if (auto timing = DetailedTiming(d)) {
            out.timings.push_back(*timing);
        } else if (d[3] == kTagRangeLimits && !out.range) {
            out.range = Range(d, revision);
        } else if (d[3] == kTagStandardTimings) {
            for (size_t j = 0; j < 6; ++j)
                if (auto standard = StandardTiming(d + 5 + 2 * j, revision))
                    out.timings.push_back(*standard);
        }
    }
}

void ReadDataBlocks(const uint8_t* extension, Declarations& out)
{
    CEADataBlockWalk walk = CEAWalk(extension);
    for (CEADataBlock block; CEANextDataBlock(walk, block);) {
        if (block.tag == CEA_TAG_VIDEO) {
            for (unsigned k = 1; CEAHasByte(block, k); ++k)
                out.vics.insert(block.p[k] & 0x7F);
        } else if (block.tag == CEA_TAG_VENDOR && !out.hdmiVSDB && CEAHasByte(block, 5) &&
                   std::equal(kHdmiOui, kHdmiOui + 3, block.p + 1)) {
            out.hdmiVSDB = true;
            if (CEAHasByte(block, 7))
                out.maxTMDSClockMHz = block.p[7] * 5u;
        }
    }
}

void ReadCEAExtension(const uint8_t* extension, Declarations& out)
{
    const uint8_t d = extension[2];
    if (extension[1] >= kDataBlocksRevision)
        ReadDataBlocks(extension, out);
    if (d < CEA_COLLECTION_START)
        return;
    for (size_t at = d; at + EDID_DESCRIPTOR_SIZE < kBlock; at += EDID_DESCRIPTOR_SIZE)
        if (auto timing = DetailedTiming(extension + at))
            out.timings.push_back(*timing);
}

}  // namespace

Declarations ReadDeclarations(const std::vector<uint8_t>& edid)
{
    Declarations out;
    if (edid.size() < kBlock)
        return out;
    ReadBaseBlock(edid.data(), out);
    const size_t present = edid.size() / kBlock - 1;
    const size_t extensions = std::min<size_t>(edid[EDID_EXTENSION_COUNT], present);
    for (size_t n = 1; n <= extensions; ++n) {
        const uint8_t* block = edid.data() + n * kBlock;
        const bool good = std::accumulate(block, block + kBlock, uint8_t{0}) == 0;
        out.extensions.push_back({static_cast<unsigned>(n), block[0], good});
        if (block[0] == EDID_TAG_CEA)
            ReadCEAExtension(block, out);
    }
    return out;
}

}  // namespace edidinfo
