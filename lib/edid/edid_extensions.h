// The timing extensions of the cached EDID, in block order: each one's
// block number, its 128 bytes and the walk of its data block collection.
// The queries ask every extension through this one walk.
#pragma once

#include <cstdint>

#include "edid_blocks.h"
#include "edid_cache.h"

// CEA-861-D: revision 3 carries the data block collection the queries read.
inline constexpr uint8_t CEA_TIMING_REVISION = 3;

struct TimingExtension {
    int32_t index;         // block number, 1 to the extension count
    const uint8_t* block;  // 128 bytes
};

struct TimingExtensionWalk {
    const uint8_t* data;  // the cached blocks; null while the cache is empty
    int32_t extensions;
    int32_t next;         // block number tried next
};

// A CEA extension of revision 3 or more.
inline bool IsTimingExtensionBlock(const uint8_t* block)
{
    return block[0] == EDID_TAG_CEA && block[1] >= CEA_TIMING_REVISION;
}

inline TimingExtensionWalk TimingExtensions(const EDIDCacheView& cache)
{
    return {cache.data, cache.data != nullptr ? cache.extensions : 0, 1};
}

// The next timing extension of the walk; other blocks are passed over.
inline bool NextTimingExtension(TimingExtensionWalk& walk, TimingExtension& extension)
{
    while (walk.next <= walk.extensions) {
        const int32_t i = walk.next++;
        const uint8_t* block = walk.data + static_cast<size_t>(i) * EDID_BLOCK_SIZE;
        if (IsTimingExtensionBlock(block)) {
            extension = {i, block};
            return true;
        }
    }
    return false;
}

inline CEADataBlockWalk DataBlocks(const TimingExtension& extension) { return CEAWalk(extension.block); }
