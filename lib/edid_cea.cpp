// CEA-861 extension blocks: the header, the data block collection and the
// detailed timings after it.
#include <algorithm>
#include <cstring>
#include <new>

#include "edid_blocks.h"
#include "edid_decode.h"

namespace {

constexpr uint8_t EDID_TAG_BLOCK_MAP = 0xF0;
constexpr size_t EDID_DESCRIPTOR_SIZE = 18;
// The last 18-byte slot that ends before the checksum byte starts here.
constexpr size_t EDID_LAST_SLOT = EDID_BLOCK_SIZE - 1 - EDID_DESCRIPTOR_SIZE;

// Copies the header byte and up to `payload` payload bytes of the block into
// field; bytes of the field the copy does not reach keep what they held.
template <size_t N>
void StoreBlock(std::array<uint8_t, N>& field, const CEADataBlock& block, size_t payload)
{
    size_t count = std::min({N, payload + 1, size_t{block.size}});
    std::copy_n(block.p, count, field.begin());
}

// Copies the header byte and the payload bytes the block has into field;
// those it lacks read 0, so that nothing is taken from the next block.
template <size_t N>
void StoreFixedBlock(std::array<uint8_t, N>& field, const CEADataBlock& block)
{
    field.fill(0);
    StoreBlock(field, block, N - 1);
}

// Stores one data block of the collection in cea.
void BlockHeadParse(const CEADataBlock& block, EDIDCEARecord& cea, [[maybe_unused]] int32_t print)
{
    switch (block.tag) {
    case CEA_TAG_AUDIO:
        StoreFixedBlock(cea.audioBlock, block);
        break;
    case CEA_TAG_VIDEO:
        StoreBlock(cea.videoBlock, block, block.length);
        break;
    case CEA_TAG_VENDOR:
        StoreBlock(cea.vendorBlock, block, block.length);
        break;
    case CEA_TAG_SPEAKER:
        StoreFixedBlock(cea.speakerBlock, block);
        // Only the first payload byte carries speakers; anything in the
        // reserved bytes makes the block the empty form.
        if (cea.speakerBlock[2] != 0 || cea.speakerBlock[3] != 0)
            cea.speakerBlock = {0x80, 0, 0, 0};
        break;
    default:
        break;
    }
}

}  // namespace

int32_t parse_eedid(EDIDCEARecord& cea, const uint8_t* block, EDIDDetailedTiming*& timings, int32_t print)
{
    std::copy_n(block, cea.extHeader.size(), cea.extHeader.begin());
    if (block[0] == EDID_TAG_BLOCK_MAP)
        return 1;
    const uint8_t d = block[2];
    // Without data blocks the DTDs are not decoded: the list stays as an
    // earlier extension left it.
    if (d == 0 || d == 4)
        return 1;

    CEADataBlockWalk walk = CEAWalk(block);
    for (CEADataBlock data; CEANextDataBlock(walk, data);)
        BlockHeadParse(data, cea, print);

    size_t slots = walk.offset <= EDID_LAST_SLOT ? (EDID_LAST_SLOT - walk.offset) / EDID_DESCRIPTOR_SIZE + 1 : 0;
    delete[] timings;
    timings = new (std::nothrow) EDIDDetailedTiming[slots]{};
    if (timings == nullptr)
        slots = 0;
    for (size_t j = 0; j < slots; ++j)
        parse_timingdescriptor(block + walk.offset + EDID_DESCRIPTOR_SIZE * j, timings[j], print);
    cea.dtdCount = static_cast<uint8_t>(slots);
    return 1;
}
